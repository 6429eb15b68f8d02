#pragma once
// NetworkTransform: streams its object's position and rotation from the view's owner at the send rate
// and moves the other members' copies smoothly towards the newest pose received. A copy further than
// teleportDistance from the received pose jumps to it (a respawn, a teleport).
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/network/NetworkView.h"

namespace engine {

class NetworkTransform : public Component, public NetworkObserved {
 public:
  bool syncPosition = true;
  bool syncRotation = true;
  // How fast a copy closes the gap: the share of the remaining distance covered per second is
  // 1 - e^(-lerpRate).
  float positionLerpRate = 15;
  float rotationLerpRate = 15;
  float teleportDistance = 5;

  void VisitFields(FieldVisitor& v) override;
  void Update() override;
  void OnWriteStream(NetArray& out) override;
  void OnReadStream(const NetArray& in) override;

  bool HasTarget() const { return hasTarget_; }
  Vec3 TargetPosition() const { return targetPosition_; }
  Quat TargetRotation() const { return targetRotation_; }

 private:
  bool hasTarget_ = false;
  Vec3 targetPosition_{0, 0, 0};
  Quat targetRotation_{1, 0, 0, 0};
};

}  // namespace engine
