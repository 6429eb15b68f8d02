#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using detail::BodyState;
using detail::ColliderProxy;
using detail::ContactEvent;
using detail::FromBt;
using detail::PairRecord;
using detail::ToBt;

namespace {

ColliderProxy* ProxyOf(const btCollisionObject* o) {
  return o ? static_cast<ColliderProxy*>(o->getUserPointer()) : nullptr;
}
ColliderProxy* ProxyOf(const btBroadphaseProxy* p) {
  return p ? ProxyOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

uint64_t PairKey(const ColliderProxy& a, const ColliderProxy& b) {
  return (static_cast<uint64_t>(a.id) << 32) | b.id;
}

bool LayerInMask(int layer, int mask) {
  return (static_cast<uint32_t>(mask) >> (layer & 31)) & 1u;
}

bool ValidLayer(int layer) {
  return layer >= 0 && layer < PhysicsWorld::LAYER_COUNT;
}

// Components of objects being destroyed, or disabled, hear nothing more; while a scene unloads, only
// objects kept across the load still listen (the rest go with the scene).
bool Listens(const Component* c, bool unloading) {
  if (!c->isActiveAndEnabled() || c->gameObject().destroying()) return false;
  if (!unloading) return true;
  const Transform* t = &c->gameObject().transform();
  while (t->parent()) t = t->parent();
  return t->gameObject().dontDestroyOnLoad();
}

template <typename Fn>
void CallHook(Component* c, const char* hook, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error("[{}] exception in {} of {}: {}", c->TypeName().empty() ? "Component" : c->TypeName(), hook,
               c->gameObject().name(), e.what());
  } catch (...) {
    Log::Error("[{}] unknown exception in {} of {}", c->TypeName().empty() ? "Component" : c->TypeName(),
               hook, c->gameObject().name());
  }
}

// Converts a per-second drag into Bullet's damping, which is applied as (1 - d)^dt per step.
float DampingFor(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  return 1.f - std::pow(1.f / (1.f + dt * drag), 1.f / dt);
}

// The per-step loops walk one small object graph per body or collider and are bound by memory
// latency, so each asks for the objects a few iterations ahead before it needs them.
constexpr size_t AHEAD = 4;
inline void Fetch(const void* p) {
  __builtin_prefetch(p);
  __builtin_prefetch(static_cast<const char*>(p) + 64);
}

// Bodies enter Bullet in registration order whatever their addresses, so runs repeat exactly.
void SortById(std::vector<BodyState*>& list) {
  std::sort(list.begin(), list.end(), [](const BodyState* x, const BodyState* y) { return x->id < y->id; });
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

float PhysicsWorld::Impl::DampingMemo::For(float d, float step) {
  for (int i = 0; i < 2; ++i)
    if (drag[i] == d && dt[i] == step) return value[i];
  drag[1] = drag[0];
  dt[1] = dt[0];
  value[1] = value[0];
  drag[0] = d;
  dt[0] = step;
  value[0] = DampingFor(d, step);
  return value[0];
}

btCollisionObject* detail::ColliderProxy::object() const {
  if (isBodyShape) return body ? body->body.get() : nullptr;
  return own.get();
}

GameObject* RaycastHit::gameObject() const {
  return collider ? &collider->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
  return collider ? &collider->transform() : nullptr;
}

// ------------------------------------------------------------------------------------ the World

// The broadphase asks for every overlapping pair of boxes each step, so the answer comes from flags
// kept in the broadphase proxies themselves (see Pack and SetFilter) rather than from our proxies or
// the Bullet objects behind them, which would cost a cache miss per pair.
bool PhysicsWorld::Impl::OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                                btBroadphaseProxy* p1) const {
  return impl->Pairs(p0->m_collisionFilterGroup, p0->m_collisionFilterMask, p1->m_collisionFilterGroup,
                     p1->m_collisionFilterMask);
}

// Two colliders meet unless they move with the same body, their layers ignore each other, both are
// static, or neither is a trigger nor a dynamic body's shape; told from their packed flags.
bool PhysicsWorld::Impl::Pairs(int flagsA, int bodyA, int flagsB, int bodyB) const {
  if (flagsA < 0 || flagsB < 0) return false;
  if (bodyA > 0 && bodyA == bodyB) return false;
  if (Ignored(flagsA & PACK_LAYER, flagsB & PACK_LAYER)) return false;
  if (!((flagsA | flagsB) & PACK_ATTACHED)) return false;
  if ((flagsA | flagsB) & PACK_TRIGGER) return true;
  return ((flagsA | flagsB) & PACK_DYNAMIC_SHAPE) != 0;
}

// Our filter replaces Bullet's group/mask test, so the proxy's group carries the packed flags and its
// mask the body id; queries filter with their own callbacks and never read them.
void PhysicsWorld::Impl::SetFilter(btCollisionObject& o, int flags, int bodyId) {
  o.setUserIndex(flags);
  o.setUserIndex2(bodyId);
  if (btBroadphaseProxy* h = o.getBroadphaseHandle()) {
    h->m_collisionFilterGroup = flags;
    h->m_collisionFilterMask = bodyId;
  }
}

int PhysicsWorld::Impl::Pack(const ColliderProxy& p) {
  int flags = p.layer & PACK_LAYER;
  if (p.trigger) flags |= PACK_TRIGGER;
  if (p.body) flags |= PACK_ATTACHED;
  if (p.isBodyShape && p.body->dynamic()) flags |= PACK_DYNAMIC_SHAPE;
  return flags;
}

PhysicsWorld::Impl::Impl() {
  filter.impl = this;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Bounds are recomputed for awake objects only: static colliders (asleep) get theirs when placed.
  dynamics.setForceUpdateAllAabbs(false);
  dynamics.setGravity(ToBt(gravity));
}

PhysicsWorld::Impl::~Impl() {
  for (auto& b : bodies) {
    RemoveBodyFromWorld(*b);
    b->rb->state_ = nullptr;
  }
  for (auto* list : {&colliders, &graveyard})
    for (auto& p : *list) {
      if (p->own) dynamics.removeCollisionObject(p->own.get());
      if (p->alive) p->collider->proxy_ = nullptr;
    }
}

BodyState* PhysicsWorld::Impl::FindBody(const Collider& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    if (BodyState* const* b = bodyOf.find(btHashPtr(&t->gameObject()))) return *b;
  return nullptr;
}

void PhysicsWorld::Impl::SetBody(ColliderProxy& p, BodyState* b) {
  if (p.body == b) return;
  if (p.body) std::erase(p.body->attached, &p);
  p.body = b;
  if (b) b->attached.push_back(&p);
}

template <typename Fn>
void PhysicsWorld::Impl::ForEachColliderUnder(const GameObject& root, Fn&& fn) {
  // Callers never register or remove colliders from `fn`, so the list can be walked in place.
  if (ColliderProxy* const* first = collidersOf.find(btHashPtr(&root)))
    for (ColliderProxy* p = *first; p; p = p->nextOnObject) fn(*p);
  for (const GameObject* child : root.transform().children()) ForEachColliderUnder(*child, fn);
}

size_t PhysicsWorld::Impl::ShapeKeyHash::operator()(const ShapeKey& k) const {
  size_t h = static_cast<size_t>(k.kind * 3 + k.axis);
  for (float f : {k.x, k.y, k.z}) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    h = h * 0x9E3779B97F4A7C15ull + bits;
  }
  return h ^ (h >> 29);
}

