/*
 * Switches the panel object on or off as asked, and does nothing when the BonusPanel reference
 * leads to no object.
 */
#include "game/economy/OpenBonusScript.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(OpenBonusScript);

void OpenBonusScript::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, BonusPanel);
}

void OpenBonusScript::ToggleBonusPanel(bool state) {
  if (engine::GameObject* panel = BonusPanel.Get()) panel->SetActive(state);
}

}  // namespace game
