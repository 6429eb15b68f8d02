/*
 * Keeps a value within a range and shows it by moving the anchors of a fill and a handle. Pointer
 * presses and drags become a fraction of the slide area, then a value, and end in Set, as do the
 * public setters. Set clamps, rounds, redraws and, if asked, raises the event.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Slider);

void Slider::VisitFields(FieldVisitor& v) {
  Selectable::VisitFields(v);
  ARENA_FIELD(v, minValue);
  ARENA_FIELD(v, maxValue);
  ARENA_FIELD(v, wholeNumbers);
  ARENA_FIELD(v, value);
  ARENA_FIELD(v, direction);
  ARENA_FIELD(v, fillRect);
  ARENA_FIELD(v, handleRect);
}

void Slider::Awake() {
  Selectable::Awake();
  // Brings a loaded value into its range without telling listeners.
  Set(value, false);
  UpdateVisuals();
}

void Slider::OnEnable() {
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // An empty range would make the fraction a division by zero.
  if (Approximately(minValue, maxValue)) return 0;
  return Clamp01(InverseLerp(minValue, maxValue, value));
}

void Slider::SetValue(float v) {
  Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

void Slider::SetRange(float min, float max) {
  minValue = min;
  maxValue = max;
  Set(value, true);
}

void Slider::Set(float v, bool notify) {
  // The range may be given backwards, with minValue above maxValue, so the bounds are sorted
  // before clamping.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  float n = Clamp(v, lo, hi);
  if (wholeNumbers) n = std::round(n);
  // Compared after rounding: with whole numbers and value 3, setting 3.4 raises nothing. The
  // redraw is still needed, as SetRange may have moved the ends around an unchanged value.
  if (n == value) {
    UpdateVisuals();
    return;
  }
  value = n;
  UpdateVisuals();
  if (notify) onValueChanged.Raise(value);
}

// Across the slide axis the anchors stay at 0 and 1. At n = 0.25 from right to left, the fill
// spans 0.75 to 1 and the handle sits at 0.75.
void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const bool horizontal =
      direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const int axis = horizontal ? 0 : 1;
  if (RectTransform* fill = fillRect.Get()) {
    Vec2 lo(0, 0), hi(1, 1);
    if (reverse)
      lo[axis] = 1 - n;
    else
      hi[axis] = n;
    fill->anchorMin = lo;
    fill->anchorMax = hi;
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vec2 lo(0, 0), hi(1, 1);
    lo[axis] = hi[axis] = reverse ? 1 - n : n;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

// The handle's anchors are fractions of its parent, so measuring the pointer in that same
// rectangle puts the handle under it.
RectTransform* Slider::SlideArea() const {
  if (RectTransform* h = handleRect.Get())
    if (RectTransform* p = h->parentRect()) return p;
  if (RectTransform* f = fillRect.Get())
    if (RectTransform* p = f->parentRect()) return p;
  return GetComponent<RectTransform>();
}

void Slider::SetFromPointer(const PointerEventData& e) {
  RectTransform* area = SlideArea();
  if (!area) return;
  Vec2 local;
  if (!area->ScreenPointToLocalPoint(e.position, local)) return;
  const Rect r = area->rect();
  const bool horizontal =
      direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const float extent = horizontal ? r.width : r.height;
  if (extent <= 0) return;
  // With r.x = -100, a width of 200 and local.x = 50 this gives 0.75, or 0.25 once reversed. A
  // pointer beyond either end is held at that end.
  float n = horizontal ? (local.x - r.x) / extent : (local.y - r.y) / extent;
  n = Clamp01(n);
  if (reverse) n = 1 - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // Called first so the press is recorded and tinted, even for a button that doesn't move the
  // value.
  Selectable::OnPointerDown(e);
  if (e.button() > 0 || !IsInteractable()) return;
  SetFromPointer(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
  // Lets the handle follow from the first movement instead of waiting and then jumping.
  e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button() > 0 || !IsInteractable()) return;
  SetFromPointer(e);
}

}  // namespace engine