std::shared_ptr<btCollisionShape> PhysicsWorld::Impl::SharedShape(const ShapeKey& key) {
  std::weak_ptr<btCollisionShape>& slot = shapes[key];
  if (std::shared_ptr<btCollisionShape> shape = slot.lock()) return shape;
  std::shared_ptr<btCollisionShape> shape;
  switch (static_cast<ColliderShape::Kind>(key.kind)) {
    case ColliderShape::Kind::Box:
      shape.reset(new btBoxShape(btVector3(key.x, key.y, key.z)));
      break;
    case ColliderShape::Kind::Sphere:
      shape.reset(new btSphereShape(key.x));
      break;
    case ColliderShape::Kind::Capsule:
      if (key.axis == 0)
        shape.reset(new btCapsuleShapeX(key.x, key.y));
      else if (key.axis == 2)
        shape.reset(new btCapsuleShapeZ(key.x, key.y));
      else
        shape.reset(new btCapsuleShape(key.x, key.y));
      break;
    case ColliderShape::Kind::Mesh:
      shape.reset(new btEmptyShape());  // meshes are never shared (see BuildShape)
      break;
  }
  slot = shape;
  if (shapes.size() >= sweepShapesAt) {
    std::erase_if(shapes, [](const auto& entry) { return entry.second.expired(); });
    sweepShapesAt = std::max<size_t>(64, 2 * shapes.size());
  }
  return shape;
}

void PhysicsWorld::Impl::BuildShape(ColliderProxy& p) {
  const ScaledShape d = ScaleShape(p.shape, p.scale);
  constexpr float MIN_SIZE = 1e-4f;
  p.btMesh.reset();
  const int kind = static_cast<int>(p.shape.kind);
  switch (p.shape.kind) {
    case ColliderShape::Kind::Box: {
      const Vec3 half = glm::max(d.halfExtents, Vec3(MIN_SIZE));
      p.btShape = SharedShape({kind, 0, half.x, half.y, half.z});
      break;
    }
    case ColliderShape::Kind::Sphere:
      p.btShape = SharedShape({kind, 0, std::max(d.radius, MIN_SIZE), 0, 0});
      break;
    case ColliderShape::Kind::Capsule: {
      const float r = std::max(d.radius, MIN_SIZE);
      const float core = std::max(0.f, 2.f * (d.halfHeight - d.radius));
      p.btShape = SharedShape({kind, std::clamp(p.shape.axis, 0, 2), r, core, 0});
      break;
    }
    case ColliderShape::Kind::Mesh: {
      const TriangleMesh* mesh = p.shape.mesh;
      if (!mesh || mesh->triangleCount() == 0) {
        p.btShape = std::shared_ptr<btCollisionShape>(new btEmptyShape());
        break;
      }
      p.btMesh = std::make_unique<btTriangleMesh>(true, false);
      const auto& v = mesh->vertices;
      const auto& idx = mesh->indices;
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) continue;
        p.btMesh->addTriangle(ToBt(v[idx[i]] * p.scale), ToBt(v[idx[i + 1]] * p.scale),
                              ToBt(v[idx[i + 2]] * p.scale));
      }
      if (p.btMesh->getNumTriangles() == 0) {
        p.btMesh.reset();
        p.btShape = std::shared_ptr<btCollisionShape>(new btEmptyShape());
      } else {
        p.btShape = std::shared_ptr<btCollisionShape>(new btBvhTriangleMeshShape(p.btMesh.get(), true));
      }
      break;
    }
  }
}

int PhysicsWorld::Impl::OwnFlags(const ColliderProxy& p) const {
  int flags = p.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  return flags;
}

void PhysicsWorld::Impl::CreateOwnObject(ColliderProxy& p) {
  DestroyOwnObject(p);
  const ColliderPose pose = WorldPoseOf(*p.collider, p.shape);
  p.own = std::make_unique<btCollisionObject>();
  p.own->setCollisionShape(p.btShape.get());
  p.own->setUserPointer(&p);
  SetFilter(*p.own, Pack(p), p.body ? static_cast<int>(p.body->id) : 0);
  p.own->setCollisionFlags(OwnFlags(p));
  // A static collider sleeps, so Bullet leaves its bounds alone; Sync moves them with its transform.
  p.own->setActivationState(p.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  p.own->setWorldTransform(ToBt(pose.position, pose.rotation));
  p.position = pose.position;
  p.rotation = pose.rotation;
  dynamics.addCollisionObject(p.own.get(), p.own->getUserIndex(), p.own->getUserIndex2());
}

void PhysicsWorld::Impl::DestroyOwnObject(ColliderProxy& p) {
  if (!p.own) return;
  dynamics.removeCollisionObject(p.own.get());
  p.own.reset();
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyState& b) {
  if (b.inWorld) return;
  dynamics.addRigidBody(b.body.get(), b.body->getUserIndex(), b.body->getUserIndex2());
  b.inWorld = true;
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  dynamics.removeRigidBody(b.body.get());
  b.inWorld = false;
}

void PhysicsWorld::Impl::PlaceBodyAtObject(BodyState& b, bool keepVelocity) {
  const Transform& t = *b.transform;
  const Vec3 pos = t.position();
  const Quat rot = t.rotation();
  b.body->setCenterOfMassTransform(ToBt(pos + rot * b.shapeOffset, rot));
  b.objectPosition = pos;
  b.objectRotation = rot;
  b.poseStamp = t.StampNow();
  b.placed = true;
  if (!keepVelocity || b.kinematic) {
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
  }
  if (b.inWorld) dynamics.updateSingleAabb(b.body.get());
}

// The mass and inertia, which follow the body's shape as well as its settings, and the flags that
// setMassProps and a trigger shape change.
void PhysicsWorld::Impl::ApplyMass(BodyState& b) {
  btRigidBody& body = *b.body;
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    const float m = std::clamp(b.mass, 1e-6f, 1e9f);
    btVector3 inertia(0, 0, 0);
    const btCollisionShape* shape = body.getCollisionShape();
    if (shape && shape->getShapeType() != EMPTY_SHAPE_PROXYTYPE)
      shape->calculateLocalInertia(m, inertia);
    else
      inertia = btVector3(m, m, m);  // a body without colliders still turns sensibly
    body.setMassProps(m, inertia);
  }
  // setMassProps marks a massless body static; a kinematic one must stay in the moving set.
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.shapeProxy && b.shapeProxy->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body.setCollisionFlags(flags);
}

