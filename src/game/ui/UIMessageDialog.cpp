/*
 * Fills in the message before showing the dialog, so it opens with the new words; without a text
 * object it still opens.
 */
#include "game/ui/UIMessageDialog.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIMessageDialog);

void UIMessageDialog::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, textMessage);
}

void UIMessageDialog::Show(const std::string& message) {
  if (engine::Text* t = textMessage.Get()) t->text = message;
  Show();
}

}  // namespace game
