#pragma once
// The rectangle of a UI element inside its parent's rectangle. Anchors (0..1 of the parent, min and
// max) place the element's reference points; `sizeDelta` is the size beyond the anchors' spread and
// `anchoredPosition` the pivot's offset from the anchors' point. Units are canvas units (screen pixels
// divided by the canvas's scale); a root canvas's world space is the screen in pixels, origin at the
// bottom-left. Scale and rotation (about the screen axis) come from the object's transform, sibling
// order from its place among its siblings (later ones are drawn over earlier ones).
//
// The transform's local position always follows these fields; code that moves the transform directly
// (SetPosition / SetLocalPosition) moves the anchored position by as much, so both views agree.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Rect.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 anchoredPosition{0, 0};

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;

  // The element's rectangle in its own local space (the pivot at the origin).
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  // Sets the size along the anchors (keeping them): width for axis 0, height for axis 1.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Anchors and pivot at one point (0..1 of the parent), keeping nothing else.
  void SetAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Fills the parent: anchors 0..1, no size difference, at the anchors' centre.
  void Stretch();

  // Corners in world (screen) space: bottom-left, bottom-right, top-right, top-left.
  void GetWorldCorners(Vec3 corners[4]) const;
  // The axis-aligned screen rectangle around the corners.
  Rect screenRect() const;
  // The local point under a screen point; false when the element is flattened to nothing.
  bool ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const;
  bool ContainsScreenPoint(Vec2 screen) const;

  // Brings the transform in line with the fields (and the fields with a transform moved directly).
  void Sync() const;
  // Sync for the UI system's layout pass, which walks each tree from its root canvas down and so
  // already knows what Sync would look up: the root canvas when this element is its object
  // (`rootCanvas`, else nullptr) and the parent's rectangle (the screen's, from the origin, when the
  // parent has no RectTransform). Answers this element's rectangle, for its children.
  Rect SyncInLayout(const Canvas* rootCanvas, const Rect& parent) const;
  Mat4 localToWorld() const;

  // The RectTransform of the parent object, or nullptr.
  RectTransform* parentRect() const;

 private:
  Vec2 ParentSize() const;
  Rect ParentRect() const;
  Rect RectIn(const Canvas* rootCanvas, Vec2 parentSize) const;
  void SyncIn(const Canvas* rootCanvas, const Rect& parent) const;

  mutable bool synced_ = false;
  mutable Vec3 written_{0, 0, 0};
};

}  // namespace engine
