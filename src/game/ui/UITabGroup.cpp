/*
 * Keeps one tab of a row selected. Awake ties each button to Select with its index, Start applies
 * the initial selection, and Select brings styles and screens into line before raising onSelect.
 */
#include "game/ui/UITabGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIThemed.h"

namespace game {

ARENA_REGISTER_COMPONENT(UITabGroup);

void UITab::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, button);
  ARENA_FIELD(v, screen);
}

void UITabGroup::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, tabs);
  ARENA_FIELD(v, selected);
  ARENA_FIELD(v, normalStyle);
  ARENA_FIELD(v, selectedStyle);
}

void UITabGroup::Awake() {
  // The handlers capture the index, so tabs must not be reordered after Awake.
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].button)
      clicks_.push_back(tabs[i].button->onClick.Subscribe([this, i] { Select(static_cast<int>(i)); }));
}

void UITabGroup::Start() {
  // Raises onSelect for the initial tab as well, for listeners subscribed by then.
  Select(selected);
}

void UITabGroup::Select(int index) {
  // An index outside the list changes nothing and raises no event.
  if (index < 0 || index >= static_cast<int>(tabs.size())) return;
  selected = index;
  // Selecting the current tab again is not cut short: its screen gets Show and onSelect is raised
  // once more.
  for (size_t i = 0; i < tabs.size(); ++i) {
    const bool on = static_cast<int>(i) == index;
    if (engine::Button* b = tabs[i].button.Get())
      if (auto* themed = b->GetComponent<UIThemed>()) themed->Apply(on ? selectedStyle : normalStyle);
    if (UIBase* screen = tabs[i].screen.Get()) {
      if (on)
        screen->Show();
      else
        screen->Hide();
    }
  }
  onSelect.Raise(index);
}

}  // namespace game
