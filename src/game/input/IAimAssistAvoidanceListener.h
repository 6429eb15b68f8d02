#pragma once
// Lets a game object keep the camera's aim assist from turning towards some hits (a teammate, the
// player's own character).
#include "engine/physics/PhysicsWorld.h"

namespace game {

class IAimAssistAvoidanceListener {
 public:
  virtual ~IAimAssistAvoidanceListener() = default;
  // True: the aim assist must not turn towards this hit.
  virtual bool AvoidAimAssist(const engine::RaycastHit& hitInfo) = 0;
};

}  // namespace game
