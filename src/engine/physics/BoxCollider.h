#pragma once
// A box of `size` around `center` (object space, scaled with the object).
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};

  void VisitFields(FieldVisitor& v) override;
  ColliderShape shape() const override;
};

}  // namespace engine
