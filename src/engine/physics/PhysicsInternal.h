#pragma once
// Inside the physics layer only: the Bullet objects behind colliders and bodies, and the World's
// physics state. Include from src/engine/physics/*.cpp, never from a public header.
#include <LinearMath/btHashMap.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

inline btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const Vec3& p, const Quat& q) {
  return btTransform(ToBt(q), ToBt(p));
}

struct BodyState;

// One registered collider. What every physics step reads comes first, so it spans few cache lines.
struct ColliderProxy {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;  // the collider's, for its whole life
  BodyState* body = nullptr;         // the body it moves with, if any
  uint32_t id = 0;                   // registration order within the World; orders pairs and query results
  uint32_t pairStamp = 0;            // the step stamp of the last pair record made for it
  bool isBodyShape = false;          // it is that body's collision shape (else it has its own object)
  bool alive = true;
  // What the physics currently uses (compared with the component every step).
  bool trigger = false;
  int layer = 0;
  Vec3 scale{1, 1, 1};
  ColliderShape shape;
  // Declared before the objects using it, so it outlives them; shared with colliders of equal shape.
  std::shared_ptr<btCollisionShape> btShape;
  std::unique_ptr<btTriangleMesh> btMesh;
  std::unique_ptr<btCollisionObject> own;  // present when not a body's shape
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  uint64_t poseStamp = 0;  // the transforms' change counter when position, rotation and scale were read

  size_t index = 0;                       // slot in the registry
  bool settled = false;                   // has entered the Bullet world (registration is settled lazily)
  ColliderProxy* nextOnObject = nullptr;  // the next collider registered on the same object

  btCollisionObject* object() const;
};

// One registered Rigidbody. What every physics step reads comes first, so it spans few cache lines.
struct BodyState {
  Rigidbody* rb = nullptr;
  Transform* transform = nullptr;  // its object's, for the body's whole life
  std::unique_ptr<btRigidBody> body;
  Vec3 shapeOffset{0, 0, 0};  // the shape's centre from the object's origin, scaled (kept with the shape)
  bool inWorld = false;
  // Settings in force.
  bool kinematic = false, gravity = true, freezeX = false, freezeY = false, freezeZ = false;
  float mass = 1, drag = 0, angularDrag = 0, dampingStep = 0;
  // The object's pose as last written or read, so code that moves the transform is noticed.
  Vec3 objectPosition{0, 0, 0};
  Quat objectRotation{1, 0, 0, 0};
  uint64_t poseStamp = 0;  // the transforms' change counter when objectPosition/Rotation were read
  bool placed = false;     // Bullet's pose was set from objectPosition/Rotation, and nothing moved it since
  std::optional<Vec3> movePosition;
  std::optional<Quat> moveRotation;

  PhysicsWorld::Impl* owner = nullptr;
  size_t index = 0;
  uint32_t id = 0;  // registration order
  bool settled = false;
  ColliderProxy* shapeProxy = nullptr;
  std::vector<ColliderProxy*> attached;  // every collider moving with it

  bool dynamic() const { return !kinematic; }
};

struct PairRecord {
  uint64_t key = 0;
  ColliderProxy* a = nullptr;  // the lower id
  ColliderProxy* b = nullptr;
  bool trigger = false;
  // Which sides have heard the enter, so each hears exactly one exit.
  bool enteredA = false;
  bool enteredB = false;
  bool entered() const { return enteredA || enteredB; }
};

// A pair found touching in this step's contacts.
struct Touch {
  uint64_t key = 0;
  ColliderProxy* a = nullptr;
  ColliderProxy* b = nullptr;
  bool trigger = false;
  Vec3 impulseOnA{0, 0, 0};
  uint32_t first = 0, count = 0;
};

struct ContactEvent {
  enum class Kind { Enter, Stay, Exit };
  Kind kind = Kind::Enter;
  uint64_t key = 0;
  ColliderProxy* a = nullptr;
  ColliderProxy* b = nullptr;
  Collider* colliderA = nullptr;
  Collider* colliderB = nullptr;
  bool trigger = false;
  Vec3 impulseOnA{0, 0, 0};
  uint32_t firstContact = 0, contactCount = 0;  // in the step's contact buffer, seen from A
  uint32_t pairIndex = 0;                       // of its record in the pairs, as the step left them
  bool toA = true, toB = true;                  // exits: the sides that heard the enter
};

}  // namespace engine::detail

