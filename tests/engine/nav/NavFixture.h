#pragma once
// Small generated maps for the navigation tests: floors and obstacles made of box colliders.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/nav/NavMeshArea.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"

namespace nav_test {

using engine::Vec3;

// A box whose top face is at `top`, spanning [min.x, max.x] x [min.z, max.z] and `height` down.
inline engine::GameObject* Slab(engine::World& w, const std::string& name, float minX, float minZ, float maxX,
                                float maxZ, float top, float height, int area = -1) {
  engine::World::ConstructionScope build(w);
  auto* o = w.CreateObject(name);
  o->transform().SetPosition(Vec3((minX + maxX) / 2, top - height / 2, (minZ + maxZ) / 2));
  o->AddComponent<engine::BoxCollider>()->size = Vec3(maxX - minX, height, maxZ - minZ);
  if (area >= 0) o->AddComponent<engine::NavMeshArea>()->area = area;
  return o;
}

// A walkable floor (area 0) of 20 x 20 with its top at y = 0, and a 4 x 2 x 4 box in the middle.
inline void FloorWithObstacle(engine::World& w) {
  Slab(w, "Floor", -10, -10, 10, 10, 0, 1, 0);
  Slab(w, "Obstacle", -2, -2, 2, 2, 2, 2);
}

class NavTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::WorldScope scope{world};
  engine::Navigation& nav() { return world.Service<engine::Navigation>(); }
};

}  // namespace nav_test
