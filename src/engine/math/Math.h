#pragma once
// Vectors, rotations and the scalar helpers the game rules use, over GLM.
//
// Conventions: +Y up, +Z forward, +X right. Euler angles are in degrees and are applied roll (about Z)
// first, then pitch (about X, positive looks down), then yaw (about Y, positive turns right):
// Euler(x, y, z) = AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float DEG2RAD = PI / 180.f;
inline constexpr float RAD2DEG = 180.f / PI;

inline Vec3 Up() {
  return {0, 1, 0};
}
inline Vec3 Forward() {
  return {0, 0, 1};
}
inline Vec3 Right() {
  return {1, 0, 0};
}

Quat AngleAxis(float degrees, const Vec3& axis);
Quat Euler(float pitchX, float yawY, float rollZ);
inline Quat Euler(const Vec3& e) {
  return Euler(e.x, e.y, e.z);
}
// The Euler angles (degrees, each in [0, 360)) that Euler() maps back to the same rotation.
Vec3 EulerAngles(const Quat& q);
// The rotation whose forward is `forward` and whose up is as close to `up` as possible. A zero
// forward gives the identity; a forward parallel to up picks another up.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Normalised interpolation of rotations (shortest way), t clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat Nlerp(const Quat& a, const Quat& b, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float Angle(const Quat& a, const Quat& b);

// Heading of a vector on the ground plane: degrees clockwise from +Z seen from above (+X is 90).
float Heading(const Vec3& v);
// Angle between two vectors in degrees, [0, 180].
float Angle(const Vec3& a, const Vec3& b);

float Clamp(float v, float lo, float hi);
int Clamp(int v, int lo, int hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
// Shortest signed difference from `current` to `target` in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
// Wraps t into [0, length).
float Repeat(float t, float length);
int CeilToInt(float v);
int FloorToInt(float v);
// Rounds half to even, as the game's authored numbers expect.
int RoundToInt(float v);
bool Approximately(float a, float b);
float Distance(const Vec3& a, const Vec3& b);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);

}  // namespace engine
