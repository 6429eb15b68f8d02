#pragma once
// An axis-aligned box in world space: what a collider covers, used by queries, explosion fall-off
// and the game's range estimates.
#include "engine/math/Math.h"

namespace engine {

struct Bounds {
  Vec3 center{0, 0, 0};
  Vec3 extents{0, 0, 0};  // half the size on each axis

  Bounds() = default;
  Bounds(const Vec3& center_, const Vec3& size) : center(center_), extents(size * 0.5f) {}
  static Bounds FromMinMax(const Vec3& min, const Vec3& max) { return Bounds((min + max) * 0.5f, max - min); }

  Vec3 size() const { return extents * 2.f; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }

  bool Contains(const Vec3& p) const {
    const Vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
  // The point of the box nearest to p (p itself when inside).
  Vec3 ClosestPoint(const Vec3& p) const { return glm::clamp(p, min(), max()); }
  float SqrDistance(const Vec3& p) const {
    const Vec3 d = p - ClosestPoint(p);
    return glm::dot(d, d);
  }
  bool Intersects(const Bounds& o) const {
    const Vec3 d = glm::abs(o.center - center);
    const Vec3 e = extents + o.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
  }
  void Encapsulate(const Vec3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) {
    *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
  }
};

}  // namespace engine
