#pragma once
// The create-game dialog, also used by the host to change the settings of its waiting room: the room's
// title and password, the largest number of members (normalised: at most maxPlayerCustomizable, at
// least 1, even when maxPlayerMustBeEvenNumber), the map and the rule (drop-downs), and the rule's
// limits, each shown only when the rule offers it. Applying writes the choices to the room manager and
// the network game manager, which send them to the room when this client hosts it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/data/GameInstance.h"
#include "game/ui/UIBase.h"

namespace engine {
class Dropdown;
class Image;
class InputField;
}  // namespace engine

namespace game {

class GameRuleData;

class UIGameCreate : public UIBase {
 public:
  // The battle-royale map is played through matchmaking and never offered here.
  static constexpr const char* EXCLUDED_SCENE = "BRMap01";

  std::string defaultRoomName = "My Cool Server";
  uint8_t maxPlayerCustomizable = 32;
  bool maxPlayerMustBeEvenNumber = false;
  engine::Ref<engine::InputField> inputRoomName;
  engine::Ref<engine::InputField> inputRoomPassword;
  engine::Ref<engine::InputField> inputMaxPlayer;
  engine::Ref<engine::InputField> inputBotCount;
  engine::Ref<engine::GameObject> containerBotCount;
  engine::Ref<engine::InputField> inputMatchTime;
  engine::Ref<engine::GameObject> containerMatchTime;
  engine::Ref<engine::InputField> inputMatchKill;
  engine::Ref<engine::GameObject> containerMatchKill;
  engine::Ref<engine::InputField> inputMatchScore;
  engine::Ref<engine::GameObject> containerMatchScore;
  engine::Ref<engine::Image> previewImage;
  std::vector<MapSelection> maps;  // the dialog's own maps; used by the catalogue when it has none
  engine::Ref<engine::Dropdown> mapList;
  engine::Ref<engine::Dropdown> gameRuleList;
  std::vector<engine::Ref<engine::GameObject>> createUiObjects;
  std::vector<engine::Ref<engine::GameObject>> updateUiObjects;

  std::vector<GameRuleData*> gameRules;  // the rules of the chosen map
  bool dontApplyUpdates = false;
  bool isForUpdate = false;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  void Show() override;
  void ShowForUpdate();
  void SetupUIs();
  void OnMapListChange();
  void OnGameRuleListChange();
  void OnClickCreateGame();
  void OnClickCreateWaitingRoom();
  void OnClickUpdateWaitingRoom();
  // Writes the choices to the managers (nothing while dontApplyUpdates).
  void UpdateNetworkManager();

  // The maps offered: the catalogue's (else the dialog's own) without EXCLUDED_SCENE.
  std::vector<const MapSelection*> OfferedMaps() const;
  // The maximum-player count for a typed text, as the field then shows it.
  uint8_t NormalizeMaxPlayer(const std::string& text) const;
  // The rule chosen in the rule drop-down, or nullptr.
  GameRuleData* SelectedRule() const;

 private:
  void ShowObjects(bool creating);
  void Normalize(engine::InputField* field);

  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace game
