#pragma once
// The connection indicator: what the client is connecting to or joining, shown over every screen. One
// instance per runtime (a second destroys itself), kept across scene loads, listening to the room
// manager for the rest of the run. Its indicators follow the manager's events; the status line reads
// where the connection stands (StatusLine) every frame.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/network/RoomConnection.h"

namespace engine {
class Text;
}

namespace game {

class UINetworkLoading : public engine::Component {
 public:
  engine::Ref<engine::GameObject> connectingObject;
  engine::Ref<engine::GameObject> joiningLobbyObject;
  engine::Ref<engine::GameObject> joiningRoomObject;
  engine::Ref<engine::Text> textStatus;        // optional: a line saying what is under way
  engine::Ref<engine::GameObject> statusRoot;  // shown only while the line says something

  engine::Event<> onConnectingToMaster;
  engine::Event<> onConnectedToMaster;
  engine::Event<> onDisconnected;
  engine::Event<> onJoiningLobby;
  engine::Event<> onJoinedLobby;
  engine::Event<> onJoiningRoom;
  engine::Event<> onJoinedRoom;
  engine::Event<const std::string&> onConnectionError;
  engine::Event<const std::string&> onRoomConnectError;

  static UINetworkLoading* Singleton();
  // What the status line says for a connection state (empty when there is nothing under way).
  static std::string StatusLine(ConnectionState state);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

 private:
  void Show(engine::Ref<engine::GameObject>& indicator, bool shown);
  void HideAll();

  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace game
