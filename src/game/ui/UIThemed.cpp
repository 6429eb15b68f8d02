/*
 * Copies one named style onto the components of the same object. Awake applies the authored name
 * and later calls to Apply switch it; the values are copied at that moment, so a theme edited
 * afterwards shows only after another Apply.
 */
#include "game/ui/UIThemed.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIThemed);

void UIThemed::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, theme);
  ARENA_FIELD(v, style);
}

UITheme* UIThemed::Theme() const {
  return theme ? theme.Get() : UITheme::Default(world());
}

void UIThemed::Awake() {
  if (!style.empty()) Apply(style);
}

void UIThemed::Apply(const std::string& styleName) {
  style = styleName;
  UITheme* t = Theme();
  const UIThemeStyle* s = t ? t->Find(styleName) : nullptr;
  // Covers a missing theme too, so t is not null where the tints are read below.
  if (!s) {
    engine::Log::Warning("[UIThemed] {}: the theme has no style \"{}\"", gameObject().name(), styleName);
    return;
  }
  if (auto* image = GetComponent<engine::Image>()) {
    image->color = s->color;
    if (s->cornerRadius >= 0) image->cornerRadius = s->cornerRadius;
  }
  if (auto* text = GetComponent<engine::Text>()) {
    text->color = s->color;
    if (s->fontSize > 0) text->fontSize = s->fontSize;
    if (!s->font.empty()) text->font = s->font;
    // Weight has no "keep" value: a style without bold turns authored bold text to normal.
    text->fontStyle = s->bold ? engine::FontStyle::Bold : engine::FontStyle::Normal;
  }
  for (auto* control : gameObject().GetComponents<engine::Selectable>()) {
    // White leaves the style's colour unchanged; a pressed tint of 0.82 turns a channel of 0.5
    // into 0.41.
    control->normalColor = engine::Color::White();
    control->highlightedColor = t->highlightedTint;
    control->pressedColor = t->pressedTint;
    control->disabledColor = t->disabledTint;
  }
}

}  // namespace game
