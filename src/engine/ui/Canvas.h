#pragma once
// The root of a tree of UI elements drawn over the cameras, in screen space. Its rectangle is the
// whole screen divided by its scale: with a reference resolution the canvas scales with the screen
// (blending between matching the width and the height), otherwise one canvas unit is one pixel.
// Canvases are drawn in order of `sortingOrder` (then of creation), each tree depth first in sibling
// order; a Canvas inside another canvas's tree is an ordinary element of it.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  Vec2 referenceResolution{0, 0};   // 0: no scaling
  float matchWidthOrHeight = 0.5f;  // 0 matches the width, 1 the height

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // True when no ancestor carries a Canvas.
  bool isRootCanvas() const;
  // The root canvas an object's element belongs to (nullptr when none).
  static Canvas* RootOf(const GameObject& object);
  // Screen pixels per canvas unit.
  float scaleFactor() const;
  // The screen in pixels.
  Vec2 screenSize() const;
};

}  // namespace engine
