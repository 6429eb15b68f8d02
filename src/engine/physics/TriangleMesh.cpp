/*
 * Builds indexed triangle meshes and merges them. Spheres, capsules and cylinders start as a
 * (radius, y) profile around +Y at the origin, which Revolve turns into rings, bands and end caps;
 * a capsule is then turned to its axis, and Translate moves the result into place last. Closed
 * shapes wind counter-clockwise seen from outside, and later steps must keep that winding.
 */
#include "engine/physics/TriangleMesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

void TriangleMesh::Append(const TriangleMesh& other, const Mat4& toWorld) {
  // Read before any vertex is added, since it shifts the incoming indices: with 8 vertices
  // present, index 3 becomes 11.
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.reserve(vertices.size() + other.vertices.size());
  for (const Vec3& v : other.vertices) vertices.emplace_back(toWorld * Vec4(v, 1));
  // A negative determinant, as from scale (-1, 1, 1), turns triangles inside out, so two corners
  // are swapped to compensate.
  const bool mirrored = glm::determinant(Mat4(toWorld)) < 0;
  // One or two leftover indices that form no full triangle are ignored.
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    const uint32_t a = base + other.indices[i], b = base + other.indices[i + 1],
                   c = base + other.indices[i + 2];
    if (mirrored)
      AddTriangle(a, c, b);
    else
      AddTriangle(a, b, c);
  }
}

TriangleMesh TriangleMesh::Box(const Vec3& center, const Vec3& size) {
  TriangleMesh m;
  const Vec3 h = size * 0.5f;
  // Corner 5, binary 101, lies at +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    m.vertices.push_back(center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
  // Corner index bits: 1 = +x, 2 = +y, 4 = +z. Each face as two triangles wound outwards.
  const uint32_t faces[6][4] = {
      {0, 4, 6, 2},  // -x
      {1, 3, 7, 5},  // +x
      {0, 1, 5, 4},  // -y
      {2, 6, 7, 3},  // +y
      {0, 2, 3, 1},  // -z
      {4, 5, 7, 6},  // +z
  };
  for (auto& f : faces) {
    m.AddTriangle(f[0], f[1], f[2]);
    m.AddTriangle(f[0], f[2], f[3]);
  }
  return m;
}

namespace {

// A ring-and-segment surface of revolution about +Y: `profile` lists (radius, y) from bottom to top.
TriangleMesh Revolve(const std::vector<Vec2>& profile, int segments) {
  // The profile must not be empty, since front() and back() are read below.
  TriangleMesh m;
  segments = std::max(segments, 3);
  const int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const float a = 2.f * PI * static_cast<float>(s) / static_cast<float>(segments);
      m.vertices.emplace_back(profile[r].x * std::sin(a), profile[r].y, profile[r].x * std::cos(a));
    }
  // The modulo closes each ring: with 8 segments, s = 8 maps back to segment 0, so no seam
  // vertices are needed.
  auto at = [segments](int r, int s) { return static_cast<uint32_t>(r * segments + (s % segments)); };
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // Seen from outside, going up the profile and round by increasing angle is counter-clockwise
      // when the next segment comes first.
      m.AddTriangle(at(r, s), at(r, s + 1), at(r + 1, s + 1));
      m.AddTriangle(at(r, s), at(r + 1, s + 1), at(r + 1, s));
    }
  // Caps close the ends whose radius is not already zero.
  if (profile.front().x > 0) {
    const auto c = static_cast<uint32_t>(m.vertices.size());
    m.vertices.emplace_back(0, profile.front().y, 0);
    // This cap runs against the angle to face down; the top cap runs with it to face up.
    for (int s = 0; s < segments; ++s) m.AddTriangle(c, at(0, s + 1), at(0, s));
  }
  if (profile.back().x > 0) {
    const auto c = static_cast<uint32_t>(m.vertices.size());
    m.vertices.emplace_back(0, profile.back().y, 0);
    for (int s = 0; s < segments; ++s) m.AddTriangle(c, at(rings - 1, s), at(rings - 1, s + 1));
  }
  return m;
}

