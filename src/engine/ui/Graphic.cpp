/*
 * Gives drawn elements their shared base: a rectangle added when missing, a rectangular hit test
 * and the final colour.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Graphic::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, color);
  ARENA_FIELD(v, raycastTarget);
}

void Graphic::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

RectTransform& Graphic::rectTransform() const {
  auto* rt = GetComponent<RectTransform>();
  if (!rt) rt = gameObject().AddComponent<RectTransform>();
  return *rt;
}

bool Graphic::HitTest(Vec2 screen) const {
  return rectTransform().ContainsScreenPoint(screen);
}

Color Graphic::FinalColor(const PaintContext& context) const {
  // Group opacity scales only the alpha: a colour alpha of 0.5 under a group opacity of 0.5 gives
  // 0.25.
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * context.alpha};
}

}  // namespace engine
