#pragma once
// The matchmaking screen: authored presets (map, rule, extra room keys, room size) in a drop-down,
// start and stop, the time spent searching and objects shown only while searching, or only while not.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/core/Event.h"
#include "engine/network/NetworkTypes.h"
#include "game/data/GameInstance.h"
#include "game/ui/UIBase.h"

namespace engine {
class Dropdown;
class Text;
}  // namespace engine

namespace game {

class GameRuleData;

struct FilterKeyValue {
  std::string key;
  std::string value;
  void VisitFields(engine::FieldVisitor& v);
};

struct FilterSetting {
  std::string title;
  std::string description;
  SceneNameField onlineScene;
  engine::AssetRef<GameRuleData> gameplayRule;
  std::vector<FilterKeyValue> customFilters;
  uint8_t maxConnections = 0;  // 0: keep the room manager's capacity
  void VisitFields(engine::FieldVisitor& v);
};

class UIMatchMaking : public UIBase {
 public:
  std::vector<FilterSetting> filters;
  std::string formatMatchMakingCount = "Matching...\n {0}";
  engine::Ref<engine::Text> textMatchMakingCount;
  std::vector<engine::Ref<engine::GameObject>> showingObjectsWhileMatchMaking;
  std::vector<engine::Ref<engine::GameObject>> hiddingObjectsWhileMatchMaking;
  engine::Ref<engine::Dropdown> filterOptionDropdown;
  int selectedFilter = 0;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  virtual void OnClickStartMatchMaking();
  virtual void OnClickStopMatchMaking();
  // The filter table of the selected preset; choosing it also sets the manager's match scene and
  // room capacity when the preset names them.
  engine::NetTable GetFilters();
  std::string GetTimeText() const;
  // "mm:ss" of a time in seconds, the minutes kept within an hour.
  static std::string FormatTime(double seconds);

 private:
  engine::Subscription dropdownChange_;
};

}  // namespace game
