#pragma once
// A slider: a value between minValue and maxValue (whole numbers if asked), set by pressing or
// dragging along its slide area (the handle's parent, else the fill's parent, else the slider itself)
// and raising onValueChanged whenever it changes. The fill stretches from the start to the value and
// the handle sits at it.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

ARENA_ENUM(SliderDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  float value = 0;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

  // Clamped into the range (and rounded for whole numbers); raises onValueChanged when it changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(Lerp(minValue, maxValue, n)); }
  // Also changes the value to stay inside the new range.
  void SetRange(float min, float max);

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void SetFromPointer(const PointerEventData& e);
  RectTransform* SlideArea() const;
};

}  // namespace engine
