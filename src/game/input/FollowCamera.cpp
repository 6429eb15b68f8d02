/*
 * Places a camera by looking from a pitch and heading at a point near the target and backing off
 * by the zoom distance. UpdateCameraPosition works from the target's live pose and stores it, so
 * that the stored pose can stand in when the target is gone. Separately, Update casts a ray for a
 * tagged wall and swaps its materials; the wall, its renderer and its old materials are remembered
 * together and cleared together by RestoreSpringedObject.
 */
#include "game/input/FollowCamera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/BaseRenderer.h"
#include "engine/render/Camera.h"

namespace game {

ARENA_REGISTER_COMPONENT(FollowCamera);

void FollowCamera::ZoomByAspectRatioSetting::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, width);
  ARENA_FIELD(v, height);
  ARENA_FIELD(v, zoomDistance);
}

std::vector<FollowCamera::ZoomByAspectRatioSetting> FollowCamera::DefaultZoomByAspectRatioSettings() {
  return {{16, 9, 0.0001f}, {16, 10, 1.75f}, {3, 2, 3}, {4, 3, 5.5f}, {5, 4, 7}};
}

FollowCamera::FollowCamera() : zoomByAspectRatioSettings(DefaultZoomByAspectRatioSettings()) {}

void FollowCamera::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, targetCamera);
  ARENA_FIELD(v, target);
  ARENA_FIELD(v, targetOffset);
  ARENA_FIELD(v, xRotation);
  ARENA_FIELD(v, yRotation);
  ARENA_FIELD(v, useTargetYRotation);
  ARENA_FIELD(v, zoomDistance);
  ARENA_FIELD(v, zoomByAspectRatio);
  ARENA_FIELD(v, zoomByAspectRatioSettings);
  ARENA_FIELD(v, enableWallHitSpring);
  ARENA_FIELD(v, wallHitLayerMask);
  ARENA_FIELD(v, HideMaterial);
  ARENA_FIELD(v, ZoomMultiplier);
}

void FollowCamera::Awake() {
  // A camera that was already assigned wins over the one on this object.
  if (!targetCamera) targetCamera = GetComponent<engine::Camera>();
}

engine::Transform* FollowCamera::CacheCameraTransform() const {
  engine::Camera* camera = CacheCamera();
  return camera ? &camera->transform() : nullptr;
}

void FollowCamera::Update() {
  if (enableWallHitSpring) UpdateWallHitSpring();
}

void FollowCamera::LateUpdate() {
  UpdateCameraPosition();
}

void FollowCamera::OnDisable() {
  // A wall left see-through by a camera that went away would stay see-through for the rest of the match.
  RestoreSpringedObject();
}

bool FollowCamera::ZoomForAspect(std::vector<ZoomByAspectRatioSetting>& settings, float aspect, float& zoom) {
  // Sorted once; the check keeps later frames free of the sort's scratch buffer.
  if (!std::is_sorted(settings.begin(), settings.end())) std::stable_sort(settings.begin(), settings.end());
  // The tolerance scales with the aspect. At 1920x1080 the aspect is 1.778 and the tolerance
  // 0.044, so 16:9 matches and 16:10 (1.6) does not. An aspect of 1.55 accepts about 1.511 to
  // 1.589, which misses both 3:2 and 16:10, and `zoom` is left untouched.
  const float tolerance = 0.025f * aspect;
  for (const ZoomByAspectRatioSetting& s : settings) {
    if (s.height == 0) continue;
    const float a = s.Aspect();
    if (aspect - tolerance < a && a < aspect + tolerance) {
      zoom = s.zoomDistance;
      return true;
    }
  }
  return false;
}

