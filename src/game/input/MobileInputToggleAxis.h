#pragma once
// A toggle that sets the named axis to one value while on (written again every frame, so nothing else
// can overwrite it for long) and to another when switched off.
#include <string>

#include "game/input/BaseMobileInputToggle.h"

namespace game {

class MobileInputToggleAxis : public BaseMobileInputToggle {
 public:
  std::string axisName;
  float axisValueWhenOff = 0;
  float axisValueWhileOn = 0;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;

 protected:
  void OnToggle(bool on) override;
};

}  // namespace game
