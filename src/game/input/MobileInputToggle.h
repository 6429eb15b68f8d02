#pragma once
// A toggle that holds the named button of the input manager for as long as it is on.
#include <string>

#include "game/input/BaseMobileInputToggle.h"

namespace game {

class MobileInputToggle : public BaseMobileInputToggle {
 public:
  std::string keyName;

  void VisitFields(engine::FieldVisitor& v) override;

 protected:
  void OnToggle(bool on) override;
};

}  // namespace game
