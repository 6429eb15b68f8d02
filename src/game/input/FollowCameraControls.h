#pragma once
// The follow camera under the player's hand: "Mouse X" turns the heading, "Mouse Y" the pitch and
// "Mouse ScrollWheel" the distance (read through the input manager, so touch swipes and pinches work
// as a mouse does). Each movement adds to a velocity that is applied at once and then dies out: at once
// without smoothing, over the next frames with it. Angles and distance may be limited; with
// isSaveCamera they are kept in the preferences store (savePrefsPrefix + "_XRotation", "_YRotation",
// "_ZoomDistance") and read back when it starts. The aim assist turns the camera towards the first
// suitable object in front of it, at a bounded speed.
//
// Its Update replaces the follow camera's, so see-through walls do not run for it; LateUpdate runs the
// aim assist and then the placement.
#include <optional>
#include <string>

#include "engine/physics/PhysicsWorld.h"
#include "game/input/FollowCamera.h"
#include "game/input/IAimAssistAvoidanceListener.h"

namespace game {

class FollowCameraControls : public FollowCamera {
 public:
  bool updateRotation = true;
  bool updateRotationX = false;
  bool updateRotationY = false;
  bool updateZoom = true;

  bool limitXRotation = false;
  float minXRotation = 0;
  float maxXRotation = 0;
  bool smoothRotateX = false;
  float rotateXSmoothing = 10;

  bool limitYRotation = false;
  float minYRotation = 0;
  float maxYRotation = 0;
  bool smoothRotateY = false;
  float rotateYSmoothing = 10;

  float startXRotation = 0;
  float startYRotation = 0;
  float rotationSpeed = 5;
  float rotationSpeedScale = 1;

  bool limitZoomDistance = false;
  float minZoomDistance = 0;
  float maxZoomDistance = 0;
  bool smoothZoom = false;
  float zoomSmoothing = 10;
  float startZoomDistance = 0;
  float zoomSpeed = 5;
  float zoomSpeedScale = 1;

  bool enableAimAssist = false;
  bool enableAimAssistX = true;
  bool enableAimAssistY = true;
  float aimAssistRadius = 0.5f;
  float aimAssistDistance = 10;
  int aimAssistLayerMask = -1;
  float aimAssistXSpeed = 10;
  float aimAssistYSpeed = 10;
  float aimAssistAngleLessThan = 360;  // degrees

  bool isSaveCamera = false;
  std::string savePrefsPrefix = "GAMEPLAY";

  // Not owned; must outlive the camera or be cleared first.
  IAimAssistAvoidanceListener* AimAssistAvoidanceListener() const { return aimAssistAvoidanceListener_; }
  void SetAimAssistAvoidanceListener(IAimAssistAvoidanceListener* listener) {
    aimAssistAvoidanceListener_ = listener;
  }
  // The turn and zoom still to come from the last movements (they die out with smoothing).
  float XRotationVelocity() const { return xRotationVelocity_; }
  float YRotationVelocity() const { return yRotationVelocity_; }
  float ZoomVelocity() const { return zoomVelocity_; }
  void SetXRotationVelocity(float v) { xRotationVelocity_ = v; }
  void SetYRotationVelocity(float v) { yRotationVelocity_ = v; }
  void SetZoomVelocity(float v) { zoomVelocity_ = v; }

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  std::string XRotationKey() const { return savePrefsPrefix + "_XRotation"; }
  std::string YRotationKey() const { return savePrefsPrefix + "_YRotation"; }
  std::string ZoomDistanceKey() const { return savePrefsPrefix + "_ZoomDistance"; }

  // Wraps once into -360..360 (adding or taking 360), then clamps to min..max.
  static float ClampAngleBetweenMinAndMax(float angle, float min, float max);

  float deltaTime() const { return deltaTime_; }
  // The hit the aim assist turned towards in the last frame, if any.
  const std::optional<engine::RaycastHit>& aimAssistHit() const { return aimAssistHit_; }

 private:
  void SaveCamera();
  void UpdateAimAssist();

  IAimAssistAvoidanceListener* aimAssistAvoidanceListener_ = nullptr;
  float xRotationVelocity_ = 0;
  float yRotationVelocity_ = 0;
  float zoomVelocity_ = 0;
  float deltaTime_ = 0;
  std::optional<engine::RaycastHit> aimAssistHit_;
  // What the store holds now, so an unchanged camera costs no write.
  std::optional<float> savedX_, savedY_, savedZoom_;
};

}  // namespace game
