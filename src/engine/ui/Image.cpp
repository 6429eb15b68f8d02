/*
 * Draws a textured or plain rectangle, whole, rounded or partly filled. FillTriangles and
 * RoundedTriangles build the shape in a unit square with y pointing up, independent of the
 * element's size. Paint then maps those points onto the element's corners, after shrinking the
 * area if the texture's aspect is to be kept. The unmapped points go to the painter as well,
 * beside the mapped ones.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Image);

void Image::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  ARENA_FIELD(v, texture);
  ARENA_FIELD(v, type);
  ARENA_FIELD(v, fillMethod);
  ARENA_FIELD(v, fillOrigin);
  ARENA_FIELD(v, fillAmount);
  ARENA_FIELD(v, fillClockwise);
  ARENA_FIELD(v, preserveAspect);
  ARENA_FIELD(v, cornerRadius);
}

std::shared_ptr<Texture> Image::shownTexture() const {
  // The override wins over the authored path. With neither there is no texture, and Paint still
  // draws the shape with a null one.
  if (override_) return override_;
  if (texture.empty()) return nullptr;
  return world().Service<Renderer>().LoadTexture(texture);
}

namespace {

// A point on the unit square's boundary (-1..1) in the direction of `degrees` clockwise from up.
Vec2 SquareEdge(float degrees) {
  const float r = degrees * DEG2RAD;
  const Vec2 d(std::sin(r), std::cos(r));
  // Scales the longer component to 1: at 45 degrees (0.71, 0.71) becomes the corner (1, 1). That
  // component is at least about 0.71, so the division is never by zero.
  const float k = 1.f / std::max(std::abs(d.x), std::abs(d.y));
  return d * k;
}

}  // namespace

std::vector<Vec2> Image::FillTriangles() const {
  std::vector<Vec2> out;
  auto quad = [&](Vec2 lo, Vec2 hi) { out.insert(out.end(), {lo, {hi.x, lo.y}, hi, lo, hi, {lo.x, hi.y}}); };
  const float f = Clamp01(fillAmount);
  // A simple image ignores fillAmount, so even an amount of 0 draws it whole.
  if (type == ImageType::Simple) {
    quad({0, 0}, {1, 1});
    return out;
  }
  if (f <= 0) return out;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      if (fillOrigin == 1)
        quad({1 - f, 0}, {1, 1});
      else
        quad({0, 0}, {f, 1});
      return out;
    case FillMethod::Vertical:
      if (fillOrigin == 1)
        quad({0, 1 - f}, {1, 1});
      else
        quad({0, 0}, {1, f});
      return out;
    case FillMethod::Radial360: {
      // Angles clockwise from up; the origin names the side the fill starts from.
      static constexpr float START[4] = {180, 90, 0, 270};
      // The double modulo keeps odd origins inside the table: -1 becomes 3 and 5 becomes 1.
      const float start = START[((fillOrigin % 4) + 4) % 4];
      const float sweep = 360 * f * (fillClockwise ? 1.f : -1.f);
      std::vector<float> angles{start};
      // Corners of the square lie at 45 + 90k degrees; include those the sweep passes.
      for (int k = -8; k <= 8; ++k) {
        const float corner = 45.f + 90.f * static_cast<float>(k);
        const float rel = (corner - start) * (fillClockwise ? 1.f : -1.f);
        if (rel > 0 && rel < std::abs(sweep)) angles.push_back(corner);
      }
      // The start angle stays first; the corners after it are put in the order the sweep meets
      // them.
      std::sort(angles.begin() + 1, angles.end(),
                [&](float a, float b) { return fillClockwise ? a < b : a > b; });
      angles.push_back(start + sweep);
      const Vec2 centre(0.5f, 0.5f);
      for (size_t i = 0; i + 1 < angles.size(); ++i) {
        const Vec2 a = centre + SquareEdge(angles[i]) * 0.5f, b = centre + SquareEdge(angles[i + 1]) * 0.5f;
        // The points are swapped for a clockwise sweep so that both directions give
        // counter-clockwise triangles, like the quads above.
        if (fillClockwise)
          out.insert(out.end(), {centre, b, a});
        else
          out.insert(out.end(), {centre, a, b});
      }
      return out;
    }
  }
  return out;
}

std::vector<Vec2> Image::RoundedTriangles(float rx, float ry) {
  constexpr int SEGMENTS = 6;  // per corner: smooth at button sizes, cheap to draw
  // The radii are fractions of the width and height. At 0.5 neighbouring arcs meet in the middle
  // of a side, and anything larger would make them cross.
  rx = std::clamp(rx, 0.f, 0.5f);
  ry = std::clamp(ry, 0.f, 0.5f);
  // The outline counter-clockwise from the bottom-right corner's arc.
  const Vec2 centres[4] = {{1 - rx, ry}, {1 - rx, 1 - ry}, {rx, 1 - ry}, {rx, ry}};
  std::vector<Vec2> outline;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= SEGMENTS; ++i) {
      const float a =
          (static_cast<float>(c) * 90.f - 90.f + 90.f * static_cast<float>(i) / SEGMENTS) * DEG2RAD;
      outline.push_back(centres[c] + Vec2(std::cos(a) * rx, std::sin(a) * ry));
    }
  std::vector<Vec2> out;
  const Vec2 centre(0.5f, 0.5f);
  for (size_t i = 0; i < outline.size(); ++i)
    out.insert(out.end(), {centre, outline[i], outline[(i + 1) % outline.size()]});
  return out;
}

void Image::Paint(Painter2D& painter, const PaintContext& context) const {
  const Color c = FinalColor(context);
  if (c.a <= 0) return;
  auto tex = shownTexture();
  Vec3 corners[4];
  rectTransform().GetWorldCorners(corners);
  // The rectangle is kept as an origin and two edge vectors, so a rotated element is drawn
  // rotated.
  Vec2 o(corners[0]), ex = Vec2(corners[1]) - o, ey = Vec2(corners[3]) - o;
  if (preserveAspect && tex && !tex->empty()) {
    const float w = glm::length(ex), h = glm::length(ey);
    const float texAspect = static_cast<float>(tex->width()) / static_cast<float>(tex->height());
    if (w > 0 && h > 0) {
      // A 200 by 100 element with a square texture is too wide: k is 0.5, so the origin moves in
      // by 50 and the drawn width becomes 100.
      if (w / h > texAspect) {
        const float k = (h * texAspect) / w;
        o += ex * (1 - k) / 2.f;
        ex *= k;
      } else {
        const float k = (w / texAspect) / h;
        o += ey * (1 - k) / 2.f;
        ey *= k;
      }
    }
  }
  std::vector<Vec2> tris;
  const Vec2 size = rectTransform().size();
  // Dividing by each side separately keeps corners round once stretched: a radius of 10 on 100 by
  // 40 gives 0.1 and 0.25. The size check guards the division.
  if (type == ImageType::Simple && cornerRadius > 0 && size.x > 0 && size.y > 0)
    tris = RoundedTriangles(cornerRadius / size.x, cornerRadius / size.y);
  else
    tris = FillTriangles();
  if (tris.empty()) return;
  std::vector<Vec2> points(tris.size());
  for (size_t i = 0; i < tris.size(); ++i) points[i] = o + ex * tris[i].x + ey * tris[i].y;
  painter.Triangles(points.data(), tris.data(), tris.size(), c, tex.get());
}

}  // namespace engine
