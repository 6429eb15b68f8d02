/*
 * Turns the local geometry that a subclass reports through shape() into world space: bounds,
 * triangles, and the pose and dimensions the physics builds from. WorldPoseOf gives position,
 * rotation and signed scale, and ScaleShape folds that scale into non-negative primitive
 * dimensions. Primitives are then sized around the origin and only rotated and moved, while meshes
 * take the object's full matrix. Enabling registers the collider with the World's PhysicsWorld and
 * disabling removes it.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <limits>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void Collider::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, isTrigger);
}

ColliderPose WorldPoseOf(const Collider& collider, const ColliderShape& shape) {
  const Transform& t = collider.transform();
  ColliderPose pose;
  pose.rotation = t.rotation();
  pose.scale = t.lossyScale();
  // The centre is scaled per axis before it is rotated: (1, 0, 0) at scale (2, 1, 1), turned 90
  // degrees about Y, lands 2 units along -Z.
  pose.position = t.position() + pose.rotation * (shape.center * pose.scale);
  return pose;
}

ScaledShape ScaleShape(const ColliderShape& shape, const Vec3& scale) {
  const Vec3 s = glm::abs(scale);
  ScaledShape out;
  switch (shape.kind) {
    case ColliderShape::Kind::Box:
      out.halfExtents = glm::abs(shape.size) * 0.5f * s;
      break;
    case ColliderShape::Kind::Sphere:
      out.radius = std::abs(shape.radius) * std::max({s.x, s.y, s.z});
      out.halfExtents = Vec3(out.radius);
      break;
    case ColliderShape::Kind::Capsule: {
      const int axis = std::clamp(shape.axis, 0, 2);
      // The remainders pick the other two axes: for Y (1) they are 2 and 0.
      const float cross = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      out.radius = std::abs(shape.radius) * cross;
      // Radius 0.5 and height 2 along Y at scale (3, 1, 1) give radius 1.5 and half height max(1,
      // 1.5) = 1.5, which is a sphere.
      out.halfHeight = std::max(std::abs(shape.height) * s[axis] * 0.5f, out.radius);
      out.halfExtents = Vec3(out.radius);
      out.halfExtents[axis] = out.halfHeight;
      break;
    }
    case ColliderShape::Kind::Mesh:
      break;
  }
  return out;
}

Bounds Collider::bounds() const {
  const ColliderShape s = shape();
  const ColliderPose pose = WorldPoseOf(*this, s);
  if (s.kind == ColliderShape::Kind::Mesh) {
    // Without vertices the loop below would leave lo above hi, so the result is a zero-size box.
    if (!s.mesh || s.mesh->vertices.empty()) return Bounds(pose.position, Vec3(0));
    const Mat4 m = transform().localToWorldMatrix();
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const Vec3& v : s.mesh->vertices) {
      const Vec3 w(m * Vec4(v, 1));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
    return Bounds::FromMinMax(lo, hi);
  }
  const ScaledShape d = ScaleShape(s, pose.scale);
  if (s.kind == ColliderShape::Kind::Sphere) return Bounds(pose.position, Vec3(2 * d.radius));
  // A rotated box (or the capsule's core segment) spans |R| times its half extents on each world axis.
  const glm::mat3 r = glm::mat3_cast(pose.rotation);
  Vec3 local = d.halfExtents;
  float pad = 0;
  if (s.kind == ColliderShape::Kind::Capsule) {
    local = Vec3(0);
    local[std::clamp(s.axis, 0, 2)] = d.halfHeight - d.radius;
    pad = d.radius;
  }
  Vec3 extents(0);
  // Each column is a local axis in world space: half extents (2, 1, 1) turned 90 degrees about Z
  // become (1, 2, 1).
  for (int col = 0; col < 3; ++col) extents += glm::abs(r[col]) * local[col];
  return Bounds(pose.position, (extents + Vec3(pad)) * 2.f);
}

// A disabled body is passed over, so the search can go on to one on an ancestor.
Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto* rb : t->gameObject().GetComponents<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

void Collider::AppendWorldTriangles(TriangleMesh& out) const {
  const ColliderShape s = shape();
  const ColliderPose pose = WorldPoseOf(*this, s);
  if (s.kind == ColliderShape::Kind::Mesh) {
    if (s.mesh) out.Append(*s.mesh, transform().localToWorldMatrix());
    return;
  }
  const ScaledShape d = ScaleShape(s, pose.scale);
  TriangleMesh local;
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      local = TriangleMesh::Box(Vec3(0), d.halfExtents * 2.f);
      break;
    case ColliderShape::Kind::Sphere:
      local = TriangleMesh::Sphere(Vec3(0), d.radius);
      break;
    case ColliderShape::Kind::Capsule:
      local = TriangleMesh::Capsule(Vec3(0), d.radius, d.halfHeight * 2.f, std::clamp(s.axis, 0, 2));
      break;
    case ColliderShape::Kind::Mesh:
      break;
  }
  // The dimensions already include the scale, so this matrix must not apply it again.
  out.Append(local, glm::translate(Mat4(1), pose.position) * glm::mat4_cast(pose.rotation));
}

// The World's services live as long as its objects, so the service found once is kept.
void Collider::OnEnable() {
  if (!physics_) physics_ = &world().Service<PhysicsWorld>();
  physics_->AddCollider(*this);
}
void Collider::OnDisable() {
  if (physics_) physics_->RemoveCollider(*this);
}

}  // namespace engine