void FollowCamera::UpdateCameraPosition() {
  engine::Camera* camera = CacheCamera();
  if (!camera) return;
  engine::Transform& cameraTransform = camera->transform();

  engine::GameObject* followed = target.Get();
  targetIsNull_ = followed == nullptr;
  // With no target the stored position, up vector and heading are reused. They are saved before
  // the offset is added; saving the offset point instead would add the offset again each frame and
  // make the camera drift.
  engine::Vec3 p = followed ? followed->transform().position() : prevTargetPosition_;
  prevTargetPosition_ = p;
  const engine::Vec3 up = followed ? followed->transform().up() : prevTargetUp_;
  prevTargetUp_ = up;
  targetUp_ = up;

  // The offset follows the camera's own axes as they stood before this frame's move.
  p += cameraTransform.right() * targetOffset.x + up * targetOffset.y +
       cameraTransform.forward() * targetOffset.z;
  targetPosition_ = p;

  const float heading = followed ? followed->transform().eulerAngles().y : prevTargetYRotation_;
  targetYRotation_ = heading;
  prevTargetYRotation_ = heading;

  if (zoomByAspectRatio) {
    windowAspect_ = camera->aspect();
    float zoom = zoomDistance;
    // A match overwrites zoomDistance itself, so while the table is in use a distance set
    // elsewhere lasts only until the next placement. Without a match the current distance stays.
    if (ZoomForAspect(zoomByAspectRatioSettings, windowAspect_, zoom)) zoomDistance = zoom;
  }
  // A camera at its own look-at point has no direction to look in.
  if (zoomDistance == 0) zoomDistance = MIN_ZOOM_DISTANCE;
  // Moving an orthographic camera back does not make things look smaller, so the distance also
  // serves as its view size.
  if (camera->orthographic) camera->orthographicSize = zoomDistance;

  wantedYRotation_ = useTargetYRotation ? heading : yRotation;
  const engine::Quat rotation = engine::Euler(xRotation, wantedYRotation_, 0);
  targetRotation_ = rotation;
  wantedRotation_ = rotation;
  // Backs away from the look-at point along the view direction. With pitch and heading 0, a point
  // at the origin and a distance of 10, the camera lands at (0, 0, -10) and looks along +Z.
  wantedPosition_ = p - rotation * engine::Vec3(0, 0, 1) * zoomDistance;
  cameraTransform.SetPosition(wantedPosition_);
  cameraTransform.SetRotation(rotation);
}

void FollowCamera::UpdateWallHitSpring() {
  auto& physics = world().Service<engine::PhysicsWorld>();
  engine::RaycastHit hit;
  engine::GameObject* wall = nullptr;
  // Trigger volumes (bushes, pickups) hide nothing, so the ray passes through them to the wall behind.
  if (physics.Raycast(transform().position(), transform().forward(), hit, WALL_HIT_DISTANCE, wallHitLayerMask,
                      engine::QueryTriggers::Ignore))
    if (engine::GameObject* o = hit.gameObject(); o && o->CompareTag(WALL_TAG)) wall = o;
  if (!wall) {
    RestoreSpringedObject();
    return;
  }
  // The early return matters: going on with the same wall would restore and swap its materials
  // again every frame.
  if (lastSpringedObject_.Get() == wall) return;
  RestoreSpringedObject();
  auto* renderer = wall->GetComponent<engine::BaseRenderer>();
  if (!renderer) return;  // nothing to fade on a wall that draws nothing
  lastSpringedObject_ = wall;
  springedRenderer_ = renderer;
  // The wall's own materials must be copied before the swap, as this copy is what
  // RestoreSpringedObject gives back.
  prevMaterial_ = renderer->materials();
  renderer->SetMaterials({HideMaterial});
}

void FollowCamera::RestoreSpringedObject() {
  // If the renderer is already gone there is nothing to give back, but the record is still
  // cleared. Calling this with no wall swapped is harmless.
  if (engine::BaseRenderer* renderer = springedRenderer_.Get()) renderer->SetMaterials(prevMaterial_);
  lastSpringedObject_.Reset();
  springedRenderer_.Reset();
  prevMaterial_.clear();
}

}  // namespace game
