#pragma once
// An animation controller: named parameters, and layers of states joined by transitions whose
// conditions read the parameters. Each state plays a procedural pose of a primitive model (see
// ProceduralPose.h). Authored inline on an Animator, or the built-in character controller.
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/render/ProceduralPose.h"

namespace engine {

ARENA_ENUM(AnimatorParameterType, Float, Int, Bool, Trigger)
ARENA_ENUM(AnimatorConditionMode, If, IfNot, Greater, Less, Equals, NotEqual)

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultValue = 0;  // bools and triggers: non-zero is true
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, name);
    ARENA_FIELD(v, type);
    ARENA_FIELD(v, defaultValue);
  }
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, parameter);
    ARENA_FIELD(v, mode);
    ARENA_FIELD(v, threshold);
  }
};

struct AnimatorTransition {
  std::string from;  // "" = from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  float duration = 0.1f;                      // cross-fade seconds
  bool hasExitTime = false;                   // also wait until the state's normalized time reaches exitTime
  float exitTime = 1;
  bool canTransitionToSelf = false;  // for "any state" transitions
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, from);
    ARENA_FIELD(v, to);
    ARENA_FIELD(v, conditions);
    ARENA_FIELD(v, duration);
    ARENA_FIELD(v, hasExitTime);
    ARENA_FIELD(v, exitTime);
    ARENA_FIELD(v, canTransitionToSelf);
  }
};

struct AnimatorState {
  std::string name;
  PoseKind pose = PoseKind::None;
  float length = 1;  // seconds of one cycle at speed 1
  float speed = 1;
  std::string speedParameter;  // a float parameter multiplying the speed, "" for none
  bool loop = true;
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, name);
    ARENA_FIELD(v, pose);
    ARENA_FIELD(v, length);
    ARENA_FIELD(v, speed);
    ARENA_FIELD(v, speedParameter);
    ARENA_FIELD(v, loop);
  }
};

struct AnimatorLayer {
  std::string name;
  float weight = 1;
  std::vector<Bone> mask;    // bones this layer moves; empty = all
  std::string defaultState;  // "" = the first state
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // checked in order; the first that holds is taken
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, name);
    ARENA_FIELD(v, weight);
    ARENA_FIELD(v, mask);
    ARENA_FIELD(v, defaultState);
    ARENA_FIELD(v, states);
    ARENA_FIELD(v, transitions);
  }
};

struct AnimatorController {
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, parameters);
    ARENA_FIELD(v, layers);
  }

  // The controller of the game's characters: parameters "IsDead", "JumpSpeed", "MoveSpeed",
  // "IsGround", "IsDash", "WeaponAnimId", "IsIdle", "DoAction", "ActionID"; layer 0 with Idle, Run,
  // Jump, Dash and Dead; layer 1 (arms) with Empty, Attack, Atk-Shoot and "Atk-Sword".
  static const AnimatorController& Character();
};

}  // namespace engine
