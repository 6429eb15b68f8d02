/*
 * Reads a start point's pose from its transform on each call, so no stored copy can go stale.
 */
#include "game/network/SimpleStartPoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

engine::Vec3 SimpleStartPoint::position() const {
  return transform().position();
}
engine::Quat SimpleStartPoint::rotation() const {
  return transform().rotation();
}

ARENA_REGISTER_COMPONENT(SimpleStartPoint);

}  // namespace game
