#pragma once
// Extra key bindings for named buttons on platforms that are not mobile ("Fire1" may also be the left
// control key). Single instance per runtime: it is created with the first scene that holds it,
// survives scene loads, and a duplicate destroys itself.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/KeyCode.h"

namespace game {

struct InputSetting {
  std::string keyName;  // a button name
  engine::KeyCode keyCode = engine::KeyCode::None;
  void VisitFields(engine::FieldVisitor& v);
};

class InputSettingManager : public engine::Component {
 public:
  std::vector<InputSetting> settings;  // authored
  // Button name to the keys bound to it, filled from `settings` when the component is created.
  std::map<std::string, std::set<engine::KeyCode>, std::less<>> Settings;

  static InputSettingManager* Singleton();

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
};

}  // namespace game
