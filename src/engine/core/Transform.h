#pragma once
// Position, rotation and scale of a GameObject relative to its parent, and the parent/child links.
// Conventions: +Y up, +Z forward, +X right; rotations are unit quaternions (see engine/math/Math.h).
//
// Change stamps: every write of the local pose or scale and every change of parent (even one that
// leaves the values as they were) takes a new stamp from the World's counter of such changes.
// A world pose read when that counter stood at `c` is still exact while `HierarchyStamp() <= c`,
// so code that keeps copies of poses (the physics) rereads only what was written since. The
// fields are private: every write goes through these methods, so no change goes unstamped.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class GameObject;

class Transform {
 public:
  // `changes` is the World's counter of transform changes (see above); it outlives the transform.
  Transform(GameObject& owner, uint64_t& changes) : owner_(owner), changes_(&changes) {}

  GameObject& gameObject() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Stamp();
  }
  void SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    Stamp();
  }
  void SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Stamp();
  }
  Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return EulerAngles(rotation()); }
  void SetPosition(const Vec3& world);
  void SetRotation(const Quat& world);
  void SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  void LookAt(const Vec3& worldPoint, const Vec3& worldUp = Vec3(0, 1, 0));
  void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * Euler(eulerDegrees)); }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

  // Hierarchy.
  Transform* parent() const;
  // Re-parents (nullptr = root). With worldPositionStays the world pose is kept, otherwise the local
  // pose is kept. A parent inside this object's own subtree is refused (logged).
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* root();
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t index) const;
  // Direct child by name, or a slash-separated path of names ("Body/Head").
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& ancestor) const;
  const std::vector<GameObject*>& children() const { return children_; }

  // Change stamps (see the top of this file).
  uint64_t stamp() const { return stamp_; }
  // The newest stamp of this transform and its ancestors.
  uint64_t HierarchyStamp() const;
  // The World's counter now: a pose read now stays exact while HierarchyStamp() is not above it.
  uint64_t StampNow() const { return *changes_; }

 private:
  friend class GameObject;
  friend class World;
  void Stamp() { stamp_ = ++*changes_; }
  GameObject& owner_;
  uint64_t* changes_;
  uint64_t stamp_ = 0;
  GameObject* parent_ = nullptr;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  std::vector<GameObject*> children_;
};

}  // namespace engine
