#pragma once
// A line-segment marker (the battle-royale aircraft's route); its ends are offsets from the object.
#include "game/match/BaseSimplePrimitiveData.h"

namespace game {

class SimpleLineData : public BaseSimplePrimitiveData {
 public:
  engine::Vec3 fromPoint{0, 0, 0};
  engine::Vec3 toPoint{0, 0, 0};

  void VisitFields(engine::FieldVisitor& v) override;
  engine::Vec3 GetFromPosition() const;
  engine::Vec3 GetToPosition() const;
  // One fraction t in [0, 1] for all axes: per axis the fixed offset, or from + t × (to − from).
  engine::Vec3 GetRandomPosition() override;
};

}  // namespace game