void PhysicsWorld::Impl::ApplyBodySettings(BodyState& b, bool force, bool shapeChanged) {
  const Rigidbody& rb = *b.rb;
  const bool structural = force || !StructureCurrent(b);
  const bool other = rb.useGravity != b.gravity || rb.drag != b.drag || rb.angularDrag != b.angularDrag ||
                     b.dampingStep != fixedDelta;
  if (!structural && !other && !shapeChanged) return;
  btRigidBody& body = *b.body;
  const bool wasIn = b.inWorld;
  if (structural) {
    RemoveBodyFromWorld(b);
    const bool becameKinematic = rb.isKinematic && !b.kinematic;
    b.mass = rb.mass;
    b.kinematic = rb.isKinematic;
    b.freezeX = rb.freezeRotationX;
    b.freezeY = rb.freezeRotationY;
    b.freezeZ = rb.freezeRotationZ;
    ApplyMass(b);
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setAngularFactor(btVector3(b.freezeX ? 0.f : 1.f, b.freezeY ? 0.f : 1.f, b.freezeZ ? 0.f : 1.f));
    body.updateInertiaTensor();
    if (becameKinematic) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
  } else if (shapeChanged) {
    ApplyMass(b);
    body.updateInertiaTensor();
  }
  if (structural || other) {
    b.gravity = rb.useGravity;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.dampingStep = fixedDelta;
    if (b.gravity && !b.kinematic) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(ToBt(gravity));
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
    body.setDamping(damping.For(b.drag, fixedDelta), damping.For(b.angularDrag, fixedDelta));
  }
  SetFilter(body, b.shapeProxy ? Pack(*b.shapeProxy) : -1, static_cast<int>(b.id));
  if (structural && wasIn) AddBodyToWorld(b);
}

void PhysicsWorld::Impl::RebuildBodyShape(BodyState& b, bool force) {
  // The first solid collider of the body's own object is its shape; failing that, the first trigger.
  ColliderProxy* desired = nullptr;
  ColliderProxy* firstTrigger = nullptr;
  for (ColliderProxy* p : b.attached) {
    if (!p->settled || &p->collider->gameObject() != &b.rb->gameObject() ||
        p->shape.kind == ColliderShape::Kind::Mesh)
      continue;
    ColliderProxy*& pick = p->trigger ? firstTrigger : desired;
    if (!pick || p->id < pick->id) pick = p;
  }
  if (!desired) desired = firstTrigger;
  if (desired == b.shapeProxy && !force && b.inWorld) return;

  RemoveBodyFromWorld(b);
  if (b.shapeProxy && b.shapeProxy != desired) {
    ColliderProxy* old = b.shapeProxy;
    old->isBodyShape = false;
    b.shapeProxy = nullptr;
    CreateOwnObject(*old);
  }
  if (desired && desired != b.shapeProxy) {
    DestroyOwnObject(*desired);
    desired->isBodyShape = true;
  }
  b.shapeProxy = desired;
  const Vec3 offset = desired ? desired->shape.center * desired->scale : Vec3(0);
  // A body placed at its object just now (a new one, as it enters the world) and not moved since
  // keeps its pose unless the shape's offset moved its centre.
  const bool place = !b.placed || offset != b.shapeOffset || b.transform->HierarchyStamp() > b.poseStamp;
  b.shapeOffset = offset;
  b.body->setCollisionShape(desired ? desired->btShape.get() : &noShape);
  b.body->setUserPointer(desired);
  // Its settings were applied as it registered; only what the shape decides is done again.
  ApplyBodySettings(b, false, true);
  if (place) PlaceBodyAtObject(b, true);
  AddBodyToWorld(b);
}

bool PhysicsWorld::Impl::Leaving(const Component& c) {
  return !c.isActiveAndEnabled() || c.gameObject().destroying();
}

void PhysicsWorld::Impl::DetachShape(BodyState& b) {
  RemoveBodyFromWorld(b);
  if (b.shapeProxy) b.shapeProxy->isBodyShape = false;
  b.shapeProxy = nullptr;
  b.shapeOffset = Vec3(0);
  b.body->setCollisionShape(&noShape);
  b.body->setUserPointer(nullptr);
  SetFilter(*b.body, -1, static_cast<int>(b.id));
}

// ---------------------------------------------------------------------------- registration

// Components register as they are enabled, often several on one object inside one construction
// scope; they enter the Bullet world together at the next step or query, each exactly once.
void PhysicsWorld::Impl::AddCollider(Collider& c) {
  if (c.proxy_) return;
  auto owned = std::make_unique<ColliderProxy>();
  ColliderProxy& p = *owned;
  p.collider = &c;
  p.gameObject = &c.gameObject();
  p.id = nextId++;
  p.shape = c.shape();
  p.scale = c.transform().lossyScale();
  p.layer = c.gameObject().layer();
  p.trigger = c.isTrigger;
  BuildShape(p);
  p.index = colliders.size();
  c.proxy_ = &p;
  colliders.push_back(std::move(owned));
  // Appended to its object's list, which keeps registration order.
  if (ColliderProxy** first = collidersOf.find(btHashPtr(p.gameObject))) {
    ColliderProxy* last = *first;
    while (last->nextOnObject) last = last->nextOnObject;
    last->nextOnObject = &p;
  } else {
    collidersOf.insert(btHashPtr(p.gameObject), &p);
  }
  pendingColliders.push_back(&p);
}

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
  if (rb.state_) return;
  auto owned = std::make_unique<BodyState>();
  BodyState& b = *owned;
  b.rb = &rb;
  b.transform = &rb.transform();
  b.owner = this;
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &noShape);
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(nullptr);
  b.body->setUserIndex(-1);
  b.index = bodies.size();
  b.id = nextBodyId++;
  rb.state_ = &b;
  bodies.push_back(std::move(owned));
  // One body per object; a second one is ignored.
  if (!bodyOf.find(btHashPtr(&rb.gameObject()))) bodyOf.insert(btHashPtr(&rb.gameObject()), &b);
  pendingBodies.push_back(&b);
  // Usable at once (forces, explosions, velocity) though it enters the world with the next flush.
  ApplyBodySettings(b, true);
  PlaceBodyAtObject(b, true);
  if (!rb.isKinematic) {
    b.body->setLinearVelocity(ToBt(rb.velocity_));
    b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
  }
}

