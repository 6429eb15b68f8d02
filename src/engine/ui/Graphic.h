#pragma once
// The base of everything the UI draws (images, texts). A graphic paints its element's rectangle and,
// as a raycast target, is what the event system's hit tests find. `color` is authored; selectable
// controls tint it through `tint` as they are hovered, pressed or disabled.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Rect.h"

namespace engine {

class Painter2D;
class RectTransform;

struct PaintContext {
  float alpha = 1;  // opacity of the groups above
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // Multiplies `color` (not authored; set by controls).
  Color tint = Color::White();

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

  RectTransform& rectTransform() const;
  // Whether a screen point hits this graphic (inside its rectangle).
  virtual bool HitTest(Vec2 screen) const;
  virtual void Paint(Painter2D& painter, const PaintContext& context) const = 0;

  // `color` times `tint` times the group opacity.
  Color FinalColor(const PaintContext& context) const;
};

}  // namespace engine
