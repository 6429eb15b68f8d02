/*
 * Supplies each physics test with its own World, builders for common objects, and a log of
 * contacts. The builders set a collider's fields inside a ConstructionScope, so shape, trigger
 * flag and body are in place before that scope closes. Steps then advances the world, callbacks
 * land in the ContactLog of the objects that carry one, and tests look events up by text. That
 * text holds the other object's name, so objects to be told apart need different names.
 */
#pragma once
// Small scenes for the physics tests: a World stepped one fixed step per frame, and a component that
// writes down every contact callback it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace physics_test {

using engine::RaycastHit;
using engine::Vec3;

// Records "Kind Other" per callback, and the impulse of every collision enter/stay.
class ContactLog : public engine::Component {
 public:
  std::vector<std::string> events;
  // Triggers and exits add nothing here, so an index into this list does not match one into events
  // or collisions.
  std::vector<Vec3> impulses;
  // Holds exits as well, so the last entry may be the end of a contact.
  std::vector<engine::Collision> collisions;

  void OnTriggerEnter(engine::Collider& c) override { Add("TriggerEnter", c); }
  void OnTriggerStay(engine::Collider& c) override { Add("TriggerStay", c); }
  void OnTriggerExit(engine::Collider& c) override { Add("TriggerExit", c); }
  void OnCollisionEnter(const engine::Collision& c) override { AddCollision("CollisionEnter", c); }
  void OnCollisionStay(const engine::Collision& c) override { AddCollision("CollisionStay", c); }
  void OnCollisionExit(const engine::Collision& c) override { AddCollision("CollisionExit", c); }

  // Matches the whole text, kind and name, as in "TriggerEnter Ball".
  size_t Count(const std::string& event) const {
    size_t n = 0;
    for (auto& e : events) n += e == event;
    return n;
  }
  // The events with consecutive repeats folded ("TriggerStay x3" becomes one entry).
  std::vector<std::string> Folded() const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (out.empty() || out.back() != e) out.push_back(e);
    return out;
  }

 private:
  void Add(const char* kind, engine::Collider& c) {
    events.push_back(std::string(kind) + " " + c.gameObject().name());
  }
  void AddCollision(const char* kind, const engine::Collision& c) {
    events.push_back(std::string(kind) + " " + c.gameObject->name());
    if (std::string(kind) != "CollisionExit") impulses.push_back(c.impulse);
    collisions.push_back(c);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  engine::World world;
  // Declared after world because it is built from it; members are destroyed in reverse, so the
  // scope ends first.
  engine::WorldScope scope{world};

  engine::PhysicsWorld& physics() { return world.Service<engine::PhysicsWorld>(); }

  void Steps(int n) {
    // Expected values in the tests count on this 0.02: 50 steps make one second.
    for (int i = 0; i < n; ++i) world.Step(0.02);
  }

  engine::GameObject* Object(const std::string& name, const Vec3& position, int layer = 0) {
    engine::GameObject* o = world.CreateObject(name);
    o->transform().SetPosition(position);
    o->SetLayer(layer);
    return o;
  }

  // A static box (no body), e.g. a floor whose top is at y = 0.
  engine::GameObject* StaticBox(const std::string& name, const Vec3& position, const Vec3& size,
                                int layer = 0, bool trigger = false) {
    engine::World::ConstructionScope build(world);
    auto* o = Object(name, position, layer);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return o;
  }
  engine::GameObject* Floor(int layer = 0) {
    // Reaches 20 units each way from the origin in x and z; objects beyond that have no floor
    // under them.
    return StaticBox("Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40), layer);
  }

  engine::GameObject* Sphere(const std::string& name, const Vec3& position, float radius, bool withBody,
                             int layer = 0, bool trigger = false, bool gravity = true) {
    engine::World::ConstructionScope build(world);
    auto* o = Object(name, position, layer);
    auto* s = o->AddComponent<engine::SphereCollider>();
    s->radius = radius;
    s->isTrigger = trigger;
    // Without a body the gravity argument has no effect.
    if (withBody) o->AddComponent<engine::Rigidbody>()->useGravity = gravity;
    return o;
  }

  static engine::Rigidbody* Body(engine::GameObject* o) { return o->GetComponent<engine::Rigidbody>(); }
  // Finds the object's log or adds one, so a test can call it before stepping to start recording
  // and again afterwards to read.
  static ContactLog* Log(engine::GameObject* o) {
    if (auto* log = o->GetComponent<ContactLog>()) return log;
    return o->AddComponent<ContactLog>();
  }
};

}  // namespace physics_test
