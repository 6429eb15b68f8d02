#pragma once
// Gives its element a style of the shared theme when it wakes: the image's colour and corners, the
// text's colour, size, font and weight, and the tints of a control on the same object. Elements whose
// style the theme does not define keep their authored look (logged once, naming the element).
#include <string>

#include "engine/content/AssetRef.h"
#include "engine/core/Component.h"
#include "game/ui/UITheme.h"

namespace game {

class UIThemed : public engine::Component {
 public:
  engine::AssetRef<UITheme> theme;  // empty: the runtime's default theme
  std::string style;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Applies `styleName` now (screens restyle elements as their state changes, e.g. a selected tab).
  void Apply(const std::string& styleName);
  UITheme* Theme() const;
};

}  // namespace game