void PhysicsWorld::Impl::Flush() {
  if (pendingBodies.empty() && pendingColliders.empty()) return;
  // Nothing here registers more, so the lists can be taken and handed back with their capacity.
  std::vector<BodyState*>& newBodies = flushBodies;
  std::vector<ColliderProxy*>& newColliders = flushColliders;
  std::vector<BodyState*>& touched = flushTouched;
  newBodies.swap(pendingBodies);
  newColliders.swap(pendingColliders);
  touched.clear();
  // A new body takes over the settled colliders under it from whatever they moved with before.
  for (BodyState* b : newBodies) {
    b->settled = true;
    touched.push_back(b);
    ForEachColliderUnder(b->rb->gameObject(), [&](ColliderProxy& p) {
      if (!p.settled) return;
      BodyState* now = FindBody(*p.collider);
      if (now == p.body) return;
      if (p.body) {
        touched.push_back(p.body);
        if (p.isBodyShape) DetachShape(*p.body);
      }
      SetBody(p, now);
      DestroyOwnObject(p);  // its flags change; it gets a new one below unless it becomes a shape
      if (now) touched.push_back(now);
    });
  }
  for (ColliderProxy* p : newColliders) {
    p->settled = true;
    SetBody(*p, FindBody(*p->collider));
    if (p->body) touched.push_back(p->body);
  }
  SortById(touched);
  for (BodyState* b : touched) RebuildBodyShape(*b, true);
  for (ColliderProxy* p : newColliders)
    if (!p->isBodyShape && !p->own) CreateOwnObject(*p);
  for (BodyState* b : newBodies)
    ForEachColliderUnder(b->rb->gameObject(), [&](ColliderProxy& p) {
      if (p.settled && !p.isBodyShape && !p.own) CreateOwnObject(p);
    });
  newBodies.clear();
  newColliders.clear();
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
  ColliderProxy* p = c.proxy_;
  if (!p) return;
  c.proxy_ = nullptr;
  p->alive = false;
  std::erase(pendingColliders, p);
  if (ColliderProxy** first = collidersOf.find(btHashPtr(p->gameObject))) {
    if (*first == p) {
      if (p->nextOnObject)
        *first = p->nextOnObject;
      else
        collidersOf.remove(btHashPtr(p->gameObject));
    } else {
      for (ColliderProxy* q = *first; q->nextOnObject; q = q->nextOnObject)
        if (q->nextOnObject == p) {
          q->nextOnObject = p->nextOnObject;
          break;
        }
    }
    p->nextOnObject = nullptr;
  }
  if (BodyState* b = p->body) {
    const bool wasShape = p->isBodyShape;
    SetBody(*p, nullptr);
    if (wasShape) {
      DetachShape(*b);
      // A body leaving with its object stays out of the world; otherwise it takes its next collider.
      if (!Leaving(*b->rb)) RebuildBodyShape(*b, true);
    }
  }
  DestroyOwnObject(*p);
  const size_t i = p->index;
  std::unique_ptr<ColliderProxy> owned = std::move(colliders[i]);
  if (i + 1 != colliders.size()) {
    colliders[i] = std::move(colliders.back());
    colliders[i]->index = i;
  }
  colliders.pop_back();
  graveyard.push_back(std::move(owned));
  ExitPairsOf(p);
  FreeGraveyard();
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
  BodyState* b = rb.state_;
  if (!b) return;
  rb.velocity_ = FromBt(b->body->getLinearVelocity());
  rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
  DetachShape(*b);
  rb.state_ = nullptr;
  std::erase(pendingBodies, b);
  if (BodyState** found = bodyOf.find(btHashPtr(&rb.gameObject())); found && *found == b)
    bodyOf.remove(btHashPtr(&rb.gameObject()));
  std::vector<BodyState*> touched;
  const std::vector<ColliderProxy*> attached = std::exchange(b->attached, {});
  for (ColliderProxy* p : attached) {
    p->body = nullptr;
    SetBody(*p, FindBody(*p->collider));
    if (p->body) touched.push_back(p->body);
    if (!p->settled) continue;
    // Colliders about to leave with their object get no object of their own in between.
    if (Leaving(*p->collider))
      DestroyOwnObject(*p);
    else
      CreateOwnObject(*p);
  }
  SortById(touched);
  for (BodyState* t : touched)
    if (t->settled) RebuildBodyShape(*t, true);
  const size_t i = b->index;
  std::unique_ptr<BodyState> owned = std::move(bodies[i]);
  if (i + 1 != bodies.size()) {
    bodies[i] = std::move(bodies.back());
    bodies[i]->index = i;
  }
  bodies.pop_back();
}

// ------------------------------------------------------------------------------------- stepping

// A collider's fields, scale and layer against what the physics uses: a change rebuilds what it
// touches (its shape, its own object, its body) and returns true.
bool PhysicsWorld::Impl::RefreshCollider(ColliderProxy& p, const ColliderShape& shape, bool moved) {
  const Collider& c = *p.collider;
  const Transform& t = p.gameObject->transform();
  const Vec3 scale = moved ? t.lossyScale() : p.scale;
  const int layer = p.gameObject->layer();
  const bool trigger = c.isTrigger;
  if (shape == p.shape && scale == p.scale && layer == p.layer && trigger == p.trigger) return false;
  const bool geometry = !(shape == p.shape) || scale != p.scale;
  p.shape = shape;
  p.scale = scale;
  p.layer = layer;
  p.trigger = trigger;
  // The old Bullet shape must outlive the objects still pointing at it.
  std::shared_ptr<btCollisionShape> oldShape;
  std::unique_ptr<btTriangleMesh> oldMesh;
  if (geometry) {
    oldShape = std::move(p.btShape);
    oldMesh = std::move(p.btMesh);
    BuildShape(p);
  }
  if (!p.isBodyShape) CreateOwnObject(p);  // re-added, so cached pairs are filtered afresh
  if (p.body) RebuildBodyShape(*p.body, true);
  if (moved) p.poseStamp = t.StampNow();
  return true;
}

