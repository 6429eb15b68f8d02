/*
 * Looks up styles and colours by exact name in two maps filled through the visited fields, and
 * picks the theme for elements that name none. A missing name is an ordinary result: the caller
 * gets null or its own fallback.
 */
#include "game/ui/UITheme.h"

#include "engine/content/Content.h"
#include "engine/core/World.h"

namespace game {

ARENA_REGISTER_ASSET(UITheme, engine::DataAsset);

void UIThemeStyle::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, color);
  ARENA_FIELD(v, fontSize);
  ARENA_FIELD(v, font);
  ARENA_FIELD(v, bold);
  ARENA_FIELD(v, cornerRadius);
}

void UITheme::VisitFields(engine::FieldVisitor& v) {
  engine::DataAsset::VisitFields(v);
  ARENA_FIELD(v, styles);
  ARENA_FIELD(v, palette);
  ARENA_FIELD(v, spacing);
  ARENA_FIELD(v, padding);
  ARENA_FIELD(v, highlightedTint);
  ARENA_FIELD(v, pressedTint);
  ARENA_FIELD(v, disabledTint);
}

// The pointer refers to the entry inside styles, so it must not be kept past a change to that map.
const UIThemeStyle* UITheme::Find(std::string_view style) const {
  auto it = styles.find(std::string(style));
  return it == styles.end() ? nullptr : &it->second;
}

engine::Color UITheme::Colour(std::string_view name, engine::Color fallback) const {
  auto it = palette.find(std::string(name));
  return it == palette.end() ? fallback : it->second;
}

// Returns null when the content holds no theme, so callers have to check.
UITheme* UITheme::Default(engine::World& world) {
  auto& content = world.Service<engine::Content>();
  if (auto* t = content.Find<UITheme>(DEFAULT_NAME)) return t;
  auto all = content.All<UITheme>();
  return all.empty() ? nullptr : all.front();
}

}  // namespace game
