#pragma once
// A screen that shows one message (player-facing failures and notices).
#include <string>

#include "game/ui/UIBase.h"

namespace engine {
class Text;
}

namespace game {

class UIMessageDialog : public UIBase {
 public:
  engine::Ref<engine::Text> textMessage;

  void VisitFields(engine::FieldVisitor& v) override;
  // Puts the message into textMessage (when there is one), then shows the dialog.
  void Show(const std::string& message);
  using UIBase::Show;
};

}  // namespace game
