#pragma once
// The control layout screen's buttons: Save stores every control's layout, Reset puts the defaults on
// show (stored only when saved), Back leaves for backScene without storing anything.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

namespace game {

class MobileInputConfigManager;

class UIMobileInputLayout : public engine::Component {
 public:
  engine::Ref<MobileInputConfigManager> manager;
  engine::Ref<engine::Button> saveButton;
  engine::Ref<engine::Button> resetButton;
  engine::Ref<engine::Button> backButton;
  std::string backScene = "Menu";

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  void Save();
  void Reset();
  void Back();

 private:
  engine::Subscription save_, reset_, back_;
};

}  // namespace game
