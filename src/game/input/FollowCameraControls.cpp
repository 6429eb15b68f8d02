/*
 * Turns input axes into pitch, heading and zoom velocities, adds those to the values the base
 * class places the camera from, then lets the velocities decay. Start sets the values, optionally
 * from the preferences store; Update changes them, and LateUpdate lets the aim assist adjust the
 * angles before the placement reads them. The frame time stored by Update is used again by the aim
 * assist, so Update has to run first in a frame.
 */
#include "game/input/FollowCameraControls.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Camera.h"
#include "game/input/InputManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(FollowCameraControls);

void FollowCameraControls::VisitFields(engine::FieldVisitor& v) {
  FollowCamera::VisitFields(v);
  ARENA_FIELD(v, updateRotation);
  ARENA_FIELD(v, updateRotationX);
  ARENA_FIELD(v, updateRotationY);
  ARENA_FIELD(v, updateZoom);
  ARENA_FIELD(v, limitXRotation);
  ARENA_FIELD(v, minXRotation);
  ARENA_FIELD(v, maxXRotation);
  ARENA_FIELD(v, smoothRotateX);
  ARENA_FIELD(v, rotateXSmoothing);
  ARENA_FIELD(v, limitYRotation);
  ARENA_FIELD(v, minYRotation);
  ARENA_FIELD(v, maxYRotation);
  ARENA_FIELD(v, smoothRotateY);
  ARENA_FIELD(v, rotateYSmoothing);
  ARENA_FIELD(v, startXRotation);
  ARENA_FIELD(v, startYRotation);
  ARENA_FIELD(v, rotationSpeed);
  ARENA_FIELD(v, rotationSpeedScale);
  ARENA_FIELD(v, limitZoomDistance);
  ARENA_FIELD(v, minZoomDistance);
  ARENA_FIELD(v, maxZoomDistance);
  ARENA_FIELD(v, smoothZoom);
  ARENA_FIELD(v, zoomSmoothing);
  ARENA_FIELD(v, startZoomDistance);
  ARENA_FIELD(v, zoomSpeed);
  ARENA_FIELD(v, zoomSpeedScale);
  ARENA_FIELD(v, enableAimAssist);
  ARENA_FIELD(v, enableAimAssistX);
  ARENA_FIELD(v, enableAimAssistY);
  ARENA_FIELD(v, aimAssistRadius);
  ARENA_FIELD(v, aimAssistDistance);
  ARENA_FIELD(v, aimAssistLayerMask);
  ARENA_FIELD(v, aimAssistXSpeed);
  ARENA_FIELD(v, aimAssistYSpeed);
  ARENA_FIELD(v, aimAssistAngleLessThan);
  ARENA_FIELD(v, isSaveCamera);
  ARENA_FIELD(v, savePrefsPrefix);
}

// Only one turn is added or taken. With limits of -360 and 360, an angle of 365 becomes 5, while
// 730 becomes 370 and is then clamped to 360.
float FollowCameraControls::ClampAngleBetweenMinAndMax(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return engine::Clamp(angle, min, max);
}

void FollowCameraControls::Start() {
  xRotation = startXRotation;
  yRotation = startYRotation;
  zoomDistance = startZoomDistance;
  if (!isSaveCamera) return;
  auto& prefs = world().Service<engine::Preferences>();
  // A value that is not a number (a damaged store) would lose the camera for good: keep the start value.
  auto read = [&](const std::string& key, float& value) {
    // The start value is passed as the default, so a missing key leaves it in force.
    const float stored = prefs.GetFloat(key, value);
    if (std::isfinite(stored))
      value = stored;
    else
      engine::Log::Warning("[FollowCameraControls] stored {} is not a number; using {}", key, value);
  };
  read(XRotationKey(), xRotation);
  read(YRotationKey(), yRotation);
  read(ZoomDistanceKey(), zoomDistance);
  // Remembering what was just read keeps the first SaveCamera from writing the same values back.
  savedX_ = xRotation;
  savedY_ = yRotation;
  savedZoom_ = zoomDistance;
}

void FollowCameraControls::SaveCamera() {
  // Writing the same three values every frame would commit to disk sixty times a second for nothing.
  if (savedX_ == xRotation && savedY_ == yRotation && savedZoom_ == zoomDistance) return;
  auto& prefs = world().Service<engine::Preferences>();
  prefs.SetFloat(XRotationKey(), xRotation);
  prefs.SetFloat(YRotationKey(), yRotation);
  prefs.SetFloat(ZoomDistanceKey(), zoomDistance);
  prefs.Save();
  savedX_ = xRotation;
  savedY_ = yRotation;
  savedZoom_ = zoomDistance;
}