void Translate(TriangleMesh& m, const Vec3& by) {
  for (auto& v : m.vertices) v += by;
}

}  // namespace

TriangleMesh TriangleMesh::Sphere(const Vec3& center, float radius, int segments, int rings) {
  rings = std::max(rings, 2);
  std::vector<Vec2> profile;
  for (int i = 0; i <= rings; ++i) {
    const float t = PI * static_cast<float>(i) / static_cast<float>(rings) - PI * 0.5f;
    // The poles get an exact 0, since a rounded cosine could come out slightly positive and make
    // Revolve add a cap there.
    profile.emplace_back(std::abs(i == 0 || i == rings ? 0.f : radius * std::cos(t)), radius * std::sin(t));
  }
  TriangleMesh m = Revolve(profile, segments);
  Translate(m, center);
  return m;
}

TriangleMesh TriangleMesh::Capsule(const Vec3& center, float radius, float height, int axis, int segments) {
  // The height includes both hemispheres: radius 0.5 and height 2 give half = 0.5, so the ends
  // reach y = -1 and 1. A height below twice the radius yields a sphere.
  const float half = std::max(0.f, height * 0.5f - radius);
  const int cap = std::max(2, segments / 4);
  std::vector<Vec2> profile;
  for (int i = 0; i <= cap; ++i) {  // bottom hemisphere, pole first
    const float t = -PI * 0.5f + PI * 0.5f * static_cast<float>(i) / static_cast<float>(cap);
    profile.emplace_back(i == 0 ? 0.f : radius * std::cos(t), -half + radius * std::sin(t));
  }
  // Repeating the equator at +half makes the band between the two equators the straight side.
  for (int i = 0; i <= cap; ++i) {  // top hemisphere, equator first
    const float t = PI * 0.5f * static_cast<float>(i) / static_cast<float>(cap);
    profile.emplace_back(i == cap ? 0.f : radius * std::cos(t), half + radius * std::sin(t));
  }
  TriangleMesh m = Revolve(profile, segments);
  if (axis != 1) {
    // Turn +Y onto the wanted axis (a proper rotation, so the winding holds).
    const Quat q = axis == 0 ? AngleAxis(-90.f, Vec3(0, 0, 1)) : AngleAxis(90.f, Vec3(1, 0, 0));
    for (auto& v : m.vertices) v = q * v;
  }
  Translate(m, center);
  return m;
}

TriangleMesh TriangleMesh::Cylinder(const Vec3& center, float radius, float height, int segments) {
  // Two rings are enough: with a radius above 0, Revolve closes both ends with caps.
  TriangleMesh m = Revolve({{radius, -height * 0.5f}, {radius, height * 0.5f}}, segments);
  Translate(m, center);
  return m;
}

TriangleMesh TriangleMesh::Primitive(ColliderMesh shape) {
  switch (shape) {
    case ColliderMesh::Plane: {
      TriangleMesh m;
      m.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
      // This order makes the single-sided plane face +y.
      m.AddTriangle(0, 2, 1);
      m.AddTriangle(0, 3, 2);
      return m;
    }
    case ColliderMesh::Quad: {
      TriangleMesh m;
      m.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
      // The same order in the XY plane faces -z.
      m.AddTriangle(0, 2, 1);
      m.AddTriangle(0, 3, 2);
      return m;
    }
    case ColliderMesh::Cube:
      return Box(Vec3(0), Vec3(1));
    case ColliderMesh::Sphere:
      return Sphere(Vec3(0), 0.5f);
    case ColliderMesh::Capsule:
      return Capsule(Vec3(0), 0.5f, 2.f, 1);
    case ColliderMesh::Cylinder:
      return Cylinder(Vec3(0), 0.5f, 2.f);
    case ColliderMesh::Custom:
      break;
  }
  // Custom has no built-in geometry, so the result is an empty mesh.
  return {};
}

}  // namespace engine
