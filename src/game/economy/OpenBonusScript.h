#pragma once
// Shows or hides the menu's bonus panel.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class OpenBonusScript : public engine::Component {
 public:
  engine::Ref<engine::GameObject> BonusPanel;

  void VisitFields(engine::FieldVisitor& v) override;
  void ToggleBonusPanel(bool state);
};

}  // namespace game
