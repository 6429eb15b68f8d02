#pragma once
// PhysicsWorld: the 3D physics of one World (`world.Service<engine::PhysicsWorld>()`). It steps once
// per fixed step of the World's clock (after every FixedUpdate of that step) by exactly the fixed
// delta, so a headless run on a virtual clock is exact and repeatable. After each step it calls, on
// the components of both objects of every contact, in a fixed order:
//
//   OnTriggerEnter / OnCollisionEnter   the first step two colliders touch
//   OnTriggerStay / OnCollisionStay     every later step they still touch
//   OnTriggerExit / OnCollisionExit     the first step they no longer do, or at once when either
//                                       collider is disabled, its object deactivated or destroyed
//
// While a scene unloads, only objects kept across the load hear the exits of contacts it ends.
// Triggers report against any collider when either side has a Rigidbody (kinematic ones too);
// collisions need a non-kinematic body on one side. Only enabled components of active objects that
// are not being destroyed are called. Layers (0..31) pairs can be told to ignore each other: they then
// neither collide nor trigger. Queries take a layer mask (bit n = layer n) and see colliders as of the
// last physics step or their registration; results point at objects valid until the end of the frame.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

inline constexpr int ALL_LAYERS = -1;

// Whether a query reports triggers: as the World's `queriesHitTriggers` says, never, or always.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's attached body, if any
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
  GameObject* gameObject() const;
  Transform* transform() const;
};

class PhysicsWorld : public WorldSystem {
 public:
  static constexpr int LAYER_COUNT = 32;
  static constexpr float INFINITE_DISTANCE = std::numeric_limits<float>::infinity();
  // Longest ray or sweep actually cast; an infinite distance means this.
  static constexpr float MAX_QUERY_DISTANCE = 100000.f;

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 gravity() const;
  void SetGravity(const Vec3& g);

  // Pairs of layers that ignore each other (symmetric). Pairs already touching end with an Exit at
  // the next step.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // The mask of layers that `layer` collides with, for queries made on behalf of an object.
  int CollisionMask(int layer) const;

  // Default for queries that pass QueryTriggers::UseGlobal.
  bool queriesHitTriggers = true;

  // The nearest hit along the ray within maxDistance; false when nothing is hit.
  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
               float maxDistance = INFINITE_DISTANCE, int layerMask = ALL_LAYERS,
               QueryTriggers triggers = QueryTriggers::UseGlobal) const;
  // Every collider the ray hits, nearest first.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                     float maxDistance = INFINITE_DISTANCE, int layerMask = ALL_LAYERS,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal) const;
  // Every collider a sphere of `radius` meets when swept along the direction, nearest first. Colliders
  // the sphere already overlaps at the start come first with distance 0, point zero and a normal
  // against the sweep.
  std::vector<RaycastHit> SphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                        float maxDistance = INFINITE_DISTANCE, int layerMask = ALL_LAYERS,
                                        QueryTriggers triggers = QueryTriggers::UseGlobal) const;
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                  float maxDistance = INFINITE_DISTANCE, int layerMask = ALL_LAYERS,
                  QueryTriggers triggers = QueryTriggers::UseGlobal) const;
  // Every collider touching or inside the sphere, in creation order of the colliders.
  std::vector<Collider*> OverlapSphere(const Vec3& centre, float radius, int layerMask = ALL_LAYERS,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal) const;

  // Pushes every collider's current transform (and changed fields) into the physics now, for queries
  // that must see objects moved since the last step.
  void SyncTransforms();

  // Number of colliders and bodies taking part (diagnostics and tests).
  size_t colliderCount() const;
  size_t bodyCount() const;

  void FixedStep(World& world) override;
  void SceneUnloading(World& world, const std::string& scene) override;
  void EndFrame(World& world) override;

  // Called by Collider and Rigidbody as they are enabled and disabled.
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);

  struct Impl;

 private:
  friend class Rigidbody;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
