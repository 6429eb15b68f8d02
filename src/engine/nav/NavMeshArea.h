#pragma once
// NavMeshArea: marks the static colliders of its object and its children as walkable ground of an
// area (0..31) when the navigation mesh is built, or, with `walkable` off, as obstacles (the default
// for static colliders without a mark). Colliders moved by a Rigidbody and triggers never count.
#include "engine/core/Component.h"

namespace engine {

class NavMeshArea : public Component {
 public:
  bool walkable = true;
  int area = 0;  // taken modulo 32

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
