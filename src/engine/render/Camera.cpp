/*
 * Turns a camera's authored fields and its object's transform into matrices, rectangles, points
 * and rays. Nothing is cached: targetSize() feeds pixelRect(), which feeds aspect() and so
 * projectionMatrix(), while worldToCameraMatrix() depends on the transform alone. The point and
 * ray conversions build on these, and the screen versions go through viewport coordinates.
 * Enabling a camera lists it with the world's Renderer, which is where Main() looks for it.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Camera);

void Camera::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, clearFlags);
  ARENA_FIELD(v, backgroundColor);
  ARENA_FIELD(v, orthographic);
  ARENA_FIELD(v, orthographicSize);
  ARENA_FIELD(v, fieldOfView);
  ARENA_FIELD(v, nearClipPlane);
  ARENA_FIELD(v, farClipPlane);
  ARENA_FIELD(v, rect);
  ARENA_FIELD(v, depth);
  ARENA_FIELD(v, cullingMask);
}

void Camera::OnEnable() {
  world().Service<Renderer>().Add(this);
}
void Camera::OnDisable() {
  world().Service<Renderer>().Remove(this);
}

// Takes the first match in the Renderer's list, so with several tagged cameras the order of that
// list decides.
Camera* Camera::Main(World& world) {
  for (Camera* c : world.Service<Renderer>().cameras())
    if (c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

Vec2 Camera::targetSize() const {
  if (targetTexture)
    return {static_cast<float>(targetTexture->width()), static_cast<float>(targetTexture->height())};
  auto& window = world().Service<Window>();
  return {static_cast<float>(window.width()), static_cast<float>(window.height())};
}

Rect Camera::pixelRect() const {
  const Vec2 size = targetSize();
  // Both edges are clamped before the size is taken, so a rect hanging over the target is cut, not
  // shifted: x 0.5 with width 1 on an 800 pixel target gives x 400 and width 400.
  const float x0 = Clamp01(rect.x), y0 = Clamp01(rect.y);
  const float x1 = Clamp01(rect.x + rect.z), y1 = Clamp01(rect.y + rect.w);
  return Rect(x0 * size.x, y0 * size.y, (x1 - x0) * size.x, (y1 - y0) * size.y);
}

float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.f;
}

Mat4 Camera::projectionMatrix() const {
  // The far plane is kept beyond the near one, since equal planes would divide by zero in the
  // projection.
  const float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    const float h = orthographicSize, w = h * aspect();
    return glm::ortho(-w, w, -h, h, n, f);
  }
  return glm::perspective(glm::radians(Clamp(fieldOfView, 1.f, 179.f)), aspect(), n, f);
}

Mat4 Camera::worldToCameraMatrix() const {
  // The camera looks along its +Z; GL's view space looks along -Z, hence the flip.
  const Transform& t = transform();
  // Scale is left out, so a scaled object does not stretch its camera's view.
  const Mat4 camToWorld = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(camToWorld);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec4 view = worldToCameraMatrix() * Vec4(world, 1);
  const Vec4 clip = projectionMatrix() * view;
  // In perspective w is 0 in the camera's own plane. Points behind the camera still yield an x and
  // y, so callers must look at the sign of z.
  const float w = std::abs(clip.w) > 1e-7f ? clip.w : 1e-7f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
  const ViewRay ray = ViewportPointToRay(Vec2(viewport));
  if (orthographic) return ray.origin + ray.direction * viewport.z;
  // z is the distance along the camera's forward, not along the ray.
  const float along = glm::dot(ray.direction, transform().forward());
  // A ray whose dot product with forward is 0.5 must run 20 units to reach a depth of 10.
  return ray.origin + ray.direction * (along > 1e-6f ? viewport.z / along : viewport.z);
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
  const Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  const Rect r = pixelRect();
  return {r.width > 0 ? (s.x - r.x) / r.width : 0.f, r.height > 0 ? (s.y - r.y) / r.height : 0.f, s.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

ViewRay Camera::ViewportPointToRay(const Vec2& viewport) const {
  const Mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  const float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1;
  // In clip space -1 and 1 are GL's near and far depths; dividing by w then gives two world points
  // on the line through this viewport position.
  Vec4 nearP = inv * Vec4(nx, ny, -1, 1), farP = inv * Vec4(nx, ny, 1, 1);
  nearP /= nearP.w;
  farP /= farP.w;
  ViewRay ray;
  ray.direction = glm::normalize(Vec3(farP - nearP));
  // Rays start on the near plane for an orthographic camera, at the camera otherwise.
  ray.origin = orthographic ? Vec3(nearP) - ray.direction * nearClipPlane : transform().position();
  return ray;
}

ViewRay Camera::ScreenPointToRay(const Vec2& screen) const {
  return ViewportPointToRay(Vec2(ScreenToViewportPoint(Vec3(screen, 0))));
}

}  // namespace engine
