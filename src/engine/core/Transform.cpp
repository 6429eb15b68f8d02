/*
 * Computes world poses on demand by walking up the parent links; no world value is cached. World
 * setters convert into the parent's space and store local values, then take a change stamp. Links
 * are kept on both sides, as a parent pointer and an ordered child list, with the World's root
 * list serving objects that have no parent.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

Transform* Transform::parent() const {
  return parent_ ? &parent_->transform() : nullptr;
}

Mat4 Transform::localToWorldMatrix() const {
  // Scales first, then rotates, then translates; the parent's matrix applies last. A child at
  // local (1,0,0) under an unrotated parent at (0,5,0) with scale 2 lands at (2,5,0).
  Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1), localScale_);
  return parent_ ? parent_->transform().localToWorldMatrix() * local : local;
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  // Only the parent's matrix is needed: an object's own rotation and scale do not move its origin.
  return Vec3(parent_->transform().localToWorldMatrix() * Vec4(localPosition_, 1));
}

Quat Transform::rotation() const {
  return parent_ ? parent_->transform().rotation() * localRotation_ : localRotation_;
}

// Multiplies per axis and ignores rotation, so it is approximate when a rotated child sits under
// an unevenly scaled parent.
Vec3 Transform::lossyScale() const {
  return parent_ ? parent_->transform().lossyScale() * localScale_ : localScale_;
}

// Moving an ancestor changes this world pose without touching this stamp. With stamps 4 here, 9 on
// the parent and 7 above it the answer is 9, so a copy read at counter 8 is out of date.
uint64_t Transform::HierarchyStamp() const {
  uint64_t newest = stamp_;
  for (const GameObject* o = parent_; o; o = o->transform_.parent_)
    newest = std::max(newest, o->transform_.stamp_);
  return newest;
}

void Transform::SetPosition(const Vec3& world) {
  localPosition_ = parent_ ? Vec3(parent_->transform().worldToLocalMatrix() * Vec4(world, 1)) : world;
  Stamp();
}

void Transform::SetRotation(const Quat& world) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->transform().rotation()) * world : world);
  Stamp();
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
  SetRotation(LookRotation(worldPoint - position(), worldUp));
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  return Vec3(localToWorldMatrix() * Vec4(local, 1));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  return Vec3(worldToLocalMatrix() * Vec4(world, 1));
}

// A transform counts as its own child, which is how SetParent also refuses parenting an object to
// itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* target = newParent ? &newParent->gameObject() : nullptr;
  if (target == parent_) return;
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("[Transform] cannot parent {} under its own child {}", owner_.name(), target->name());
    return;
  }
  // Read before relinking, while the old parent chain still defines the world pose.
  const Vec3 pos = position();
  const Quat rot = rotation();
  const Vec3 scale = lossyScale();
  World& world = owner_.world();
  auto& oldSiblings = parent_ ? parent_->transform().children_ : world.roots_;
  std::erase(oldSiblings, &owner_);
  parent_ = target;
  auto& newSiblings = parent_ ? parent_->transform().children_ : world.roots_;
  newSiblings.push_back(&owner_);
  Stamp();
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    // World scale 6 under a parent of scale 2 gives local 3. An axis where the parent's scale is 0
    // cannot be divided, so it takes the world value.
    const Vec3 parentScale = parent_ ? parent_->transform().lossyScale() : Vec3(1);
    localScale_ = Vec3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                       parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                       parentScale.z != 0 ? scale.z / parentScale.z : scale.z);
  }
  world.RefreshSubtree(&owner_);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent()) t = t->parent();
  return t;
}

Transform* Transform::GetChild(size_t index) const {
  return index < children_.size() ? &children_[index]->transform() : nullptr;
}

// The first child with a matching name wins at each step and there is no backtracking: with two
// children "Body", only the first is searched for "Head". An empty path gives nullptr.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto* child : current->children_)
      if (child->name() == part) {
        next = &child->transform();
        break;
      }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

int Transform::GetSiblingIndex() const {
  const auto& siblings = parent_ ? parent_->transform().children_ : owner_.world().roots_;
  auto it = std::find(siblings.begin(), siblings.end(), &owner_);
  return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto& siblings = parent_ ? parent_->transform().children_ : owner_.world().roots_;
  std::erase(siblings, &owner_);
  // Clamped after the removal, so the index counts positions among the other siblings. In A, B, C,
  // moving A to 1 gives B, A, C; moving it to 9 clamps to 2 and gives B, C, A.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, &owner_);
}

void Transform::SetAsLastSibling() {
  auto& siblings = parent_ ? parent_->transform().children_ : owner_.world().roots_;
  // The size still counts this object, so it is one too high; the clamp brings it to the end.
  SetSiblingIndex(static_cast<int>(siblings.size()));
}

}  // namespace engine
