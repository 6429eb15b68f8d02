#pragma once
// The root of a tree of UI elements drawn over the cameras. Its children are ordinary widgets (texts
// with colour tags, images, bars...); a Canvas inside another canvas's tree is an ordinary element of it.
//
// Screen space (the default): the canvas's rectangle is the whole screen divided by its scale; with a
// reference resolution the canvas scales with the screen (blending between matching the width and the
// height), otherwise one canvas unit is one pixel.
//
// World space: the canvas is pinned to a point of the 3D world (its parent object's position plus
// `worldOffset`, in world axes so a label stays above a head however the body turns; a canvas
// without a parent pins `worldOffset` itself) and drawn, facing the camera, where that point appears on
// the screen of `worldCamera` (the main camera when unset): its own RectTransform's size and pivot,
// centred by the pivot on the point. With `scaleWithDistance` it shrinks as the point moves away
// (`referenceDistance` world units away it has its authored size). It is hidden, and takes no pointer
// hits, while the point is behind the camera (nearer than its near plane) or the canvas lies wholly
// outside the camera's viewport, and when there is no camera or the camera draws into a texture.
// Over-head names, health bars and chat bubbles are world-space canvases under their characters.
//
// Order of drawing: world-space canvases first (they belong to the 3D view), by `sortingOrder`, then
// the farther before the nearer; then screen-space canvases by `sortingOrder` (then of creation).
// Each tree is drawn depth first in sibling order.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {

class Camera;

ARENA_ENUM(RenderMode, ScreenSpaceOverlay, WorldSpace)

// Where a camera shows the world this frame, for placing world-space canvases.
struct CanvasView {
  Mat4 viewProjection{1};
  Vec4 viewport{0, 0, 0, 0};  // pixels: x, y, width, height
  float nearPlane = 0.3f;
  bool orthographic = false;
  static CanvasView Of(const Camera& camera);
};

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  Vec2 referenceResolution{0, 0};   // 0: no scaling
  float matchWidthOrHeight = 0.5f;  // 0 matches the width, 1 the height
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // World space only.
  Vec3 worldOffset{0, 0, 0};
  Ref<Camera> worldCamera;
  bool scaleWithDistance = false;
  float referenceDistance = 10;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // True when no ancestor carries a Canvas.
  bool isRootCanvas() const;
  bool isWorldSpace() const { return renderMode == RenderMode::WorldSpace && isRootCanvas(); }
  // The root canvas an object's element belongs to (nullptr when none).
  static Canvas* RootOf(const GameObject& object);
  // Screen pixels per canvas unit (for a world-space canvas, as placed last).
  float scaleFactor() const;
  // The screen in pixels.
  Vec2 screenSize() const;

  // World space: the point it is pinned to, and the camera it is shown by (nullptr when none).
  Vec3 worldPoint() const;
  Camera* viewCamera() const;
  // Places a world-space canvas for the view (the UI does this before each layout, hit test and
  // drawing); returns whether it shows. Screen-space canvases always show.
  bool Place(const CanvasView& view);
  bool Place();
  // As placed last: whether it shows, and the pinned point on the screen (pixels from the bottom-left;
  // z is the distance in front of the camera).
  bool visibleInView() const { return !isWorldSpace() || visible_; }
  Vec3 screenPoint() const { return screenPoint_; }

 private:
  bool visible_ = false;
  Vec3 screenPoint_{0, 0, 0};
  float placedScale_ = 1;
};

}  // namespace engine
