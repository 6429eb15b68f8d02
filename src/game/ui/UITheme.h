#pragma once
// The look every screen shares: one data asset (content/assets/ui/) with named styles for panels,
// buttons, texts and badges, a palette of named colours for code, and the spacing the layouts use.
// Screens name a style on each element (UIThemed); the menu, the lobby and the HUD all read the same
// asset, so a colour or a font changes everywhere at once.
#include <map>
#include <string>
#include <string_view>

#include "engine/content/DataAsset.h"
#include "engine/core/Fields.h"
#include "engine/ui/Text.h"

namespace engine {
class World;
}

namespace game {

struct UIThemeStyle {
  engine::Color color = engine::Color::White();  // an image's fill or a text's colour
  float fontSize = 0;                            // texts: 0 keeps the authored size
  std::string font;                              // texts: "" keeps the authored font
  bool bold = false;
  float cornerRadius = -1;  // images: below 0 keeps the authored radius

  void VisitFields(engine::FieldVisitor& v);
};

class UITheme : public engine::DataAsset {
 public:
  std::map<std::string, UIThemeStyle> styles;
  std::map<std::string, engine::Color> palette;
  float spacing = 12;  // between entries of a list
  float padding = 16;  // inside panels
  // How controls tint their graphic (multiplied with the style's colour).
  engine::Color highlightedTint{1.08f, 1.08f, 1.08f, 1};
  engine::Color pressedTint{0.82f, 0.82f, 0.82f, 1};
  engine::Color disabledTint{0.55f, 0.55f, 0.55f, 0.75f};

  void VisitFields(engine::FieldVisitor& v) override;

  // nullptr for a name the theme does not define.
  const UIThemeStyle* Find(std::string_view style) const;
  // A palette colour, or `fallback` when the palette has no such name.
  engine::Color Colour(std::string_view name, engine::Color fallback = engine::Color::White()) const;
  // The runtime's theme: the asset named DEFAULT_NAME, else the first theme in its content.
  static constexpr const char* DEFAULT_NAME = "ArenaTheme";
  static UITheme* Default(engine::World& world);
};

}  // namespace game