void FollowCameraControls::Update() {
  deltaTime_ = static_cast<float>(world().time().deltaTime());
  // Saving comes before this frame's input, so it stores the values the previous frame ended with,
  // including any aim assist turn.
  if (isSaveCamera) SaveCamera();

  if (updateRotation || updateRotationX)
    xRotationVelocity_ += InputManager::GetAxis("Mouse Y", false) * rotationSpeed * rotationSpeedScale;
  // The velocity is subtracted, so a positive "Mouse Y" lowers the pitch angle. It is applied even
  // when rotation input is switched off, which lets a turn under way, or one set through
  // SetXRotationVelocity, play out.
  xRotation = limitXRotation
                  ? ClampAngleBetweenMinAndMax(xRotation - xRotationVelocity_, minXRotation, maxXRotation)
                  : ClampAngleBetweenMinAndMax(xRotation - xRotationVelocity_, -360, 360);

  if (updateRotation || updateRotationY)
    yRotationVelocity_ += InputManager::GetAxis("Mouse X", false) * rotationSpeed * rotationSpeedScale;
  yRotation = limitYRotation
                  ? ClampAngleBetweenMinAndMax(yRotation + yRotationVelocity_, minYRotation, maxYRotation)
                  : ClampAngleBetweenMinAndMax(yRotation + yRotationVelocity_, -360, 360);

  if (updateZoom)
    zoomVelocity_ += InputManager::GetAxis("Mouse ScrollWheel", false) * zoomSpeed * zoomSpeedScale;
  zoomDistance += zoomVelocity_;
  // The limit is applied to the distance and not to the velocity, so leftover zoom velocity may
  // keep pushing against the limit until it decays.
  if (limitZoomDistance) zoomDistance = engine::Clamp(zoomDistance, minZoomDistance, maxZoomDistance);

  // Decay follows the move, so a movement takes full effect in its own frame. With smoothing 10
  // and a frame of 0.02 s the factor is 0.2, and a velocity of 5 drops to 4 for the next frame;
  // without smoothing it drops to 0.
  xRotationVelocity_ =
      smoothRotateX ? engine::LerpAngle(xRotationVelocity_, 0, engine::Clamp01(deltaTime_ * rotateXSmoothing))
                    : 0;
  yRotationVelocity_ =
      smoothRotateY ? engine::LerpAngle(yRotationVelocity_, 0, engine::Clamp01(deltaTime_ * rotateYSmoothing))
                    : 0;
  zoomVelocity_ = smoothZoom ? engine::Lerp(zoomVelocity_, 0.f, deltaTime_ * zoomSmoothing) : 0;
}

void FollowCameraControls::LateUpdate() {
  // The aim assist changes only the angles, so it must precede the placement for its turn to show
  // in this frame.
  if (enableAimAssist) UpdateAimAssist();
  UpdateCameraPosition();
}

void FollowCameraControls::UpdateAimAssist() {
  engine::Camera* camera = CacheCamera();
  if (!camera) return;
  const engine::Transform& cameraTransform = camera->transform();
  // The camera has not been placed yet this frame, so the cast starts from the pose it was last
  // given.
  const engine::Vec3 origin = cameraTransform.position();
  const engine::Vec3 forward = cameraTransform.forward();
  const engine::Vec3 targetPoint = target ? target->transform().position() : prevTargetPosition();
  const auto hits = world().Service<engine::PhysicsWorld>().SphereCastAll(
      origin, aimAssistRadius, forward, aimAssistDistance, aimAssistLayerMask);
  aimAssistHit_.reset();
  for (const engine::RaycastHit& hit : hits) {
    if (aimAssistAvoidanceListener_ && aimAssistAvoidanceListener_->AvoidAimAssist(hit)) continue;
    // The angle is measured at the target, between the camera's forward direction and the line
    // from the target to the hit point. Two directions are never more than 180 degrees apart, so
    // the default limit of 360 rejects nothing.
    if (engine::Angle(forward, hit.point - targetPoint) > aimAssistAngleLessThan) continue;
    aimAssistHit_ = hit;
    // Aims at the middle of the collider's bounds and not at the touched point, which shifts as
    // the sphere sweeps over the surface.
    const engine::Vec3 centre = hit.collider ? hit.collider->bounds().center : hit.point;
    const engine::Vec3 look = engine::EulerAngles(engine::LookRotation(centre - origin));
    // The step is capped by speed times frame time: at a speed of 10 and a frame of 0.02 s the
    // pitch turns by at most 0.2 degrees.
    if (enableAimAssistX)
      xRotation = engine::MoveTowardsAngle(xRotation, look.x, aimAssistXSpeed * deltaTime_);
    if (enableAimAssistY)
      yRotation = engine::MoveTowardsAngle(yRotation, look.y, aimAssistYSpeed * deltaTime_);
    // Only the first hit that passes both tests, in the order the cast returned them, steers the
    // camera; going on would add further turns in the same frame.
    break;
  }
}

}  // namespace game
