#pragma once
// A sphere marker centred on its object (the battle-royale safe-zone circles). Random points are drawn
// per axis in [-radius, +radius], so they lie in the sphere's enclosing cube, not always inside it.
#include "game/match/BaseSimplePrimitiveData.h"

namespace game {

class SimpleSphereData : public BaseSimplePrimitiveData {
 public:
  float radius = 1;

  void VisitFields(engine::FieldVisitor& v) override;
  engine::Vec3 GetRandomPosition() override;
};

}  // namespace game
