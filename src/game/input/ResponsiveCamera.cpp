/*
 * Fits a camera's viewport to an authored aspect ratio. LateUpdate finds the camera, checks that
 * all sizes are positive and hands them to ViewportFor, which does the arithmetic without touching
 * any state.
 */
#include "game/input/ResponsiveCamera.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"

namespace game {

ARENA_REGISTER_COMPONENT(ResponsiveCamera);

void ResponsiveCamera::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, targetWidth);
  ARENA_FIELD(v, targetHeight);
}

engine::Camera* ResponsiveCamera::TempCamera() {
  // An empty reference is looked up again on each call, so a camera added later is still found.
  if (!tempCamera_) tempCamera_ = GetComponent<engine::Camera>();
  return tempCamera_.Get();
}

// Needs positive sizes, which LateUpdate checks. For a 1600 x 900 target in a 1024 x 768 window, s
// is 0.75 and the result (0, 0.125, 1, 0.75). For a 4:3 target in a 1600 x 600 window, s is 2 and
// the result (0.25, 0, 0.5, 1).
engine::Vec4 ResponsiveCamera::ViewportFor(float screenWidth, float screenHeight, float targetWidth,
                                           float targetHeight) {
  const float target = targetWidth / targetHeight;
  const float window = screenWidth / screenHeight;
  const float s = window / target;
  if (s < 1) return {0, (1 - s) / 2, 1, s};
  const float w = 1 / s;
  return {(1 - w) / 2, 0, w, 1};
}

void ResponsiveCamera::LateUpdate() {
  engine::Camera* camera = TempCamera();
  if (!camera) return;
  auto& window = world().Service<engine::Window>();
  // Without an authored shape (or a window) there is no ratio to keep; the camera keeps its viewport.
  if (targetWidth <= 0 || targetHeight <= 0 || window.width() <= 0 || window.height() <= 0) return;
  camera->rect = ViewportFor(static_cast<float>(window.width()), static_cast<float>(window.height()),
                             targetWidth, targetHeight);
}

}  // namespace game
