/*
 * Streams an object's pose as a position and a rotation, and eases receiving copies towards the
 * newest accepted pose. OnReadStream only stores the target, apart from the first pose, and Update
 * does the moving, except where IsMine holds. Until a valid pose sets hasTarget_, Update leaves
 * the transform alone.
 */
#include "engine/network/NetworkTransform.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

void NetworkTransform::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, syncPosition);
  ARENA_FIELD(v, syncRotation);
  ARENA_FIELD(v, positionLerpRate);
  ARENA_FIELD(v, rotationLerpRate);
  ARENA_FIELD(v, teleportDistance);
}

void NetworkTransform::OnWriteStream(NetArray& out) {
  const Vec3 p = transform().position();
  const Quat q = transform().rotation();
  // Always both, so a reader never has to guess which one it got.
  out.emplace_back(roomnet::Vec3{p.x, p.y, p.z});
  out.emplace_back(NetArray{NetValue(q.x), NetValue(q.y), NetValue(q.z), NetValue(q.w)});
}

void NetworkTransform::OnReadStream(const NetArray& in) {
  if (in.size() != 2) return;
  const roomnet::Vec3* p = in[0].GetVec3();
  const NetArray* q = in[1].GetArray();
  if (!p || !q || q->size() != 4) return;
  const float* x = (*q)[0].GetFloat();
  const float* y = (*q)[1].GetFloat();
  const float* z = (*q)[2].GetFloat();
  const float* w = (*q)[3].GetFloat();
  if (!x || !y || !z || !w) return;
  // The stream carries x, y, z, w, while this constructor takes w first.
  Quat rotation(*w, *x, *y, *z);
  const float length = glm::length(rotation);
  // The negated test refuses a NaN length as well as one near zero, before the division below; a
  // refused update keeps the previous target.
  if (!(length > 1e-6f)) return;
  targetPosition_ = Vec3(p->x, p->y, p->z);
  targetRotation_ = rotation / length;
  if (!hasTarget_) {
    // The first pose places the copy; smoothing from wherever it was spawned would only lag.
    if (syncPosition) transform().SetPosition(targetPosition_);
    if (syncRotation) transform().SetRotation(targetRotation_);
  }
  hasTarget_ = true;
}

void NetworkTransform::Update() {
  if (!hasTarget_) return;
  auto* view = gameObject().GetComponent<NetworkView>();
  if (!view || view->IsMine()) return;
  const float dt = static_cast<float>(world().time().deltaTime());
  if (syncPosition) {
    const Vec3 current = transform().position();
    if (glm::length(targetPosition_ - current) > teleportDistance) {
      transform().SetPosition(targetPosition_);
    } else {
      // Exponential easing keeps the speed independent of frame rate: at rate 15 one step of 1/30
      // s covers 1 - e^-0.5, about 39% of the gap, as do two steps of 1/60 s at about 22% each.
      const float t = 1.f - std::exp(-positionLerpRate * dt);
      transform().SetPosition(current + (targetPosition_ - current) * t);
    }
  }
  if (syncRotation) {
    const float t = 1.f - std::exp(-rotationLerpRate * dt);
    transform().SetRotation(Slerp(transform().rotation(), targetRotation_, t));
  }
}

ARENA_REGISTER_COMPONENT(NetworkTransform);

}  // namespace engine