void PhysicsWorld::Impl::Sync() {
  Flush();
  // Colliders of their own first (a change may rebuild the body they move with, whose settings and
  // pose follow below). They are placed and measured again only when their transform or an
  // ancestor's has changed since poseStamp, when their pose and scale were last read together.
  // A body's shape moves with the body and is checked with it, below.
  for (size_t i = 0; i < colliders.size(); ++i) {
    if (i + 2 * AHEAD < colliders.size()) Fetch(colliders[i + 2 * AHEAD].get());
    if (i + AHEAD < colliders.size()) {
      const ColliderProxy& next = *colliders[i + AHEAD];
      if (!next.isBodyShape) {
        Fetch(next.collider);
        Fetch(&next.gameObject->transform());
      }
    }
    ColliderProxy& p = *colliders[i];
    if (p.isBodyShape) continue;
    const Collider& c = *p.collider;
    const Transform& t = p.gameObject->transform();
    const ColliderShape shape = c.shape();
    const bool moved = t.HierarchyStamp() > p.poseStamp;
    if (RefreshCollider(p, shape, moved)) continue;
    if (!p.own) {
      CreateOwnObject(p);
    } else if (moved) {
      const ColliderPose pose = WorldPoseOf(c, shape);
      if (pose.position != p.position || pose.rotation != p.rotation) {
        p.own->setWorldTransform(ToBt(pose.position, pose.rotation));
        p.position = pose.position;
        p.rotation = pose.rotation;
        dynamics.updateSingleAabb(p.own.get());
      }
      p.poseStamp = t.StampNow();
    }
  }
  // Bodies: their shape, settings, then poses written from code since the last step, then moves
  // asked for. Each body's objects are asked for a few bodies ahead, the shape's collider (found
  // through its proxy) a little later.
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (i + 2 * AHEAD < bodies.size()) Fetch(bodies[i + 2 * AHEAD].get());
    if (i + AHEAD < bodies.size()) {
      const BodyState& next = *bodies[i + AHEAD];
      Fetch(next.rb);
      Fetch(next.transform);
      if (next.shapeProxy) Fetch(next.shapeProxy);
    }
    if (i + AHEAD / 2 < bodies.size())
      if (const ColliderProxy* next = bodies[i + AHEAD / 2]->shapeProxy) Fetch(next->collider);
    BodyState& b = *bodies[i];
    // Only the shape's scale matters of its pose: the body carries it.
    if (ColliderProxy* shape = b.shapeProxy) RefreshCollider(*shape, shape->collider->shape(), true);
    if (!b.inWorld) RebuildBodyShape(b, true);
    if (!SettingsCurrent(b)) ApplyBodySettings(b, false);
    const Transform& t = *b.transform;
    if (t.HierarchyStamp() > b.poseStamp &&
        (t.position() != b.objectPosition || t.rotation() != b.objectRotation))
      PlaceBodyAtObject(b, true);
    if (!b.movePosition && !b.moveRotation) continue;
    const Vec3 pos = b.movePosition.value_or(b.objectPosition);
    const Quat rot = b.moveRotation.value_or(b.objectRotation);
    b.movePosition.reset();
    b.moveRotation.reset();
    const btTransform target = ToBt(pos + rot * b.shapeOffset, rot);
    if (b.kinematic) {
      // Bullet derives the kinematic velocity from the last pose to this one over the step.
      b.body->setWorldTransform(target);
    } else {
      b.body->setCenterOfMassTransform(target);
    }
    b.objectPosition = pos;
    b.objectRotation = rot;
    b.transform->SetPosition(pos);
    b.transform->SetRotation(rot);
    b.objectPosition = b.transform->position();
    b.objectRotation = b.transform->rotation();
    b.poseStamp = b.transform->StampNow();
    b.placed = false;
    if (b.inWorld) dynamics.updateSingleAabb(b.body.get());
  }
}

void PhysicsWorld::Impl::WriteBack() {
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (i + 2 * AHEAD < bodies.size()) Fetch(bodies[i + 2 * AHEAD].get());
    if (i + AHEAD < bodies.size()) {
      const BodyState& next = *bodies[i + AHEAD];
      Fetch(next.transform);
      Fetch(&next.body->getWorldTransform());
      __builtin_prefetch(&next.body->getAngularVelocity());
    }
    BodyState& b = *bodies[i];
    if (!b.inWorld || b.kinematic) continue;
    b.placed = false;
    const btTransform& tr = b.body->getWorldTransform();
    Transform& t = *b.transform;
    // A body that does not turn (frozen, or simply still) keeps its exact rotation; reading it back
    // from Bullet's matrix every step would cost time and add rounding noise.
    const bool turning = !b.body->getAngularVelocity().isZero();
    const Quat rot = turning ? glm::normalize(FromBt(tr.getRotation())) : b.objectRotation;
    const Vec3 pos = FromBt(tr.getOrigin()) - rot * b.shapeOffset;
    // The physics wrote these, so they are not taken for moves made by code at the next step.
    if (!t.parent()) {
      t.SetLocalPosition(pos);
      if (turning) t.SetLocalRotation(rot);
      b.objectPosition = t.localPosition();
      b.objectRotation = t.localRotation();
      b.poseStamp = t.StampNow();
      continue;
    }
    t.SetPosition(pos);
    if (turning) t.SetRotation(rot);
    b.objectPosition = t.position();
    b.objectRotation = t.rotation();
    b.poseStamp = t.StampNow();
  }
}

static PairRecord* FindPair(std::vector<PairRecord>& pairs, uint64_t key) {
  auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                             [](const PairRecord& r, uint64_t k) { return r.key < k; });
  return it != pairs.end() && it->key == key ? &*it : nullptr;
}