namespace engine {

struct PhysicsWorld::Impl {
  struct OverlapFilter : btOverlapFilterCallback {
    const Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
  OverlapFilter filter;
  btEmptyShape noShape;  // the shape of every body without a collider (never changed, so shared)
  // Colliders of equal primitive shape and scale share one Bullet shape (Bullet never changes a shape
  // it is given), as most colliders of a scene are copies of a few: fewer allocations and less memory
  // for every step to read. Entries of shapes no collider uses any more are swept now and then.
  struct ShapeKey {
    int kind = 0, axis = 0;
    float x = 0, y = 0, z = 0;
    bool operator==(const ShapeKey&) const = default;
  };
  struct ShapeKeyHash {
    size_t operator()(const ShapeKey& k) const;
  };
  std::unordered_map<ShapeKey, std::weak_ptr<btCollisionShape>, ShapeKeyHash> shapes;
  size_t sweepShapesAt = 64;
  std::shared_ptr<btCollisionShape> SharedShape(const ShapeKey& key);
  std::vector<std::unique_ptr<detail::ColliderProxy>> colliders;
  std::vector<std::unique_ptr<detail::BodyState>> bodies;
  std::vector<std::unique_ptr<detail::ColliderProxy>> graveyard;  // freed once no delivery runs
  std::vector<detail::ColliderProxy*> pendingColliders;           // registered, not yet in Bullet
  std::vector<detail::BodyState*> pendingBodies;
  // By object: the first of its colliders (the rest follow through nextOnObject) and its body.
  // Bullet's map hashes without a division and keeps its entries in flat arrays.
  btHashMap<btHashPtr, detail::ColliderProxy*> collidersOf;
  btHashMap<btHashPtr, detail::BodyState*> bodyOf;
  std::vector<detail::PairRecord> pairs;  // touching after the last step, by key
  uint32_t pairsStamp = 0;                // counts the steps that rebuilt `pairs`
  uint32_t ignore[LAYER_COUNT] = {};
  uint32_t nextId = 1;
  uint32_t nextBodyId = 1;
  // The last drag conversions, as most bodies share their drag values.
  struct DampingMemo {
    float drag[2] = {-1, -1}, dt[2] = {-1, -1}, value[2] = {0, 0};
    float For(float d, float step);
  } damping;
  int delivering = 0;
  bool unloadingScene = false;  // from SceneUnloading until the frame ends
  float fixedDelta = 0.02f;
  Vec3 gravity{0, -9.81f, 0};
  // Scratch reused from step to step.
  std::vector<detail::PairRecord> nextPairs;
  std::vector<detail::Touch> touches;
  std::vector<detail::ContactEvent> events;
  std::vector<ContactPoint> contacts;
  std::vector<std::unique_ptr<Collision>> collisionPool;
  std::vector<detail::BodyState*> flushBodies, flushTouched;
  std::vector<detail::ColliderProxy*> flushColliders;
  size_t sideDepth = 0;

  Impl();
  ~Impl();

  // Flags packed into a Bullet object's user index and its broadphase proxy's group for the
  // broadphase filter (-1: pairs with nothing).
  static constexpr int PACK_LAYER = 31, PACK_TRIGGER = 1 << 5, PACK_ATTACHED = 1 << 6,
                       PACK_DYNAMIC_SHAPE = 1 << 7;
  static int Pack(const detail::ColliderProxy& p);
  // Sets an object's packed flags and body id (0: none), in its broadphase proxy too.
  static void SetFilter(btCollisionObject& o, int flags, int bodyId);

  bool Ignored(int a, int b) const { return (ignore[a & 31] >> (b & 31)) & 1u; }
  // Whether objects with these flags and body ids (see SetFilter) may touch.
  bool Pairs(int flagsA, int bodyA, int flagsB, int bodyB) const;

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);

  detail::BodyState* FindBody(const Collider& c) const;
  void BuildShape(detail::ColliderProxy& p);
  void CreateOwnObject(detail::ColliderProxy& p);
  void DestroyOwnObject(detail::ColliderProxy& p);
  int OwnFlags(const detail::ColliderProxy& p) const;
  void RebuildBodyShape(detail::BodyState& b, bool force = false);
  // Applies the component's settings where they changed (all with `force`), and what follows from
  // the body's shape when `shapeChanged`.
  void ApplyBodySettings(detail::BodyState& b, bool force, bool shapeChanged = false);
  void ApplyMass(detail::BodyState& b);
  // Whether the body's settings in force are those of its component (the structural ones: mass,
  // kinematic, frozen axes; or all), told without a call, as every step asks it of every body.
  static bool StructureCurrent(const detail::BodyState& b) {
    const Rigidbody& rb = *b.rb;
    return rb.mass == b.mass && rb.isKinematic == b.kinematic && rb.freezeRotationX == b.freezeX &&
           rb.freezeRotationY == b.freezeY && rb.freezeRotationZ == b.freezeZ;
  }
  bool SettingsCurrent(const detail::BodyState& b) const {
    const Rigidbody& rb = *b.rb;
    return StructureCurrent(b) && rb.useGravity == b.gravity && rb.drag == b.drag &&
           rb.angularDrag == b.angularDrag && b.dampingStep == fixedDelta;
  }
  void AddBodyToWorld(detail::BodyState& b);
  void RemoveBodyFromWorld(detail::BodyState& b);
  void PlaceBodyAtObject(detail::BodyState& b, bool keepVelocity);
  // Moves the colliders under `root` to the body they now belong to (rebuilding the bodies they left
  // or joined, except `adding`, which the caller builds).
  // Puts what registered since the last call into the Bullet world.
  void Flush();
  void SetBody(detail::ColliderProxy& p, detail::BodyState* b);
  void DetachShape(detail::BodyState& b);
  template <typename Fn>
  void ForEachColliderUnder(const GameObject& root, Fn&& fn);
  // The component goes with its object (deactivated or destroyed) rather than on its own.
  static bool Leaving(const Component& c);

  // Every step: fields and poses of components into the physics; body poses back to objects.
  void Sync();
  bool RefreshCollider(detail::ColliderProxy& p, const ColliderShape& shape, bool moved);
  void WriteBack();
  void Dispatch();
  void Deliver(const detail::ContactEvent& e);
  void DeliverSide(detail::ContactEvent::Kind kind, bool trigger, Collider* self,
                   detail::ColliderProxy* selfProxy, Collider* other, detail::ColliderProxy* otherProxy,
                   const Vec3& impulse, uint32_t first, uint32_t count, bool flip);
  void ExitPairsOf(detail::ColliderProxy* p);
  void FreeGraveyard();
};

}  // namespace engine
