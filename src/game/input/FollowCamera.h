#pragma once
// Keeps the game camera behind and above its target (the local character) at a pitch, a heading and a
// distance. The pose is recomputed in LateUpdate, after every Update has moved the target, so the
// camera never lags a frame behind. Optional: the distance picked from a table of screen shapes, and
// a "Wall"-tagged object straight in front of the camera swapped to a see-through material while it
// blocks the view (one wall at a time, given back its own materials once the view is clear).
//
// The character binds itself when its local player starts: it sets `target`, remembers `zoomDistance`
// and eases `zoomDistance` towards that default times `ZoomMultiplier`. A missing target is not an
// error: the camera holds still at the last known place and resumes when a new target is set.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace engine {
class Camera;
class GameObject;
class Transform;
class BaseRenderer;
}  // namespace engine

namespace game {

class FollowCamera : public engine::Component {
 public:
  struct ZoomByAspectRatioSetting {
    int width = 16;
    int height = 9;
    float zoomDistance = 0;
    float Aspect() const { return static_cast<float>(width) / static_cast<float>(height); }
    bool operator<(const ZoomByAspectRatioSetting& other) const { return Aspect() < other.Aspect(); }
    void VisitFields(engine::FieldVisitor& v);
  };
  // The table used when none is authored: wide phones sit closest, squarer tablets farther away.
  static std::vector<ZoomByAspectRatioSetting> DefaultZoomByAspectRatioSettings();
  static constexpr float WALL_HIT_DISTANCE = 100;
  static constexpr float MIN_ZOOM_DISTANCE = 0.0001f;
  static constexpr const char* WALL_TAG = "Wall";

  FollowCamera();

  engine::Ref<engine::Camera> targetCamera;  // empty: the camera on this object
  engine::Ref<engine::GameObject> target;
  engine::Vec3 targetOffset{0, 0, 0};
  float xRotation = 0;  // pitch, degrees
  float yRotation = 0;  // heading, degrees
  bool useTargetYRotation = false;
  float zoomDistance = 10;
  bool zoomByAspectRatio = false;
  std::vector<ZoomByAspectRatioSetting> zoomByAspectRatioSettings;
  bool enableWallHitSpring = false;
  int wallHitLayerMask = -1;
  engine::Material HideMaterial;
  float ZoomMultiplier = 1;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

  engine::Camera* CacheCamera() const { return targetCamera.Get(); }
  engine::Transform* CacheCameraTransform() const;
  // The wall that is see-through now, if any.
  engine::GameObject* LastSpringedObject() const { return lastSpringedObject_.Get(); }

  bool targetIsNull() const { return targetIsNull_; }
  engine::Vec3 targetPosition() const { return targetPosition_; }
  engine::Vec3 targetUp() const { return targetUp_; }
  engine::Quat targetRotation() const { return targetRotation_; }
  float targetYRotation() const { return targetYRotation_; }
  engine::Vec3 wantedPosition() const { return wantedPosition_; }
  float wantedYRotation() const { return wantedYRotation_; }
  engine::Quat wantedRotation() const { return wantedRotation_; }
  float windowAspect() const { return windowAspect_; }

  // The target's position as last seen (the camera's look-at point before the offset).
  engine::Vec3 prevTargetPosition() const { return prevTargetPosition_; }

  // Picks the distance of the first setting (by aspect, ascending) within 2.5 % of `aspect`; false
  // when none is that close. Sorts `settings` in place.
  static bool ZoomForAspect(std::vector<ZoomByAspectRatioSetting>& settings, float aspect, float& zoom);

 protected:
  // The camera placement, run after every Update of the frame.
  void UpdateCameraPosition();
  // The see-through wall swap.
  void UpdateWallHitSpring();

 private:
  void RestoreSpringedObject();

  engine::Ref<engine::GameObject> lastSpringedObject_;
  engine::Ref<engine::BaseRenderer> springedRenderer_;
  std::vector<engine::Material> prevMaterial_;
  bool targetIsNull_ = true;
  engine::Vec3 targetPosition_{0, 0, 0};
  engine::Vec3 targetUp_{0, 1, 0};
  engine::Quat targetRotation_{1, 0, 0, 0};
  float targetYRotation_ = 0;
  engine::Vec3 wantedPosition_{0, 0, 0};
  float wantedYRotation_ = 0;
  engine::Quat wantedRotation_{1, 0, 0, 0};
  float windowAspect_ = 1;
  engine::Vec3 prevTargetPosition_{0, 0, 0};
  engine::Vec3 prevTargetUp_{0, 1, 0};
  float prevTargetYRotation_ = 0;
};

}  // namespace game
