/*
 * Stateless helpers for rotations, angles and scalar easing, built on GLM. Angles go in and come
 * out in degrees, and radians appear only around the trigonometric calls. Results that name a
 * direction pass through Wrap360, while differences between angles go through Repeat and
 * DeltaAngle, so the angle-stepping functions take the short way round. Lengths and denominators
 * near zero are caught before a division, which is why many functions begin with a threshold test.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// The axis may have any length, since it is normalised here; one too short to give a direction
// yields the identity.
Quat AngleAxis(float degrees, const Vec3& axis) {
  const float len = glm::length(axis);
  if (len < 1e-12f) return Quat(1, 0, 0, 0);
  return glm::angleAxis(degrees * DEG2RAD, axis / len);
}

Quat Euler(float pitchX, float yawY, float rollZ) {
  return AngleAxis(yawY, Vec3(0, 1, 0)) * AngleAxis(pitchX, Vec3(1, 0, 0)) * AngleAxis(rollZ, Vec3(0, 0, 1));
}

namespace {
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.f);
  if (r < 0) r += 360.f;
  // A tiny negative angle such as -0.00001 becomes 360 after the addition, so values this close to
  // a full turn snap to 0.
  if (r >= 360.f - 1e-4f) r = 0;
  return r;
}
}  // namespace

Vec3 EulerAngles(const Quat& q) {
  const Vec3 f = q * Vec3(0, 0, 1);
  // Forward's y is minus the sine of the pitch; rounding can push it just past 1, where asin gives
  // NaN, hence the clamp.
  const float pitch = std::asin(std::clamp(-f.y, -1.f, 1.f));
  float yaw;
  float roll;
  if (std::abs(f.y) > 0.9999f) {
    // Looking straight up or down: yaw and roll share an axis; put it all in yaw.
    const Vec3 r = q * Vec3(1, 0, 0);
    yaw = std::atan2(-r.z, r.x);
    roll = 0;
  } else {
    yaw = std::atan2(f.x, f.z);
    // Undoing yaw and pitch leaves only the roll, read as the angle of the turned right axis in
    // the XY plane.
    const Quat yawPitch = Euler(pitch * RAD2DEG, yaw * RAD2DEG, 0);
    const Vec3 v = glm::inverse(yawPitch) * (q * Vec3(1, 0, 0));
    roll = std::atan2(v.y, v.x);
  }
  return {Wrap360(pitch * RAD2DEG), Wrap360(yaw * RAD2DEG), Wrap360(roll * RAD2DEG)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  if (glm::length(forward) < 1e-9f) return Quat(1, 0, 0, 0);
  const Vec3 z = glm::normalize(forward);
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Forward is parallel to up: any perpendicular will do.
    x = glm::cross(std::abs(z.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(0, 0, -1), z);
  }
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  glm::mat3 m(x, y, z);
  return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
  return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

Quat Nlerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  // q and -q are the same rotation; flipping b when the dot product is negative blends along the
  // shorter arc.
  Quat bb = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(
      Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}

float Angle(const Quat& a, const Quat& b) {
  // The absolute value makes q and -q count as equal. Angles below about 0.16 degrees come out as
  // exactly 0, which RotateTowards relies on to finish.
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * RAD2DEG;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3.
  return glm::normalize(glm::slerp(from, to, std::min(1.f, maxDegrees / angle)));
}

float Heading(const Vec3& v) {
  return Wrap360(std::atan2(v.x, v.z) * RAD2DEG);
}

float Angle(const Vec3& a, const Vec3& b) {
  const float den = glm::length(a) * glm::length(b);
  if (den < 1e-15f) return 0;
  return std::acos(std::clamp(glm::dot(a, b) / den, -1.f, 1.f)) * RAD2DEG;
}

float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
  return Clamp(v, 0.f, 1.f);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
float InverseLerp(float a, float b, float v) {
  return a == b ? 0.f : Clamp01((v - a) / (b - a));
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * Clamp01(t);
}

float Repeat(float t, float length) {
  if (length == 0) return 0;
  // floor makes negative input wrap upwards: Repeat(-30, 360) is -30 + 360 = 330.
  return Clamp(t - std::floor(t / length) * length, 0.f, length);
}

float DeltaAngle(float current, float target) {
  // From 10 to 350 the wrapped difference is 340, which becomes -20.
  float d = Repeat(target - current, 360.f);
  if (d > 180.f) d -= 360.f;
  return d;
}

float LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  // The result continues from current instead of wrapping: from 350 towards 10 with a limit of 30
  // it is 370.
  if (-maxDelta < delta && delta < maxDelta) return current + delta;
  return MoveTowards(current, current + delta, maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  if (len <= maxDistance || len < 1e-12f) return target;
  return current + d / len * maxDistance;
}

int CeilToInt(float v) {
  return static_cast<int>(std::ceil(v));
}
int FloorToInt(float v) {
  return static_cast<int>(std::floor(v));
}
int RoundToInt(float v) {
  return static_cast<int>(std::nearbyint(v));
}

bool Approximately(float a, float b) {
  // The tolerance is relative for large values, with a fixed floor of about 1e-6 near zero.
  return std::abs(b - a) <
         std::max(1e-6f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::epsilon() * 8);
}

float Distance(const Vec3& a, const Vec3& b) {
  return glm::length(a - b);
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
  const float len = glm::length(v);
  return len > maxLength && len > 0 ? v / len * maxLength : v;
}

}  // namespace engine
