/*
 * Computes an element's rectangle from its anchors, pivot and size, and keeps the transform's
 * local position in step with it. World-space root canvases, screen root canvases and ordinary
 * elements are handled as separate cases, both for the rectangle and for the position. A position
 * depends on the parent's rectangle, so parents have to be synced before their children:
 * localToWorld does this for single queries, while a layout pass hands each rectangle down through
 * SyncInLayout. The corner and hit queries build on localToWorld, so they can write to transforms
 * although they are const.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/ui/Canvas.h"

namespace engine {

ARENA_REGISTER_COMPONENT(RectTransform);

namespace {
const Canvas* RootCanvasOn(const GameObject& o) {
  const Canvas* c = o.GetComponent<Canvas>();
  // A canvas that is not a root gives null, so its element is laid out by its anchors like any
  // other.
  return c && c->isRootCanvas() ? c : nullptr;
}
}  // namespace

void RectTransform::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, anchorMin);
  ARENA_FIELD(v, anchorMax);
  ARENA_FIELD(v, pivot);
  ARENA_FIELD(v, sizeDelta);
  ARENA_FIELD(v, anchoredPosition);
}

void RectTransform::Awake() {
  Sync();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::ParentSize() const {
  if (RectTransform* p = parentRect()) return p->size();
  // Without a parent rectangle the anchors refer to the window, in pixels.
  const auto& w = world().Service<Window>();
  return {static_cast<float>(w.width()), static_cast<float>(w.height())};
}

Rect RectTransform::ParentRect() const {
  if (RectTransform* p = parentRect()) return p->rect();
  const Vec2 s = ParentSize();
  return Rect(0, 0, s.x, s.y);
}

Rect RectTransform::rect() const {
  const Canvas* root = RootCanvasOn(gameObject());
  // A root canvas's rectangle does not depend on its parent's.
  return RectIn(root, root ? Vec2(0, 0) : ParentSize());
}

Rect RectTransform::RectIn(const Canvas* root, Vec2 parentSize) const {
  // A world-space canvas takes its size from `sizeDelta` alone; its anchors play no part.
  if (root && root->isWorldSpace())
    return {-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y};
  if (root) {
    // Screen pixels become canvas units: 1920x1080 at scale 2 is 960x540, centred on the origin
    // whatever the pivot says.
    const Vec2 s = root->screenSize() / root->scaleFactor();
    return {-s.x / 2, -s.y / 2, s.x, s.y};
  }
  // In a parent 400 wide, anchors 0 and 1 with a delta of -30 give 370, and a pivot of 0.5 puts
  // the left edge at -185. With equal anchors the delta is the size itself.
  const Vec2 s = parentSize * (anchorMax - anchorMin) + sizeDelta;
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  // Solves the size formula for the delta: parent 400, anchors 0.25 and 0.75 spread over 200, so a
  // size of 250 needs a delta of 50. The pivot's place does not change, so the element grows
  // around it.
  const Vec2 spread = ParentSize() * (anchorMax - anchorMin);
  if (axis == 0)
    sizeDelta.x = size - spread.x;
  else
    sizeDelta.y = size - spread.y;
}

void RectTransform::Stretch() {
  anchorMin = Vec2(0, 0);
  anchorMax = Vec2(1, 1);
  sizeDelta = Vec2(0, 0);
  anchoredPosition = Vec2(0, 0);
}

void RectTransform::Sync() const {
  const Canvas* root = RootCanvasOn(gameObject());
  // The root cases of SyncIn never read the parent rectangle, so an empty one will do.
  SyncIn(root, root ? Rect() : ParentRect());
}

Rect RectTransform::SyncInLayout(const Canvas* rootCanvas, const Rect& parent) const {
  SyncIn(rootCanvas, parent);
  return RectIn(rootCanvas, parent.size());
}

void RectTransform::SyncIn(const Canvas* root, const Rect& parent) const {
  // Const queries have to sync too, and that may change the transform and `anchoredPosition`.
  auto* self = const_cast<RectTransform*>(this);
  Transform& t = self->transform();
  if (root && root->isWorldSpace()) {
    // On the screen where its world point shows, upright and at its scale, whatever the 3D object
    // it hangs under does.
    const Vec3 s = root->screenPoint();
    const float k = root->scaleFactor();
    if (Transform* up = t.parent()) {
      t.SetPosition(Vec3(s.x, s.y, 0));
      t.SetRotation(Quat(1, 0, 0, 0));
      const Vec3 ps = up->lossyScale();
      auto inverse = [](float v) { return std::abs(v) > 1e-6f ? 1.f / v : 1.f; };
      // Dividing by the parent's scale cancels it: under a parent at scale 2, a canvas scale of 1
      // becomes 0.5 locally. An axis scaled to almost zero uses 1 instead, which avoids a division
      // by zero.
      t.SetLocalScale(Vec3(k * inverse(ps.x), k * inverse(ps.y), k * inverse(ps.z)));
    } else {
      t.SetLocalPosition(Vec3(s.x, s.y, 0));
      t.SetLocalRotation(Quat(1, 0, 0, 0));
      t.SetLocalScale(Vec3(k, k, k));
    }
    written_ = t.localPosition();
    synced_ = true;
    return;
  }
  if (const Canvas* c = root) {
    // A root canvas covers the screen: its centre at the screen's centre, scaled to the screen.
    const Vec2 s = c->screenSize();
    const Vec3 centre(s.x / 2, s.y / 2, 0);
    // Under a parent the world position is set, so the parent's own offset cannot push the canvas
    // off the screen's centre.
    if (t.parent())
      t.SetPosition(centre);
    else
      t.SetLocalPosition(centre);
    const float k = c->scaleFactor();
    t.SetLocalScale(Vec3(k, k, k));
    written_ = t.localPosition();
    synced_ = true;
    return;
  }
  const Vec3 lp = t.localPosition();
  // A position other than the one last written means the transform was moved directly, so the
  // difference goes into the field before the position is worked out again: from 10 to 25 adds 15.
  // Before the first sync there is nothing to compare with, and the fields win.
  if (synced_ && lp != written_) self->anchoredPosition += Vec2(lp.x - written_.x, lp.y - written_.y);
  // The pivot picks the point between the anchors. With anchors 0 and 1, pivot 0.5 and a parent
  // running from -200 to 200, it lies at 0, and `anchoredPosition` is added to that. Depth is kept
  // from the transform.
  const Vec2 anchor = glm::mix(anchorMin, anchorMax, pivot);
  const Vec2 p = parent.min() + parent.size() * anchor + anchoredPosition;
  const Vec3 np(p.x, p.y, lp.z);
  t.SetLocalPosition(np);
  written_ = np;
  synced_ = true;
}

Mat4 RectTransform::localToWorld() const {
  // Ancestors first: each position depends on its parent's rectangle.
  std::vector<const RectTransform*> chain;
  for (const RectTransform* r = this; r; r = r->parentRect()) chain.push_back(r);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Sync();
  return transform().localToWorldMatrix();
}

void RectTransform::GetWorldCorners(Vec3 corners[4]) const {
  const Mat4 m = localToWorld();
  const Rect r = rect();
  const Vec2 local[4] = {r.min(), {r.x + r.width, r.y}, r.max(), {r.x, r.y + r.height}};
  for (int i = 0; i < 4; ++i) corners[i] = Vec3(m * Vec4(local[i], 0, 1));
}

Rect RectTransform::screenRect() const {
  Vec3 c[4];
  GetWorldCorners(c);
  Vec2 lo(c[0]), hi(c[0]);
  // Rotation can make any corner the outermost one, so all four are compared.
  for (int i = 1; i < 4; ++i) {
    lo = glm::min(lo, Vec2(c[i]));
    hi = glm::max(hi, Vec2(c[i]));
  }
  return Rect::MinMax(lo, hi);
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const {
  const Mat4 m = localToWorld();
  // The UI lies in the screen's plane: invert the 2D part of the matrix.
  const float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  const float det = a * d - b * c;
  if (std::abs(det) < 1e-12f) return false;
  // Takes off the translation, then applies the inverse 2x2 matrix. At scale 2 and position (100,
  // 50), the screen point (110, 60) leaves (10, 10) and gives the local point (5, 5).
  const Vec2 p = screen - Vec2(m[3][0], m[3][1]);
  local = Vec2((d * p.x - b * p.y) / det, (-c * p.x + a * p.y) / det);
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  Vec2 local;
  // The order matters: `local` is only filled in when the conversion succeeds.
  return ScreenPointToLocalPoint(screen, local) && rect().Contains(local);
}

}  // namespace engine
