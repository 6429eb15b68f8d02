/*
 * Shows one discovered room as a row of texts and joins it when its button is clicked. SetData
 * keeps a copy of the data, so a click acts on the room last shown. The rule name is looked up
 * among this client's game rules, and the rule found decides which limits are visible. A room with
 * a password goes through the dialog of the UINetworking that owns the row, while others go
 * straight to the manager.
 */
#include "game/ui/UINetworkingEntry.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/GameInstance.h"
#include "game/data/GameRuleData.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UINetworking.h"
#include "game/ui/UITextFormat.h"

namespace game {

ARENA_REGISTER_COMPONENT(UINetworkingEntry);

void UINetworkingEntry::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textName);
  ARENA_FIELD(v, textRoomName);
  ARENA_FIELD(v, textPlayerName);
  ARENA_FIELD(v, textSceneName);
  ARENA_FIELD(v, textPlayerCount);
  ARENA_FIELD(v, textRoomState);
  ARENA_FIELD(v, textGameRule);
  ARENA_FIELD(v, textBotCount);
  ARENA_FIELD(v, textMatchTime);
  ARENA_FIELD(v, textMatchKill);
  ARENA_FIELD(v, textMatchScore);
  ARENA_FIELD(v, roomStateWaiting);
  ARENA_FIELD(v, roomStatePlaying);
  ARENA_FIELD(v, hasPasswordObject);
  ARENA_FIELD(v, joinButton);
  ARENA_FIELD(v, uiNetworking);
}

void UINetworkingEntry::Awake() {
  // An assigned button takes precedence over the one on this object. The handler captures this, so
  // its subscription is kept in click_, a member of the same row.
  if (!joinButton) joinButton = GetComponent<engine::Button>();
  if (engine::Button* b = joinButton.Get()) click_ = b->onClick.Subscribe([this] { OnClickJoinButton(); });
}

void UINetworkingEntry::SetData(const NetworkDiscoveryData& data) {
  data_ = data;
  // The room's own strings go through SetPlain, while texts authored on this client, such as
  // roomStateWaiting and the rule's title, go through Set.
  uitext::SetPlain(textName.Get(), data.name);
  uitext::SetPlain(textRoomName.Get(), data.roomName.empty() ? "Untitled" : data.roomName);
  uitext::SetPlain(textPlayerName.Get(), data.playerName);
  uitext::SetPlain(textSceneName.Get(), BaseNetworkGameInstance::GetMapNameByScene(data.sceneName));
  uitext::Set(textPlayerCount.Get(), std::to_string(data.numPlayers) + "/" + std::to_string(data.maxPlayers));
  if (data.state == static_cast<uint8_t>(RoomState::Playing))
    uitext::Set(textRoomState.Get(), roomStatePlaying);
  else if (data.state == static_cast<uint8_t>(RoomState::Waiting))
    uitext::Set(textRoomState.Get(), roomStateWaiting);

  const auto& rules = BaseNetworkGameInstance::GameRules();
  const auto found = rules.find(data.gameRule);
  // A rule this client does not know gives null. The tests below then count no limit as offered,
  // and all four are hidden.
  const GameRuleData* rule = found == rules.end() ? nullptr : found->second;
  if (rule) uitext::Set(textGameRule.Get(), rule->title);
  // Pairs each text with its value and with whether the rule offers that limit, so one loop treats
  // all four alike. For a rule that offers only the match time, a matchTime of 600 shows "600" and
  // the other three texts are hidden.
  const struct {
    engine::Text* text;
    int32_t value;
    bool offered;
  } limits[] = {
      {textBotCount.Get(), data.botCount, rule && rule->HasOptionBotCount()},
      {textMatchTime.Get(), data.matchTime, rule && rule->HasOptionMatchTime()},
      {textMatchKill.Get(), data.matchKill, rule && rule->HasOptionMatchKill()},
      {textMatchScore.Get(), data.matchScore, rule && rule->HasOptionMatchScore()},
  };
  for (const auto& limit : limits) {
    uitext::Set(limit.text, uitext::Grouped(limit.value));
    uitext::Show(limit.text, limit.offered);
  }
  if (engine::GameObject* marker = hasPasswordObject.Get()) marker->SetActive(data.hasPassword());
}

void UINetworkingEntry::OnClickJoinButton() {
  // The server refuses a room with a password without it, so such a room asks for it first.
  if (data_.hasPassword() && uiNetworking) {
    uiNetworking->ShowEnterPasswordDialog(data_);
    return;
  }
  // Joins by name, the room's identifier, and not by roomName, which is the displayed title and
  // can be empty.
  if (auto* manager = world().Instance<SimpleNetworkManager>()) manager->JoinRoom(data_.name);
}

}  // namespace game
