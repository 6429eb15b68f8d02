#pragma once
// What a collision callback receives. Everything is seen from the object whose component is called:
// `collider`, `gameObject` and `rigidbody` are the other side's, normals point from the other side
// towards this object, and `impulse` is the total impulse the contact applied to this object during
// the step (a character standing on the floor reports an upward impulse every step).
// Pointers are valid for the duration of the callback.
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float separation = 0;  // negative while the shapes overlap
  float impulse = 0;     // along the normal, this step
};

struct Collision {
  Collider* collider = nullptr;  // the other collider
  GameObject* gameObject = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other side's body, if any
  Collider* thisCollider = nullptr;
  Vec3 impulse{0, 0, 0};
  Vec3 relativeVelocity{0, 0, 0};  // this object's velocity minus the other's
  std::vector<ContactPoint> contacts;
};

}  // namespace engine
