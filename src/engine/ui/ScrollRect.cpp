/*
 * Moves the content by changing its anchoredPosition, in answer to drags, the wheel and the
 * normalized setters. Bounds brings content and view into one local space, and both clamping and
 * the normalized positions are worked out from those two rectangles. Drags and the wheel go
 * through MoveContent, which drops the axes that are switched off. LateUpdate clamps again and
 * raises onValueChanged, so listeners hear of a change once per frame, whatever caused it.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ARENA_REGISTER_COMPONENT(ScrollRect);

void ScrollRect::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, content);
  ARENA_FIELD(v, viewport);
  ARENA_FIELD(v, horizontal);
  ARENA_FIELD(v, vertical);
  ARENA_FIELD(v, movementType);
  ARENA_FIELD(v, scrollSensitivity);
}

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.Get()) return v;
  return GetComponent<RectTransform>();
}

// World x and y of two opposite corners are used as screen points and taken into the view's space.
// False means a rectangle is missing or can't be mapped, and the outputs must not be used.
bool ScrollRect::Bounds(Rect& contentRect, Rect& viewRect) const {
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v) return false;
  Vec3 corners[4];
  c->GetWorldCorners(corners);
  Vec2 lo, hi;
  if (!v->ScreenPointToLocalPoint(Vec2(corners[0]), lo) || !v->ScreenPointToLocalPoint(Vec2(corners[2]), hi))
    return false;
  // Sorting the corners keeps width and height from going negative when the content is mirrored.
  contentRect = Rect::MinMax(glm::min(lo, hi), glm::max(lo, hi));
  viewRect = v->rect();
  return true;
}

void ScrollRect::MoveContent(Vec2 delta) {
  RectTransform* c = content.Get();
  if (!c) return;
  if (!horizontal) delta.x = 0;
  if (!vertical) delta.y = 0;
  c->anchoredPosition += delta;
  if (movementType == ScrollMovement::Clamped) ClampContent();
}

void ScrollRect::ClampContent() {
  Rect cr, vr;
  if (!Bounds(cr, vr)) return;
  RectTransform* c = content.Get();
  // Units of the view's local space are those of the content's anchored position when the content
  // sits directly in the view unscaled, as scroll views are built.
  Vec2 fix(0, 0);
  if (cr.height <= vr.height) {
    fix.y = (vr.y + vr.height) - (cr.y + cr.height);  // short content hangs from the top
  } else {
    // With a view from 0 to 100 and content from -250 to 50, the top lies 50 too low, so the
    // content moves up by 50. Being taller than the view, it can't leave a gap at both ends at
    // once.
    if (cr.y + cr.height < vr.y + vr.height) fix.y = (vr.y + vr.height) - (cr.y + cr.height);
    if (cr.y > vr.y) fix.y = vr.y - cr.y;
  }
  if (cr.width <= vr.width) {
    fix.x = vr.x - cr.x;  // short content sticks to the left
  } else {
    if (cr.x > vr.x) fix.x = vr.x - cr.x;
    if (cr.x + cr.width < vr.x + vr.width) fix.x = (vr.x + vr.width) - (cr.x + cr.width);
  }
  if (!horizontal) fix.x = 0;
  if (!vertical) fix.y = 0;
  if (fix != Vec2(0, 0)) c->anchoredPosition += fix;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v || e.button() > 0) return;
  dragging_ = true;
  startContent_ = c->anchoredPosition;
  // Measured from the press, not from where the drag was recognised, so the content also makes up
  // the distance moved before that.
  v->ScreenPointToLocalPoint(e.pressPosition, startPointer_);
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_) return;
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v) return;
  Vec2 local;
  if (!v->ScreenPointToLocalPoint(e.position, local)) return;
  // Worked out from the start of the drag each time, so errors don't add up. After pulling past a
  // clamped end, the pointer must come back the same distance before the content moves.
  const Vec2 target = startContent_ + (local - startPointer_);
  MoveContent(target - c->anchoredPosition);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  // Turning the wheel away from the player shows what lies above.
  Vec2 d = e.scrollDelta;
  // A wheel that reports only sideways motion still scrolls a list that is vertical only.
  if (vertical && !horizontal && d.y == 0) d.y = d.x;
  MoveContent(Vec2(-d.x, -d.y) * scrollSensitivity);
}

float ScrollRect::verticalNormalizedPosition() const {
  Rect cr, vr;
  if (!Bounds(cr, vr)) return 0;
  const float hidden = cr.height - vr.height;
  if (hidden <= 0) return 0;
  // With the view's bottom at 0, the content's at -200 and 200 hidden, this gives 1, the top end.
  return Clamp01((vr.y - cr.y) / hidden);
}

void ScrollRect::SetVerticalNormalizedPosition(float n) {
  Rect cr, vr;
  if (!Bounds(cr, vr)) return;
  const float hidden = cr.height - vr.height;
  if (hidden <= 0) return;
  // The inverse of the getter: with 200 hidden and the view's bottom at 0, n = 0.25 puts the
  // content's bottom at -50.
  const float wantY = vr.y - Clamp01(n) * hidden;
  if (RectTransform* c = content.Get()) c->anchoredPosition.y += wantY - cr.y;
}

float ScrollRect::horizontalNormalizedPosition() const {
  Rect cr, vr;
  if (!Bounds(cr, vr)) return 0;
  const float hidden = cr.width - vr.width;
  if (hidden <= 0) return 0;
  return Clamp01((vr.x - cr.x) / hidden);
}

void ScrollRect::SetHorizontalNormalizedPosition(float n) {
  Rect cr, vr;
  if (!Bounds(cr, vr)) return;
  const float hidden = cr.width - vr.width;
  if (hidden <= 0) return;
  const float wantX = vr.x - Clamp01(n) * hidden;
  if (RectTransform* c = content.Get()) c->anchoredPosition.x += wantX - cr.x;
}

void ScrollRect::LateUpdate() {
  if (movementType == ScrollMovement::Clamped && !dragging_) ClampContent();
  const Vec2 n(horizontalNormalizedPosition(), verticalNormalizedPosition());
  if (n != lastNormalized_) {
    // The stored position starts at -1, which no clamped result can equal, so the first frame
    // records the position without raising the event.
    const bool first = lastNormalized_.x < 0;
    lastNormalized_ = n;
    if (!first) onValueChanged.Raise(n);
  }
}

}  // namespace engine
