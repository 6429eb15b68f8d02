#pragma once
// The layout screen's manager, the parent of the controls being arranged: switches them into edit
// mode, connects the scale and opacity sliders to the control last touched, and saves, resets or
// reloads every control at once. Reset changes only what is shown; leaving without saving brings the
// stored layout back the next time the controls are enabled.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Slider;
}  // namespace engine

namespace game {

class MobileInputConfig;

class MobileInputConfigManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> uiRoot;  // the slider panel
  engine::Ref<engine::Slider> scaleSlider;
  engine::Ref<engine::Slider> alphaSlider;
  bool turnOnEditModeOnEnable = false;

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;

  void TurnOnEditMode();
  void TurnOffEditMode();
  void LoadConfig();
  void SaveConfig();
  void ResetConfig();
  void SelectMobileInput(MobileInputConfig* config);
  void DeselectMobileInput();

  // The control the sliders act on, if any.
  MobileInputConfig* selected() const { return selected_.Get(); }

 private:
  std::vector<MobileInputConfig*> Configs() const;
  void SetEditMode(bool on);

  engine::Ref<MobileInputConfig> selected_;
  engine::Subscription scaleListener_;
  engine::Subscription alphaListener_;
};

}  // namespace game
