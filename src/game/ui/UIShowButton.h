#pragma once
// A button that shows, hides or toggles a screen (settings, bonus panel, dialogs' close buttons).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace game {

class UIBase;

ARENA_ENUM(ShowButtonAction, Show, Hide, Toggle)

class UIShowButton : public engine::Component {
 public:
  engine::Ref<UIBase> target;
  ShowButtonAction action = ShowButtonAction::Toggle;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnClick();

 private:
  engine::Subscription click_;
};

}  // namespace game
