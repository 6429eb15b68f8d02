#pragma once
// One row of the lobby's room list: the room's title, host, map, members, state, rule and limits, and a
// marker for rooms with a password. Its button joins the room; a room with a password asks for it first
// through the lobby's password dialog.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/network/NetworkDiscoveryData.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class UINetworking;

class UINetworkingEntry : public engine::Component {
 public:
  engine::Ref<engine::Text> textName;
  engine::Ref<engine::Text> textRoomName;
  engine::Ref<engine::Text> textPlayerName;
  engine::Ref<engine::Text> textSceneName;
  engine::Ref<engine::Text> textPlayerCount;
  engine::Ref<engine::Text> textRoomState;
  engine::Ref<engine::Text> textGameRule;
  engine::Ref<engine::Text> textBotCount;
  engine::Ref<engine::Text> textMatchTime;
  engine::Ref<engine::Text> textMatchKill;
  engine::Ref<engine::Text> textMatchScore;
  std::string roomStateWaiting = "Waiting";
  std::string roomStatePlaying = "Playing";
  engine::Ref<engine::GameObject> hasPasswordObject;
  engine::Ref<engine::Button> joinButton;  // default: the button on this object
  engine::Ref<UINetworking> uiNetworking;  // set by the list that made the row

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  void SetData(const NetworkDiscoveryData& data);
  const NetworkDiscoveryData& Data() const { return data_; }
  void OnClickJoinButton();

 private:
  NetworkDiscoveryData data_;
  engine::Subscription click_;
};

}  // namespace game