void PhysicsWorld::Impl::Dispatch() {
  using detail::Touch;
  touches.clear();
  contacts.clear();
  events.clear();
  nextPairs.clear();

  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    // The Bullet objects are fresh from the step; their flags answer before our proxies are read.
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!Pairs(o0->getUserIndex(), o0->getUserIndex2(), o1->getUserIndex(), o1->getUserIndex2())) continue;
    ColliderProxy* p0 = ProxyOf(o0);
    ColliderProxy* p1 = ProxyOf(o1);
    if (!p0 || !p1 || !p0->alive || !p1->alive) continue;
    const bool flip = p0->id > p1->id;
    ColliderProxy* a = flip ? p1 : p0;
    ColliderProxy* b = flip ? p0 : p1;
    const bool trigger = p0->trigger || p1->trigger;
    if (trigger) {
      // Kept contact points may lie just apart; a trigger needs the shapes to overlap.
      float closest = std::numeric_limits<float>::max();
      for (int j = 0; j < n; ++j) closest = std::min(closest, m->getContactPoint(j).getDistance());
      if (closest > 0) continue;
      touches.push_back({PairKey(*a, *b), a, b, true, Vec3(0), 0, 0});
      continue;
    }
    Vec3 impulse(0);
    const auto first = static_cast<uint32_t>(contacts.size());
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      const Vec3 normalOnB = FromBt(pt.m_normalWorldOnB);  // from body1 towards body0
      impulse += normalOnB * pt.m_appliedImpulse +
                 FromBt(pt.m_lateralFrictionDir1) * pt.m_appliedImpulseLateral1 +
                 FromBt(pt.m_lateralFrictionDir2) * pt.m_appliedImpulseLateral2;
      ContactPoint cp;
      cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
      cp.normal = flip ? -normalOnB : normalOnB;  // towards `a`
      cp.separation = pt.getDistance();
      cp.impulse = pt.m_appliedImpulse;
      contacts.push_back(cp);
    }
    touches.push_back(
        {PairKey(*a, *b), a, b, false, flip ? -impulse : impulse, first, static_cast<uint32_t>(n)});
  }
  std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
  // Several manifolds of one pair add up (their first manifold's points stand for the contact).
  size_t w = 0;
  for (size_t r = 0; r < touches.size(); ++r) {
    if (w > 0 && touches[w - 1].key == touches[r].key) {
      touches[w - 1].impulseOnA += touches[r].impulseOnA;
      continue;
    }
    touches[w++] = touches[r];
  }
  touches.resize(w);

  auto makeEvent = [](ContactEvent::Kind kind, const PairRecord& r) {
    ContactEvent e;
    e.kind = kind;
    e.key = r.key;
    e.a = r.a;
    e.b = r.b;
    e.colliderA = r.a->collider;
    e.colliderB = r.b->collider;
    e.trigger = r.trigger;
    return e;
  };
  ++pairsStamp;
  size_t i = 0, j = 0;
  while (i < pairs.size() || j < touches.size()) {
    if (j == touches.size() || (i < pairs.size() && pairs[i].key < touches[j].key)) {
      const PairRecord& prev = pairs[i++];
      if (!prev.entered()) continue;
      ContactEvent e = makeEvent(ContactEvent::Kind::Exit, prev);
      e.toA = prev.enteredA;
      e.toB = prev.enteredB;
      events.push_back(e);
      continue;
    }
    const Touch& t = touches[j++];
    PairRecord next{t.key, t.a, t.b, t.trigger, false, false};
    ContactEvent::Kind kind = ContactEvent::Kind::Enter;
    if (i < pairs.size() && pairs[i].key == t.key) {
      const PairRecord& prev = pairs[i++];
      if (prev.trigger == t.trigger && prev.entered()) {
        next.enteredA = prev.enteredA;
        next.enteredB = prev.enteredB;
        kind = ContactEvent::Kind::Stay;
      } else if (prev.entered()) {
        // A collider turned trigger (or back): the old kind of contact ends first.
        ContactEvent e = makeEvent(ContactEvent::Kind::Exit, prev);
        e.toA = prev.enteredA;
        e.toB = prev.enteredB;
        events.push_back(e);
      }
    }
    ContactEvent e = makeEvent(kind, next);
    e.impulseOnA = t.impulseOnA;
    e.firstContact = t.first;
    e.contactCount = t.count;
    e.pairIndex = static_cast<uint32_t>(nextPairs.size());
    events.push_back(e);
    nextPairs.push_back(next);
    t.a->pairStamp = t.b->pairStamp = pairsStamp;
  }
  pairs.swap(nextPairs);

  ++delivering;
  for (const ContactEvent& e : events) Deliver(e);
  --delivering;
}

void PhysicsWorld::Impl::Deliver(const ContactEvent& e) {
  using Kind = ContactEvent::Kind;
  if (e.kind == Kind::Exit) {
    // The pair is already gone; each side hears the exit if it heard the enter.
    if (e.toA) DeliverSide(Kind::Exit, e.trigger, e.colliderA, e.a, e.colliderB, e.b, Vec3(0), 0, 0, false);
    if (e.toB) DeliverSide(Kind::Exit, e.trigger, e.colliderB, e.b, e.colliderA, e.a, Vec3(0), 0, 0, true);
    return;
  }
  // Earlier callbacks may have removed either collider, and with it the pair: then nothing is said.
  // The record is where the step put it unless such a removal moved it.
  auto live = [&]() -> PairRecord* {
    PairRecord* r = e.pairIndex < pairs.size() && pairs[e.pairIndex].key == e.key ? &pairs[e.pairIndex]
                                                                                  : FindPair(pairs, e.key);
    return r && r->a == e.a && r->b == e.b ? r : nullptr;
  };
  PairRecord* r = live();
  if (!r) return;
  if (e.kind == Kind::Enter) r->enteredA = true;
  if (r->enteredA)
    DeliverSide(e.kind, e.trigger, e.colliderA, e.a, e.colliderB, e.b, e.impulseOnA, e.firstContact,
                e.contactCount, false);
  r = live();
  if (!r) return;
  if (e.kind == Kind::Enter) r->enteredB = true;
  if (r->enteredB)
    DeliverSide(e.kind, e.trigger, e.colliderB, e.b, e.colliderA, e.a, e.impulseOnA, e.firstContact,
                e.contactCount, true);
}

