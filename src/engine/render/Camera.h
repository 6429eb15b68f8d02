#pragma once
// A camera draws the scene from its transform (looking along +Z, +Y up) into its viewport rectangle
// of the window, or into a RenderTexture. Cameras draw in order of `depth`, lowest first, each after
// LateUpdate of the frame; the UI is drawn over all of them.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Rect.h"

namespace engine {

class RenderTexture;

ARENA_ENUM(CameraClearFlags, SolidColor, DepthOnly, Nothing)

struct ViewRay {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  // Authored fields.
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Vec4 rect{0, 0, 1, 1};  // viewport: x, y, width, height in 0..1 of the target
  float depth = 0;
  int64_t cullingMask = -1;  // layers drawn (bit n = layer n)

  // Draws into this texture instead of the window while set.
  std::shared_ptr<RenderTexture> targetTexture;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // The enabled camera tagged "MainCamera" of the world, or nullptr.
  static Camera* Main(World& world);

  // Size of what it draws into (its render texture or the window), in pixels.
  Vec2 targetSize() const;
  Rect pixelRect() const;
  float aspect() const;
  Mat4 projectionMatrix() const;
  // World to the camera's GL view space (looking along -Z).
  Mat4 worldToCameraMatrix() const;

  // Viewport points: (0, 0) bottom-left and (1, 1) top-right of the camera's rectangle; z is the
  // distance in front of the camera in world units.
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  // Screen points: pixels of the target, origin bottom-left; z as above.
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
  ViewRay ViewportPointToRay(const Vec2& viewport) const;
  ViewRay ScreenPointToRay(const Vec2& screen) const;

  bool DrawsLayer(int layer) const { return layer >= 0 && layer < 64 && ((cullingMask >> layer) & 1) != 0; }
};

}  // namespace engine
