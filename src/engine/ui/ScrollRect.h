#pragma once
// A scroll view: its content (usually a LayoutGroup filled from an entry template) moves inside the
// viewport when dragged or scrolled, kept from leaving empty space when clamped. Give the viewport a
// RectMask so that entries outside it are neither drawn nor hit. Presses on entries still reach them;
// once a press turns into a drag, the list takes it and no click follows.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/render/Rect.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class RectTransform;

ARENA_ENUM(ScrollMovement, Unrestricted, Clamped)

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // default: its own rectangle
  bool horizontal = false;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Clamped;
  float scrollSensitivity = 20;
  Event<Vec2> onValueChanged;  // normalized position

  void VisitFields(FieldVisitor& v) override;
  void LateUpdate() override;

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  // 0 at the bottom (left) end, 1 at the top (right) end; 0 when everything fits.
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float n);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float n);
  bool isDragging() const { return dragging_; }

 private:
  RectTransform* View() const;
  // Content and view rectangles in the view's local space.
  bool Bounds(Rect& contentRect, Rect& viewRect) const;
  void MoveContent(Vec2 delta);
  void ClampContent();

  bool dragging_ = false;
  Vec2 startContent_{0, 0};
  Vec2 startPointer_{0, 0};
  Vec2 lastNormalized_{-1, -1};
};

}  // namespace engine