void PhysicsWorld::Impl::DeliverSide(ContactEvent::Kind kind, bool trigger, Collider* self,
                                     ColliderProxy* selfProxy, Collider* other, ColliderProxy* otherProxy,
                                     const Vec3& impulse, uint32_t first, uint32_t count, bool flip) {
  using Kind = ContactEvent::Kind;
  GameObject* targets[2] = {selfProxy->gameObject, nullptr};
  BodyState* selfBody = selfProxy->alive ? selfProxy->body : nullptr;
  // A body's shape is always on the body's own object; only its other colliders may sit below it.
  if (selfBody && !selfProxy->isBodyShape && &selfBody->transform->gameObject() != targets[0])
    targets[1] = &selfBody->transform->gameObject();
  // Most colliders sit on objects where nothing listens (walls, floors, bodies of bare props).
  const uint8_t hook = trigger ? Component::TRIGGER_HOOKS : Component::COLLISION_HOOKS;
  if (!(targets[0]->componentHooks() & hook) && !(targets[1] && targets[1]->componentHooks() & hook)) return;

  // One reusable Collision per nesting level (a callback may end other pairs while it runs).
  if (collisionPool.size() <= sideDepth) collisionPool.push_back(std::make_unique<Collision>());
  Collision& collision = *collisionPool[sideDepth];
  struct Depth {
    size_t& d;
    ~Depth() { --d; }
  } depth{++sideDepth};
  collision.contacts.clear();
  if (!trigger) {
    BodyState* otherBody = otherProxy->alive ? otherProxy->body : nullptr;
    collision.collider = other;
    collision.gameObject = otherProxy->gameObject;
    collision.rigidbody = otherBody ? otherBody->rb : nullptr;
    collision.thisCollider = self;
    collision.impulse = flip ? -impulse : impulse;
    auto velocityOf = [](BodyState* b) {
      return b && b->inWorld ? FromBt(b->body->getLinearVelocity()) : Vec3(0);
    };
    collision.relativeVelocity = velocityOf(selfBody) - velocityOf(otherBody);
    collision.contacts.assign(contacts.begin() + first, contacts.begin() + first + count);
    if (flip)
      for (ContactPoint& cp : collision.contacts) cp.normal = -cp.normal;
  }
  for (GameObject* target : targets) {
    if (!target || !(target->componentHooks() & hook)) continue;
    // Callbacks may add components (appended past n) but none is freed before the frame ends.
    const size_t n = target->components().size();
    for (size_t k = 0; k < n && k < target->components().size(); ++k) {
      Component* c = target->components()[k].get();
      if (!(c->hooks() & hook) || !Listens(c, unloadingScene)) continue;
      switch (kind) {
        case Kind::Enter:
          if (trigger)
            CallHook(c, "OnTriggerEnter", [&] { c->OnTriggerEnter(*other); });
          else
            CallHook(c, "OnCollisionEnter", [&] { c->OnCollisionEnter(collision); });
          break;
        case Kind::Stay:
          if (trigger)
            CallHook(c, "OnTriggerStay", [&] { c->OnTriggerStay(*other); });
          else
            CallHook(c, "OnCollisionStay", [&] { c->OnCollisionStay(collision); });
          break;
        case Kind::Exit:
          if (trigger)
            CallHook(c, "OnTriggerExit", [&] { c->OnTriggerExit(*other); });
          else
            CallHook(c, "OnCollisionExit", [&] { c->OnCollisionExit(collision); });
          break;
      }
    }
  }
}

void PhysicsWorld::Impl::ExitPairsOf(ColliderProxy* p) {
  if (p->pairStamp != pairsStamp) return;  // in no pair of the last step
  std::vector<PairRecord> gone;
  std::erase_if(pairs, [&](const PairRecord& r) {
    if (r.a != p && r.b != p) return false;
    gone.push_back(r);
    return true;
  });
  ++delivering;
  for (const PairRecord& r : gone) {
    if (r.enteredA)
      DeliverSide(ContactEvent::Kind::Exit, r.trigger, r.a->collider, r.a, r.b->collider, r.b, Vec3(0), 0, 0,
                  false);
    if (r.enteredB)
      DeliverSide(ContactEvent::Kind::Exit, r.trigger, r.b->collider, r.b, r.a->collider, r.a, Vec3(0), 0, 0,
                  true);
  }
  --delivering;
}

void PhysicsWorld::Impl::FreeGraveyard() {
  if (delivering == 0) graveyard.clear();
}

// ---------------------------------------------------------------------------------- public face

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}
void PhysicsWorld::SetGravity(const Vec3& g) {
  impl_->gravity = g;
  impl_->dynamics.setGravity(ToBt(g));
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
    Log::Error("[PhysicsWorld] IgnoreLayerCollision: layers must be 0..31, not {} and {}", layerA, layerB);
    return;
  }
  if (GetIgnoreLayerCollision(layerA, layerB) == ignore) return;
  const uint32_t bitA = 1u << layerA, bitB = 1u << layerB;
  if (ignore) {
    impl_->ignore[layerA] |= bitB;
    impl_->ignore[layerB] |= bitA;
  } else {
    impl_->ignore[layerA] &= ~bitB;
    impl_->ignore[layerB] &= ~bitA;
  }
  // Pairs cached by the broadphase were filtered under the old table: let it find them again.
  for (auto& p : impl_->colliders)
    if (p->layer == layerA || p->layer == layerB)
      if (btCollisionObject* o = p->object(); o && o->getBroadphaseHandle())
        impl_->dynamics.refreshBroadphaseProxy(o);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
  return impl_->Ignored(layerA, layerB);
}

int PhysicsWorld::CollisionMask(int layer) const {
  if (!ValidLayer(layer)) return 0;
  return static_cast<int>(~impl_->ignore[layer]);
}

size_t PhysicsWorld::colliderCount() const {
  return impl_->colliders.size();
}
size_t PhysicsWorld::bodyCount() const {
  return impl_->bodies.size();
}

void PhysicsWorld::SyncTransforms() {
  impl_->Sync();
}

void PhysicsWorld::SceneUnloading(World&, const std::string&) {
  impl_->unloadingScene = true;
}

void PhysicsWorld::EndFrame(World&) {
  impl_->unloadingScene = false;
}

void PhysicsWorld::FixedStep(World& world) {
  Impl& m = *impl_;
  m.unloadingScene = false;
  m.fixedDelta = static_cast<float>(world.time().fixedDeltaTime());
  m.Sync();
  // maxSubSteps 0: one step of exactly the fixed delta, no interpolation.
  m.dynamics.stepSimulation(m.fixedDelta, 0, m.fixedDelta);
  m.WriteBack();
  m.Dispatch();
  m.FreeGraveyard();
}

void PhysicsWorld::AddCollider(Collider& c) {
  impl_->AddCollider(c);
}
void PhysicsWorld::RemoveCollider(Collider& c) {
  impl_->RemoveCollider(c);
}
void PhysicsWorld::AddBody(Rigidbody& rb) {
  impl_->AddBody(rb);
}
void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  impl_->RemoveBody(rb);
}

// ---------------------------------------------------------------------------------------- queries

