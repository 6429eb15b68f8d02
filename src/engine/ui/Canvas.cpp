/*
 * Places a canvas on screen and works out its scale. Screen canvases derive the scale from the
 * window size and referenceResolution. World-space ones need Place first: it projects worldPoint
 * through a camera and stores the screen point, scale and visibility that scaleFactor and others
 * then read. Enabled canvases are registered with UISystem.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Canvas);

void Canvas::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, sortingOrder);
  ARENA_FIELD(v, referenceResolution);
  ARENA_FIELD(v, matchWidthOrHeight);
  ARENA_FIELD(v, renderMode);
  ARENA_FIELD(v, worldOffset);
  ARENA_FIELD(v, worldCamera);
  ARENA_FIELD(v, scaleWithDistance);
  ARENA_FIELD(v, referenceDistance);
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  world().Service<UISystem>().Add(this);
  // Any UI on screen can be pointed at, by the window or by scripted input.
  world().Service<EventSystem>();
}
void Canvas::OnDisable() {
  world().Service<UISystem>().Remove(this);
}

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (p->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

// Overwrites the result on the way up, so the topmost canvas wins; null when neither the object
// nor its ancestors have one.
Canvas* Canvas::RootOf(const GameObject& object) {
  Canvas* found = nullptr;
  for (const GameObject* o = &object; o;
       o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
    if (auto* c = o->GetComponent<Canvas>()) found = c;
  return found;
}

Vec2 Canvas::screenSize() const {
  const auto& w = world().Service<Window>();
  return {static_cast<float>(w.width()), static_cast<float>(w.height())};
}

float Canvas::scaleFactor() const {
  if (isWorldSpace()) return placedScale_;
  // Without a positive size on both sides the logarithms below would have no usable value.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.f;
  const Vec2 s = screenSize();
  if (s.x <= 0 || s.y <= 0) return 1.f;
  // Blending logarithms treats doubling and halving as equal opposites: twice the width and half
  // the height give 1 and -1, which at a match of 0.5 cancel to scale 1, where averaging the
  // ratios would give 1.25.
  const float logW = std::log2(s.x / referenceResolution.x);
  const float logH = std::log2(s.y / referenceResolution.y);
  return std::pow(2.f, Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
}

CanvasView CanvasView::Of(const Camera& camera) {
  CanvasView v;
  v.viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  const Rect r = camera.pixelRect();
  v.viewport = Vec4(r.x, r.y, r.width, r.height);
  v.nearPlane = camera.nearClipPlane;
  v.orthographic = camera.orthographic;
  return v;
}

Vec3 Canvas::worldPoint() const {
  const Transform* parent = transform().parent();
  // Only the parent's position counts; its rotation and scale do not turn or stretch the offset.
  return parent ? parent->position() + worldOffset : worldOffset;
}

Camera* Canvas::viewCamera() const {
  Camera* c = worldCamera ? worldCamera.Get() : Camera::Main(world());
  // A picture in a texture is not where the UI is drawn.
  return c && c->isActiveAndEnabled() && !c->targetTexture ? c : nullptr;
}

bool Canvas::Place() {
  if (!isWorldSpace()) return true;
  Camera* camera = viewCamera();
  if (!camera) {
    visible_ = false;
    return false;
  }
  return Place(CanvasView::Of(*camera));
}

bool Canvas::Place(const CanvasView& view) {
  if (!isWorldSpace()) return true;
  const Vec4 clip = view.viewProjection * Vec4(worldPoint(), 1);
  // For a perspective view clip.w is the distance in front of the camera; orthographic views keep it 1.
  const float depth = view.orthographic ? (clip.z + 1) * 0.5f : clip.w;
  // Hidden until proven otherwise, so the early returns below leave it hidden with the previous
  // screen point and scale.
  visible_ = false;
  // Must precede the division by clip.w, which is negative behind the camera and would mirror the
  // point onto the screen.
  if (!view.orthographic && depth < view.nearPlane) return false;
  if (view.orthographic && (clip.z < -1 || clip.z > 1)) return false;
  const float w = view.orthographic ? 1.f : clip.w;
  const Vec2 ndc(clip.x / w, clip.y / w);
  // Maps -1..1 to the viewport: 0 with x 100 and width 800 lands at 500.
  const Vec2 screen(view.viewport.x + (ndc.x * 0.5f + 0.5f) * view.viewport.z,
                    view.viewport.y + (ndc.y * 0.5f + 0.5f) * view.viewport.w);
  screenPoint_ = Vec3(screen, depth);
  placedScale_ = 1;
  if (scaleWithDistance && !view.orthographic && depth > 0)
    placedScale_ = Clamp(referenceDistance / depth, 0.05f, 20.f);
  // Shown while any of its rectangle lies inside the viewport.
  const auto* rt = GetComponent<RectTransform>();
  const Vec2 size = (rt ? rt->sizeDelta : Vec2(0)) * placedScale_;
  const Vec2 pivot = rt ? rt->pivot : Vec2(0.5f);
  // Size 200 with pivot 0.5 at x 50 spans -50 to 150, so it still shows in a viewport starting at
  // 0.
  const Vec2 lo = screen - size * pivot, hi = lo + size;
  visible_ = hi.x >= view.viewport.x && lo.x <= view.viewport.x + view.viewport.z &&
             hi.y >= view.viewport.y && lo.y <= view.viewport.y + view.viewport.w;
  return visible_;
}

}  // namespace engine
