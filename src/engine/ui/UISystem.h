#pragma once
// The UI's per-runtime system, reached as world.Service<engine::UISystem>(). It keeps the canvases,
// places the world-space ones where their cameras show their points, lays out the trees (layout groups,
// then every rectangle) before the frame's pointer events and again before drawing, and paints them
// over the cameras after every frame's rendering (after LateUpdate, so labels follow the camera's
// final pose). Headless it
// lays out and answers hit tests exactly the same; it only does not paint.
#include <functional>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Camera;
class Painter2D;

class UISystem : public WorldSystem {
 public:
  int Order() const override { return 200; }  // after the renderer's cameras
  void Render(World& world) override;

  void Add(Canvas* c);
  void Remove(Canvas* c);
  // Root canvases that show, in drawing order.
  std::vector<Canvas*> SortedCanvases() const;

  void Layout();
  // Every raycast target under the screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vec2 screen);
  // Paints the canvases (the renderer's overlay calls this; tests may pass their own painter).
  void Paint(Painter2D& painter);

 private:
  void PlaceWorldCanvases();

  std::vector<Canvas*> canvases_;
  std::vector<std::pair<Camera*, CanvasView>> views_;
};

}  // namespace engine
