#pragma once
// The error dialog of connection and room failures, over every screen. One instance per runtime (a
// second destroys itself), kept across scene loads. A lost connection shows its cause as words
// (ClientTimeout reads "Client Timeout"); a refused room operation shows the server's message. A room
// that could not be rejoined after a drop shows why ("Could not rejoin the room: ..."), and the lost
// connection's cause that follows it does not replace that reason. The dialog's heading says which it
// is: a connection problem, or a room that cannot be entered. A room that refuses newcomers because its
// match has begun (a battle royale under way) or a quick join that found no open room is not a fault
// of the connection: the dialog says so in plain words instead of the server's terse ones (the
// notification still carries the server's message).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class UIMessageDialog;

class UINetworkClientError : public engine::Component {
 public:
  engine::Ref<UIMessageDialog> messageDialog;
  engine::Ref<engine::Text> textTitle;  // the dialog's heading (optional)
  std::string connectionErrorTitle = "CONNECTION PROBLEM";
  std::string roomErrorTitle = "CANNOT JOIN";
  std::string roomClosedMessage =
      "This room takes no new players: its match has begun (a battle royale under way takes nobody) or is "
      "over.";
  std::string noOpenRoomMessage =
      "No open room is waiting for players: a match that has begun, like a battle royale under way, takes "
      "nobody new. Create a room, or try again in a moment.";
  engine::Event<const std::string&> onConnectionError;
  engine::Event<const std::string&> onRoomConnectError;
  engine::Event<const std::string&> onRejoinFailed;

  static UINetworkClientError* Singleton();
  // A space before every capital letter but a first one: "ServerTimeout" -> "Server Timeout".
  static std::string SpacedName(const std::string& name);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  void ShowConnectionError(const std::string& causeName);
  // `code` is the service's refusal (engine::RoomErrorCode); 0 shows the message as written.
  void ShowRoomConnectError(const std::string& message, uint16_t code = 0);
  void ShowRejoinFailed(const std::string& message);

 private:
  void SetTitle(const std::string& title);

  std::vector<engine::Subscription> subscriptions_;
  bool rejoinFailureShown_ = false;  // until the disconnect that follows it
};

}  // namespace game
