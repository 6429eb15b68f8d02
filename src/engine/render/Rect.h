#pragma once
// An axis-aligned rectangle: x, y is its bottom-left corner (screen pixels or viewport units).
#include <algorithm>

#include "engine/math/Math.h"

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  static Rect MinMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width / 2, y + height / 2}; }
  Vec2 size() const { return {width, height}; }
  // Edges count as inside.
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  Rect Intersect(const Rect& o) const {
    const Vec2 lo = glm::max(min(), o.min()), hi = glm::min(max(), o.max());
    return MinMax(lo, glm::max(lo, hi));
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace engine
