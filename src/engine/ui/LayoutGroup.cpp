/*
 * Walks the children once with a running cursor, writing each one's anchors, pivot and position,
 * then optionally sizes the element from where the cursor stopped. Child lengths along the
 * stacking direction are read from `sizeDelta`, so they must be set before arranging.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ARENA_REGISTER_COMPONENT(LayoutGroup);

void LayoutGroup::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, direction);
  ARENA_FIELD(v, spacing);
  ARENA_FIELD(v, padding);
  ARENA_FIELD(v, controlChildWidth);
  ARENA_FIELD(v, fitContent);
}

void LayoutGroup::Arrange() {
  auto* self = GetComponent<RectTransform>();
  if (!self) return;
  const float left = padding.x, right = padding.y, top = padding.z, bottom = padding.w;
  const bool vertical = direction == LayoutDirection::Vertical;
  float cursor = vertical ? top : left;
  bool first = true;
  for (GameObject* child : transform().children()) {
    // Skipped children take neither room nor spacing.
    if (!child->activeSelf() || child->destroying()) continue;
    auto* rt = child->GetComponent<RectTransform>();
    if (!rt) continue;
    if (!first) cursor += spacing;
    first = false;
    if (vertical) {
      // Hung from the top-left corner, going down.
      rt->pivot = Vec2(0, 1);
      if (controlChildWidth) {
        rt->anchorMin = Vec2(0, 1);
        rt->anchorMax = Vec2(1, 1);
        // The anchors span the full width, so a negative delta cuts off the padding: 300 wide with
        // 10 and 20 leaves 270.
        rt->sizeDelta.x = -(left + right);
      } else {
        rt->anchorMin = rt->anchorMax = Vec2(0, 1);
      }
      rt->anchoredPosition = Vec2(left, -cursor);
      // Both anchors share one height, so `sizeDelta.y` is the child's full height.
      cursor += rt->sizeDelta.y;
    } else {
      rt->pivot = Vec2(0, 1);
      if (controlChildWidth) {
        rt->anchorMin = Vec2(0, 0);
        rt->anchorMax = Vec2(0, 1);
        rt->sizeDelta.y = -(top + bottom);
      } else {
        rt->anchorMin = rt->anchorMax = Vec2(0, 1);
      }
      rt->anchoredPosition = Vec2(cursor, -top);
      cursor += rt->sizeDelta.x;
    }
  }
  // Two children 40 high, spacing 5 and padding 10 at both ends give 10+40+5+40+10 = 105; without
  // children only the padding remains.
  if (fitContent) {
    if (vertical)
      self->SetSizeWithCurrentAnchors(1, cursor + bottom);
    else
      self->SetSizeWithCurrentAnchors(0, cursor + right);
  }
}

}  // namespace engine
