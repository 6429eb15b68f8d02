#pragma once
// A box marker centred on its object (the battle-royale drop area).
#include "game/match/BaseSimplePrimitiveData.h"

namespace game {

class SimpleCubeData : public BaseSimplePrimitiveData {
 public:
  engine::Vec3 size{1, 1, 1};  // extent along X, Y and Z

  void VisitFields(engine::FieldVisitor& v) override;
  // Per axis: the fixed offset, or a uniform draw in [-size/2, +size/2].
  engine::Vec3 GetRandomPosition() override;
};

}  // namespace game