namespace {

bool Accepts(const ColliderProxy* p, int mask, bool triggers) {
  return p && p->alive && LayerInMask(p->layer, mask) && (triggers || !p->trigger);
}

bool HitTriggers(QueryTriggers q, bool global) {
  return q == QueryTriggers::UseGlobal ? global : q == QueryTriggers::Collide;
}

RaycastHit MakeHit(const ColliderProxy* p, const Vec3& point, const Vec3& normal, float distance) {
  RaycastHit h;
  h.collider = p->collider;
  h.rigidbody = p->body ? p->body->rb : nullptr;
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  return h;
}

// Hits with the registration id of their collider, which breaks ties of distance.
using IdHits = std::vector<std::pair<uint32_t, RaycastHit>>;

std::vector<RaycastHit> Sorted(IdHits& hits) {
  std::sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) {
    if (x.second.distance != y.second.distance) return x.second.distance < y.second.distance;
    return x.first < y.first;
  });
  std::vector<RaycastHit> out;
  out.reserve(hits.size());
  for (auto& h : hits) out.push_back(h.second);
  return out;
}

struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
  int mask;
  bool triggers;
  RayFilter(const btVector3& from, const btVector3& to, int m, bool t)
      : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accepts(ProxyOf(proxy), mask, triggers);
  }
};

struct AllRayFilter : btCollisionWorld::AllHitsRayResultCallback {
  int mask;
  bool triggers;
  AllRayFilter(const btVector3& from, const btVector3& to, int m, bool t)
      : AllHitsRayResultCallback(from, to), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accepts(ProxyOf(proxy), mask, triggers);
  }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe;
  int mask;
  bool triggers;
  std::vector<ColliderProxy*> found;
  OverlapCollector(const btCollisionObject* p, int m, bool t) : probe(p), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accepts(ProxyOf(proxy), mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const btCollisionObject* o =
        w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    if (ColliderProxy* p = ProxyOf(o)) found.push_back(p);
    return 0;
  }
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  struct Best {
    ColliderProxy* proxy;
    float fraction;
    Vec3 point, normal;
  };
  int mask;
  bool triggers;
  const std::vector<ColliderProxy*>* skip;
  std::vector<Best> best;
  SweepCollector(int m, bool t, const std::vector<ColliderProxy*>* s) : mask(m), triggers(t), skip(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    ColliderProxy* p = ProxyOf(proxy);
    return Accepts(p, mask, triggers) && !std::binary_search(skip->begin(), skip->end(), p);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    ColliderProxy* p = ProxyOf(r.m_hitCollisionObject);
    if (!p) return m_closestHitFraction;
    Vec3 normal = FromBt(normalInWorldSpace
                             ? r.m_hitNormalLocal
                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
    if (glm::dot(normal, normal) > 0) normal = glm::normalize(normal);
    for (Best& b : best)
      if (b.proxy == p) {
        if (r.m_hitFraction < b.fraction) b = {p, r.m_hitFraction, FromBt(r.m_hitPointLocal), normal};
        return m_closestHitFraction;
      }
    best.push_back({p, r.m_hitFraction, FromBt(r.m_hitPointLocal), normal});
    // Leaving the closest fraction at 1 keeps every object in the sweep, not only the nearest.
    return m_closestHitFraction;
  }
};

std::vector<ColliderProxy*> OverlapProxies(btCollisionWorld& world, const Vec3& centre, float radius,
                                           int mask, bool triggers) {
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
  OverlapCollector collector(&probe, mask, triggers);
  world.contactTest(&probe, collector);
  auto& found = collector.found;
  std::sort(found.begin(), found.end(), [](ColliderProxy* x, ColliderProxy* y) { return x->id < y->id; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return std::move(found);
}

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask, QueryTriggers triggers) const {
  impl_->Flush();
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return false;
  const Vec3 dir = direction / len;
  const float dist = std::min(maxDistance, MAX_QUERY_DISTANCE);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
  RayFilter cb(from, to, layerMask, HitTriggers(triggers, queriesHitTriggers));
  impl_->dynamics.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  const ColliderProxy* p = ProxyOf(cb.m_collisionObject);
  if (!p) return false;
  hit = MakeHit(p, FromBt(cb.m_hitPointWorld), glm::normalize(FromBt(cb.m_hitNormalWorld)),
                cb.m_closestHitFraction * dist);
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 int layerMask, QueryTriggers triggers) const {
  impl_->Flush();
  IdHits hits;
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return {};
  const Vec3 dir = direction / len;
  const float dist = std::min(maxDistance, MAX_QUERY_DISTANCE);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
  AllRayFilter cb(from, to, layerMask, HitTriggers(triggers, queriesHitTriggers));
  impl_->dynamics.rayTest(from, to, cb);
  for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
    const ColliderProxy* p = ProxyOf(cb.m_collisionObjects[i]);
    if (!p) continue;
    const float d = cb.m_hitFractions[i] * dist;
    // A mesh reports each triangle the ray crosses; its nearest one stands for it.
    auto same = std::find_if(hits.begin(), hits.end(), [&](const auto& h) { return h.first == p->id; });
    if (same != hits.end() && same->second.distance <= d) continue;
    RaycastHit h =
        MakeHit(p, FromBt(cb.m_hitPointWorld[i]), glm::normalize(FromBt(cb.m_hitNormalWorld[i])), d);
    if (same != hits.end())
      same->second = h;
    else
      hits.emplace_back(p->id, h);
  }
  return Sorted(hits);
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                                    float maxDistance, int layerMask,
                                                    QueryTriggers triggers) const {
  impl_->Flush();
  IdHits hits;
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance >= 0)) return {};
  const Vec3 dir = direction / len;
  const bool withTriggers = HitTriggers(triggers, queriesHitTriggers);
  std::vector<ColliderProxy*> start =
      OverlapProxies(impl_->dynamics, origin, radius, layerMask, withTriggers);
  for (ColliderProxy* p : start) hits.emplace_back(p->id, MakeHit(p, Vec3(0), -dir, 0));
  const float dist = std::min(maxDistance, MAX_QUERY_DISTANCE);
  if (dist > 0) {
    std::sort(start.begin(), start.end());
    btSphereShape sphere(std::max(radius, 1e-4f));
    SweepCollector cb(layerMask, withTriggers, &start);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * dist));
    impl_->dynamics.convexSweepTest(&sphere, from, to, cb, 0.f);
    for (const auto& b : cb.best)
      hits.emplace_back(b.proxy->id, MakeHit(b.proxy, b.point, b.normal, b.fraction * dist));
  }
  return Sorted(hits);
}

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                              float maxDistance, int layerMask, QueryTriggers triggers) const {
  auto hits = SphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers);
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& centre, float radius, int layerMask,
                                                   QueryTriggers triggers) const {
  impl_->Flush();
  std::vector<Collider*> out;
  for (ColliderProxy* p :
       OverlapProxies(impl_->dynamics, centre, radius, layerMask, HitTriggers(triggers, queriesHitTriggers)))
    out.push_back(p->collider);
  return out;
}

}  // namespace engine
