#pragma once
// Procedural poses of the primitive character models: each pose gives every bone a rotation (Euler
// degrees, relative to the bone's rest rotation) and an offset (relative to its rest position) as a
// function of the state's normalized time. A model's bones are child objects named in its rig.
#include <array>

#include "engine/core/Fields.h"

namespace engine {

ARENA_ENUM(Bone, Body, Head, LeftArm, RightArm, LeftLeg, RightLeg)
ARENA_ENUM(PoseKind, None, Idle, Run, Jump, Dash, Dead, AttackSwing, AttackThrust, AttackShoot)

inline constexpr int BONE_COUNT = 6;

struct BonePose {
  Vec3 euler{0, 0, 0};
  Vec3 offset{0, 0, 0};
  float weight = 0;  // 0: the pose leaves the bone to the layers below
};

using Pose = std::array<BonePose, BONE_COUNT>;

// `t` is the normalized time: cycles for looping states, 0..1 clamped for the others.
Pose SamplePose(PoseKind kind, float t);

// Blends b over a by `amount` (0..1), bone by bone, respecting each side's own weight.
Pose BlendPoses(const Pose& a, const Pose& b, float amount);

}  // namespace engine
