/*
 * Generates the six primitive meshes in code and hands them out as shared constants. Flat faces
 * come from AddQuad, round surfaces from AddLathe and the cylinder's caps from AddDisc. Each
 * helper appends to the mesh it is given and offsets its indices by the vertices already there, so
 * one shape can combine several calls. Primitive() runs all the builders on its first call,
 * computes their bounds and then serves the same objects from a static table.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

// Appends a parallelogram with corners origin, +u, +u+v and +v. The corners get their own
// vertices, so neighbouring faces share no normals and box edges stay sharp.
void AddQuad(Mesh& m, Vec3 origin, Vec3 u, Vec3 v, Vec3 normal) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({origin, normal, {0, 0}});
  m.vertices.push_back({origin + u, normal, {1, 0}});
  m.vertices.push_back({origin + u + v, normal, {1, 1}});
  m.vertices.push_back({origin + v, normal, {0, 1}});
  // Order the triangles so that their cross product points along `normal`.
  const bool flip = glm::dot(glm::cross(u, v), normal) < 0;
  // The plane needs the flip: u = (10, 0, 0) and v = (0, 0, 10) have a cross product pointing down
  // -Y, while its normal is +Y.
  if (!flip) {
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  } else {
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
}

Mesh MakeBox() {
  Mesh m;
  const float h = 0.5f;
  AddQuad(m, {-h, -h, h}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  AddQuad(m, {h, -h, -h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
  AddQuad(m, {h, -h, h}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  AddQuad(m, {-h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
  AddQuad(m, {-h, h, h}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  AddQuad(m, {-h, -h, -h}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  return m;
}

// A surface of revolution around Y from a profile of (radius, height) points listed bottom to top.
void AddLathe(Mesh& m, const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int segments,
              float vStart, float vEnd) {
  // `normals` holds (outward, up) pairs and must have an entry for each profile point; `segments`
  // must be above 0, as it is a divisor.
  const auto base = static_cast<uint32_t>(m.vertices.size());
  const int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r) {
    // Runs up to s == segments, so the seam has two columns in the same place, one with u = 0 and
    // one with u = 1. Sharing a column would squeeze the whole texture backwards into the last
    // segment.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * PI * static_cast<float>(s) / segments;
      const float c = std::cos(a), sn = std::sin(a);
      const Vec3 p(profile[r].x * sn, profile[r].y, profile[r].x * c);
      Vec3 n(normals[r].x * sn, normals[r].y, normals[r].x * c);
      if (glm::length(n) > 0) n = glm::normalize(n);
      // v advances evenly by ring, not by height. A single ring takes vStart, which avoids
      // dividing by rings - 1 = 0.
      const float v = rings > 1 ? vStart + (vEnd - vStart) * static_cast<float>(r) / (rings - 1) : vStart;
      m.vertices.push_back({p, n, {static_cast<float>(s) / segments, v}});
    }
  }
  const uint32_t stride = segments + 1;
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a and b are neighbours on the lower ring, c and d the ones above them. With base 0 and 20
      // segments the stride is 21, so r = 1, s = 2 gives a = 23, b = 24, c = 44, d = 45. The
      // outward winding relies on the profile running bottom to top.
      const uint32_t a = base + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
      // A ring of radius 0 (a pole) makes one of the two triangles empty: leave it out.
      if (profile[r].x > 0) m.indices.insert(m.indices.end(), {a, b, d});
      if (profile[r + 1].x > 0) m.indices.insert(m.indices.end(), {a, d, c});
    }
}

// A fan around a centre vertex. The rim angles match AddLathe's, so with equal radius and segments
// the disc meets the side without gaps; its separate vertices keep the cap's flat normal.
void AddDisc(Mesh& m, float y, float radius, bool up, int segments) {
  const auto centre = static_cast<uint32_t>(m.vertices.size());
  const Vec3 n(0, up ? 1.f : -1.f, 0);
  m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
  for (int s = 0; s <= segments; ++s) {
    const float a = 2 * PI * static_cast<float>(s) / segments;
    m.vertices.push_back({{radius * std::sin(a), y, radius * std::cos(a)},
                          n,
                          {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}});
  }
  for (int s = 0; s < segments; ++s) {
    const uint32_t a = centre + 1 + s, b = a + 1;
    if (up)
      m.indices.insert(m.indices.end(), {centre, a, b});
    else
      m.indices.insert(m.indices.end(), {centre, b, a});
  }
}

Mesh MakeSphere() {
  Mesh m;
  const int stacks = 12;
  std::vector<Vec2> profile, normals;
  for (int i = 0; i <= stacks; ++i) {
    const float phi = -PI / 2 + PI * static_cast<float>(i) / stacks;
    // The poles get a radius of exactly 0 because the cosine of a rounded PI / 2 may be a tiny
    // non-zero value, which would pass AddLathe's radius test and add sliver triangles.
    const bool pole = i == 0 || i == stacks;
    profile.emplace_back(pole ? 0.f : 0.5f * std::cos(phi), 0.5f * std::sin(phi));
    normals.emplace_back(std::cos(phi), std::sin(phi));
  }
  AddLathe(m, profile, normals, 20, 0, 1);
  return m;
}

Mesh MakeCapsule() {
  Mesh m;
  const int half = 6;
  std::vector<Vec2> profile, normals;
  for (int i = 0; i <= half; ++i) {  // bottom cap
    const float phi = -PI / 2 + (PI / 2) * static_cast<float>(i) / half;
    profile.emplace_back(i == 0 ? 0.f : 0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi));
    normals.emplace_back(std::cos(phi), std::sin(phi));
  }
  // Starts with a second ring of radius 0.5 at height 0.5. The bottom cap ended with one at -0.5,
  // and the strip AddLathe puts between them is the capsule's straight side.
  for (int i = 0; i <= half; ++i) {  // top cap
    const float phi = (PI / 2) * static_cast<float>(i) / half;
    profile.emplace_back(i == half ? 0.f : 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi));
    normals.emplace_back(std::cos(phi), std::sin(phi));
  }
  AddLathe(m, profile, normals, 20, 0, 1);
  return m;
}

Mesh MakeCylinder() {
  Mesh m;
  AddLathe(m, {{0.5f, -1.f}, {0.5f, 1.f}}, {{1, 0}, {1, 0}}, 20, 0, 1);
  AddDisc(m, 1.f, 0.5f, true, 20);
  AddDisc(m, -1.f, 0.5f, false, 20);
  return m;
}

Mesh MakePlane() {
  Mesh m;
  AddQuad(m, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0});
  return m;
}

Mesh MakeQuad() {
  Mesh m;
  AddQuad(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
  return m;
}

}  // namespace

void Mesh::ComputeBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = Vec3(0);
    return;
  }
  // Starts from a real vertex, not from zero, so a mesh lying away from the origin doesn't get a
  // box stretched to reach it.
  boundsMin = boundsMax = vertices[0].position;
  for (auto& v : vertices) {
    boundsMin = glm::min(boundsMin, v.position);
    boundsMax = glm::max(boundsMax, v.position);
  }
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
  // Built once and never changed afterwards, so every runtime may share them.
  static const std::array<std::shared_ptr<const Mesh>, 6> meshes = [] {
    std::array<std::shared_ptr<const Mesh>, 6> out;
    // The order must match PrimitiveType, whose value is used as the index below.
    Mesh made[6] = {MakeBox(), MakeSphere(), MakeCapsule(), MakeCylinder(), MakePlane(), MakeQuad()};
    for (int i = 0; i < 6; ++i) {
      made[i].ComputeBounds();
      out[i] = std::make_shared<const Mesh>(std::move(made[i]));
    }
    return out;
  }();
  const int i = static_cast<int>(type);
  // A value outside the enum falls back to the box.
  return meshes[(i >= 0 && i < 6) ? i : 0];
}

}  // namespace engine
