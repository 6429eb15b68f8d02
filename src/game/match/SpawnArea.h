#pragma once
// A flat rectangle centred on its object where characters, pickups and power-ups appear. Only the
// object's world position counts; its rotation and scale do not.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace game {

class SpawnArea : public engine::Component {
 public:
  float areaSizeX = 0;  // width along X, world units
  float areaSizeZ = 0;  // depth along Z

  void VisitFields(engine::FieldVisitor& v) override;
  // A uniformly random point of the rectangle, edges included, at the object's own height.
  engine::Vec3 GetSpawnPosition() const;
};

}  // namespace game
