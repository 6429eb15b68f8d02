/*
 * Computes character poses from formulas instead of recorded animation. SamplePose turns a pose
 * kind and a time into a rotation, offset and weight per bone; BlendPoses mixes two such poses.
 * The weight tells whether a pose drives a bone: whole-body poses set it to 1 everywhere, while
 * attacks set it just for the bones they move, so the two can be combined. Both functions keep no
 * state between calls.
 */
#include "engine/render/ProceduralPose.h"

#include <cmath>

namespace engine {

namespace {

constexpr int BODY = static_cast<int>(Bone::Body);
constexpr int HEAD = static_cast<int>(Bone::Head);
constexpr int LEFT_ARM = static_cast<int>(Bone::LeftArm);
constexpr int RIGHT_ARM = static_cast<int>(Bone::RightArm);
constexpr int LEFT_LEG = static_cast<int>(Bone::LeftLeg);
constexpr int RIGHT_LEG = static_cast<int>(Bone::RightLeg);

float Smooth(float t) {
  t = Clamp01(t);
  // Smoothstep: eases in and out with no speed at either end, so 0.25 gives about 0.16 and 0.5
  // gives 0.5. The clamp holds the end value for later times.
  return t * t * (3 - 2 * t);
}

Pose AllBones() {
  Pose p;
  for (auto& b : p) b.weight = 1;
  return p;
}

void SetX(Pose& p, int bone, float x) {
  p[static_cast<size_t>(bone)].euler.x = x;
}

}  // namespace

// Rotations about X swing a limb: negative forwards (a hanging arm rises in front), positive
// backwards; the body's positive X leans it forwards.
Pose SamplePose(PoseKind kind, float t) {
  // One unit of t is one full cycle of the looping poses.
  const float cycle = 2 * PI * t;
  Pose p;
  switch (kind) {
    case PoseKind::None:
      return p;
    case PoseKind::Idle: {
      p = AllBones();
      p[BODY].offset.y = 0.015f * std::sin(cycle);
      SetX(p, LEFT_ARM, 3 * std::sin(cycle));
      SetX(p, RIGHT_ARM, -3 * std::sin(cycle));
      p[LEFT_ARM].euler.z = -4;
      p[RIGHT_ARM].euler.z = 4;
      // Half the rate of the breathing: the head turns one way during one cycle and the other way
      // during the next.
      p[HEAD].euler.y = 4 * std::sin(cycle * 0.5f);
      return p;
    }
    case PoseKind::Run: {
      p = AllBones();
      const float s = std::sin(cycle);
      // Each arm swings against the leg on its own side, as in a natural stride.
      SetX(p, LEFT_LEG, 40 * s);
      SetX(p, RIGHT_LEG, -40 * s);
      SetX(p, LEFT_ARM, -35 * s);
      SetX(p, RIGHT_ARM, 35 * s);
      SetX(p, BODY, 10);
      // The absolute value lifts the body twice per cycle, once for each leg's swing.
      p[BODY].offset.y = 0.05f * std::abs(std::sin(cycle));
      p[BODY].euler.y = 5 * s;
      return p;
    }
    case PoseKind::Jump: {
      p = AllBones();
      // Reaches the full pose at t = 1/3 and then holds it.
      const float k = Smooth(t * 3);
      SetX(p, LEFT_LEG, -35 * k);
      SetX(p, RIGHT_LEG, 20 * k);
      SetX(p, LEFT_ARM, -150 * k);
      SetX(p, RIGHT_ARM, -150 * k);
      p[LEFT_ARM].euler.z = -15 * k;
      p[RIGHT_ARM].euler.z = 15 * k;
      SetX(p, BODY, -5 * k);
      return p;
    }
    case PoseKind::Dash: {
      p = AllBones();
      // Fully leaned in at t = 1/4, then held.
      const float k = Smooth(t * 4);
      SetX(p, BODY, 30 * k);
      SetX(p, LEFT_ARM, 60 * k);
      SetX(p, RIGHT_ARM, 60 * k);
      SetX(p, LEFT_LEG, -25 * k);
      SetX(p, RIGHT_LEG, 35 * k);
      return p;
    }
    case PoseKind::Dead: {
      p = AllBones();
      const float k = Smooth(t);
      SetX(p, BODY, -90 * k);  // falls on its back
      p[BODY].offset.y = -0.7f * k;
      SetX(p, LEFT_ARM, -60 * k);
      SetX(p, RIGHT_ARM, -60 * k);
      p[LEFT_ARM].euler.z = -40 * k;
      p[RIGHT_ARM].euler.z = 40 * k;
      return p;
    }
    case PoseKind::AttackSwing: {
      // Wind up overhead, strike down across the body, recover.
      p[RIGHT_ARM].weight = p[BODY].weight = p[LEFT_ARM].weight = 1;
      // Keeps the fraction of t, so the attack repeats each unit.
      const float tt = t - std::floor(t);
      // The arm rises to -160 by 0.35, comes down to 15 by 0.65, holds, then returns to 0 between
      // 0.75 and 1. At 0.5 the strike is half done, at -72.5. Smooth's clamp keeps the recovery
      // factor at 1 until 0.75.
      const float strike =
          tt < 0.35f ? -160 * Smooth(tt / 0.35f)
                     : Lerp(-160.f, 15.f, Smooth((tt - 0.35f) / 0.3f)) * (1 - Smooth((tt - 0.75f) / 0.25f));
      SetX(p, RIGHT_ARM, strike);
      p[BODY].euler.y =
          tt < 0.35f ? -20 * Smooth(tt / 0.35f) : Lerp(-20.f, 25.f, Smooth((tt - 0.35f) / 0.3f));
      SetX(p, LEFT_ARM, -20);
      return p;
    }
    case PoseKind::AttackThrust: {
      p[RIGHT_ARM].weight = p[BODY].weight = 1;
      const float tt = t - std::floor(t);
      SetX(p, RIGHT_ARM, -90);
      // Half a sine wave: the arm is furthest out at 0.5 and back at 1, so repeats join without a
      // jump.
      p[RIGHT_ARM].offset.z = 0.35f * std::sin(PI * tt);
      SetX(p, BODY, 8 * std::sin(PI * tt));
      return p;
    }
    case PoseKind::AttackShoot: {
      p[RIGHT_ARM].weight = p[LEFT_ARM].weight = p[BODY].weight = 1;
      const float tt = t - std::floor(t);
      // Kicks up quickly, peaking at 0.2 with the arm at -105, and settles over the remaining 0.8.
      const float recoil = tt < 0.2f ? Smooth(tt / 0.2f) : 1 - Smooth((tt - 0.2f) / 0.8f);
      SetX(p, RIGHT_ARM, -90 - 15 * recoil);
      SetX(p, LEFT_ARM, -80);
      p[LEFT_ARM].euler.y = 30;
      SetX(p, BODY, -4 * recoil);
      return p;
    }
  }
  return p;
}

Pose BlendPoses(const Pose& a, const Pose& b, float amount) {
  const float w = Clamp01(amount);
  Pose out;
  for (size_t i = 0; i < out.size(); ++i) {
    const BonePose &x = a[i], &y = b[i];
    out[i].weight = Lerp(x.weight, y.weight, w);
    // Angles are mixed just where both poses drive the bone. Otherwise the driving side's angles
    // are kept whole and the weight does the fading: from weight 0 to an arm at -90 with weight 1,
    // an amount of 0.25 gives -90 at weight 0.25.
    if (x.weight > 0 && y.weight > 0) {
      out[i].euler = glm::mix(x.euler, y.euler, w);
      out[i].offset = glm::mix(x.offset, y.offset, w);
    } else {
      out[i].euler = x.weight > 0 ? x.euler : y.euler;
      out[i].offset = x.weight > 0 ? x.offset : y.offset;
    }
  }
  return out;
}

}  // namespace engine
