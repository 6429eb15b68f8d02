/*
 * Runs a model's layered state machines and turns their states into bone transforms. The parameter
 * setters just store numbers in values_; Evaluate later reads them, takes at most one transition
 * per layer, advances the clocks and ends in ApplyPose, which mixes the layers and writes the
 * bones. Init builds the running state in values_ and layers_ from the authored controller. The
 * layers share one parameter map, so a trigger used up by a lower layer is gone for those after
 * it.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Animator);

namespace {

AnimatorCondition Cond(const char* p, AnimatorConditionMode m, float threshold = 0) {
  return {p, m, threshold};
}

AnimatorTransition Tr(const char* from, const char* to, std::vector<AnimatorCondition> c,
                      float duration = 0.1f) {
  AnimatorTransition t;
  t.from = from;
  t.to = to;
  t.conditions = std::move(c);
  t.duration = duration;
  return t;
}

AnimatorState St(const char* name, PoseKind pose, float length, bool loop = true) {
  AnimatorState s;
  s.name = name;
  s.pose = pose;
  s.length = length;
  s.loop = loop;
  return s;
}

AnimatorController MakeCharacter() {
  using M = AnimatorConditionMode;
  using T = AnimatorParameterType;
  AnimatorController c;
  // IsGround must start true: with 0 here, the first Evaluate would find the any-state Jump
  // transition holding and leave Idle at once.
  c.parameters = {{"IsDead", T::Bool, 0},   {"JumpSpeed", T::Float, 0}, {"MoveSpeed", T::Float, 0},
                  {"IsGround", T::Bool, 1}, {"IsDash", T::Bool, 0},     {"WeaponAnimId", T::Int, 0},
                  {"IsIdle", T::Bool, 1},   {"DoAction", T::Bool, 0},   {"ActionID", T::Int, 0}};
  AnimatorLayer base;
  base.name = "Base Layer";
  base.defaultState = "Idle";
  base.states = {St("Idle", PoseKind::Idle, 2.f), St("Run", PoseKind::Run, 0.7f),
                 St("Jump", PoseKind::Jump, 0.6f, false), St("Dash", PoseKind::Dash, 0.4f, false),
                 St("Dead", PoseKind::Dead, 0.6f, false)};
  // Order is priority: death, then dash, then jump. The extra IsDead and IsDash conditions are
  // still needed, because an any-state transition into the current state is rejected: in Dead the
  // search goes on, and a held IsDash would pull a dead character into Dash. A MoveSpeed of
  // exactly 0.1 meets neither threshold and changes nothing.
  base.transitions = {
      Tr("", "Dead", {Cond("IsDead", M::If)}, 0.1f),
      Tr("Dead", "Idle", {Cond("IsDead", M::IfNot)}, 0.2f),
      Tr("", "Dash", {Cond("IsDash", M::If), Cond("IsDead", M::IfNot)}, 0.05f),
      Tr("", "Jump", {Cond("IsGround", M::IfNot), Cond("IsDead", M::IfNot), Cond("IsDash", M::IfNot)}, 0.1f),
      Tr("Jump", "Idle", {Cond("IsGround", M::If)}, 0.1f),
      Tr("Dash", "Idle", {Cond("IsDash", M::IfNot)}, 0.1f),
      Tr("Idle", "Run", {Cond("MoveSpeed", M::Greater, 0.1f)}, 0.15f),
      Tr("Run", "Idle", {Cond("MoveSpeed", M::Less, 0.1f)}, 0.15f),
  };
  AnimatorLayer action;
  action.name = "Action";
  action.defaultState = "Empty";
  action.mask = {Bone::Body, Bone::LeftArm, Bone::RightArm};
  action.states = {St("Empty", PoseKind::None, 1.f), St("Attack", PoseKind::AttackSwing, 0.6f),
                   St("Atk-Shoot", PoseKind::AttackShoot, 0.4f),
                   St("Atk-Sword", PoseKind::AttackSwing, 0.5f, false)};
  // Built by hand because Tr sets no exit time. With no conditions, time alone ends the swing,
  // once its 0.5 s have played.
  AnimatorTransition swordDone;
  swordDone.from = "Atk-Sword";
  swordDone.to = "Empty";
  swordDone.hasExitTime = true;
  swordDone.exitTime = 1;
  swordDone.duration = 0.1f;
  // Atk-Shoot must precede Attack: with DoAction set and WeaponAnimId 1 both hold, and the first
  // wins. No transition here enters Atk-Sword; Play or CrossFade can.
  action.transitions = {
      Tr("Empty", "Atk-Shoot", {Cond("DoAction", M::If), Cond("WeaponAnimId", M::Equals, 1)}, 0.05f),
      Tr("Empty", "Attack", {Cond("DoAction", M::If)}, 0.05f),
      Tr("Attack", "Empty", {Cond("DoAction", M::IfNot)}, 0.15f),
      Tr("Atk-Shoot", "Empty", {Cond("DoAction", M::IfNot)}, 0.15f),
      swordDone,
  };
  c.layers = {base, action};
  return c;
}

bool Truthy(float v) {
  return v != 0;
}

}  // namespace

const AnimatorController& AnimatorController::Character() {
  // Built once and read only afterwards.
  static const AnimatorController controller = MakeCharacter();
  return controller;
}

void Animator::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, controller);
  ARENA_FIELD(v, preset);
  ARENA_FIELD(v, rig);
  ARENA_FIELD(v, speed);
  ARENA_FIELD(v, startValues);
}

// Layers authored inline win over the preset. An empty controller with another preset name is
// returned as it is.
const AnimatorController& Animator::active() const {
  if (controller.layers.empty() && preset == "Character") return AnimatorController::Character();
  return controller;
}

void Animator::Awake() {
  Init();
}

void Animator::SetController(const AnimatorController& c) {
  controller = c;
  preset.clear();
  // Dropping the flag makes Init rebuild even for a controller with no layers, where the emptied
  // layers_ would already match in size. bones_ is kept, since capturing rest transforms again
  // from a posed model would bake that pose in.
  initialised_ = false;
  values_.clear();
  layers_.clear();
  Init();
}

// Const because a reader such as GetFloat may be the first call. Only the layer count is compared,
// so an in-place edit that keeps the count also keeps states, clocks and parameter values.
void Animator::Init() const {
  const auto& c = active();
  // A controller edited in place to another shape starts afresh rather than index past its states.
  if (initialised_ && layers_.size() == c.layers.size()) return;
  initialised_ = true;
  values_.clear();
  for (const auto& p : c.parameters) values_[p.name] = Value{p.type, p.defaultValue};
  // The number is stored whatever the parameter's type: 1 for a Bool reads as true, and 2.6 for an
  // Int comes back from GetInteger as 3.
  for (const auto& [name, value] : startValues) {
    auto it = values_.find(name);
    if (it == values_.end())
      Warn(name);
    else
      it->second.number = value;
  }
  layers_.assign(c.layers.size(), LayerRun{});
  for (size_t i = 0; i < c.layers.size(); ++i) {
    const auto& layer = c.layers[i];
    layers_[i].weight = i == 0 ? 1.f : layer.weight;
    // A default name that matches no state gives -1, raised to the first state below. A layer
    // without states keeps -1, which Evaluate and ApplyPose skip.
    int s = layer.defaultState.empty() ? 0 : StateIndex(static_cast<int>(i), layer.defaultState);
    layers_[i].state = layer.states.empty() ? -1 : std::max(0, s);
  }
}

void Animator::Warn(const std::string& name) const {
  if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
  warned_.push_back(name);
  Log::Warning("[Animator] {}: parameter \"{}\" does not exist", gameObject().name(), name);
}

// triggerOk lets the Bool accessors reach a Trigger; other type mismatches give null, so SetFloat
// on an Int parameter changes nothing. The pointer is good until values_ is rebuilt.
Animator::Value* Animator::Find(const std::string& name, AnimatorParameterType type, bool triggerOk) {
  Init();
  auto it = values_.find(name);
  if (it == values_.end() ||
      (it->second.type != type && !(triggerOk && it->second.type == AnimatorParameterType::Trigger))) {
    Warn(name);
    return nullptr;
  }
  return &it->second;
}

const Animator::Value* Animator::Find(const std::string& name, AnimatorParameterType type,
                                      bool triggerOk) const {
  Init();
  auto it = values_.find(name);
  if (it == values_.end() ||
      (it->second.type != type && !(triggerOk && it->second.type == AnimatorParameterType::Trigger))) {
    Warn(name);
    return nullptr;
  }
  return &it->second;
}

void Animator::SetFloat(const std::string& name, float value) {
  if (auto* v = Find(name, AnimatorParameterType::Float)) v->number = value;
}
void Animator::SetInteger(const std::string& name, int value) {
  if (auto* v = Find(name, AnimatorParameterType::Int)) v->number = static_cast<float>(value);
}
void Animator::SetBool(const std::string& name, bool value) {
  if (auto* v = Find(name, AnimatorParameterType::Bool, true)) v->number = value ? 1.f : 0.f;
}
void Animator::SetTrigger(const std::string& name) {
  if (auto* v = Find(name, AnimatorParameterType::Trigger)) v->number = 1;
}
void Animator::ResetTrigger(const std::string& name) {
  if (auto* v = Find(name, AnimatorParameterType::Trigger)) v->number = 0;
}
float Animator::GetFloat(const std::string& name) const {
  const auto* v = Find(name, AnimatorParameterType::Float);
  return v ? v->number : 0.f;
}
int Animator::GetInteger(const std::string& name) const {
  const auto* v = Find(name, AnimatorParameterType::Int);
  return v ? static_cast<int>(std::lround(v->number)) : 0;
}
bool Animator::GetBool(const std::string& name) const {
  const auto* v = Find(name, AnimatorParameterType::Bool, true);
  return v && Truthy(v->number);
}
bool Animator::HasParameter(const std::string& name) const {
  for (const auto& p : active().parameters)
    if (p.name == name) return true;
  return false;
}

int Animator::StateIndex(int layer, const std::string& state) const {
  const auto& layers = active().layers;
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state) return static_cast<int>(i);
  return -1;
}

bool Animator::HasState(int layer, const std::string& state) const {
  return StateIndex(layer, state) >= 0;
}

int Animator::GetLayerIndex(const std::string& name) const {
  const auto& layers = active().layers;
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == name) return static_cast<int>(i);
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  return layers_[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  Init();
  // Layer 0 is left out because ApplyPose gives it full weight whatever is stored.
  if (layer > 0 && layer < static_cast<int>(layers_.size()))
    layers_[static_cast<size_t>(layer)].weight = Clamp01(weight);
}

bool Animator::CrossFade(const std::string& state, float duration, int layer) {
  Init();
  if (layer < 0) {
    // Setting layer ends the loop, so the lowest layer with the state is used; if none has it,
    // layer stays negative and StateIndex fails below.
    for (int i = 0; i < layerCount() && layer < 0; ++i)
      if (HasState(i, state)) layer = i;
  }
  const int s = StateIndex(layer, state);
  if (s < 0) {
    Log::Warning("[Animator] {}: no state \"{}\" on layer {}", gameObject().name(), state, layer);
    return false;
  }
  LayerRun& run = layers_[static_cast<size_t>(layer)];
  // A fade needs a state to come from; otherwise the change is a cut. Starting during another fade
  // drops the older outgoing state and blends from the newer one.
  if (duration > 0 && run.state >= 0) {
    run.previous = run.state;
    run.previousTime = run.time;
    run.fade = 0;
    run.fadeDuration = duration;
  } else {
    run.previous = -1;
    run.fadeDuration = 0;
  }
  run.state = s;
  run.time = 0;
  return true;
}

bool Animator::Play(const std::string& state, int layer, float normalizedTime) {
  if (!CrossFade(state, 0, layer)) return false;
  // CrossFade resolved a negative layer in its own copy of the argument, so the same search is
  // repeated to learn which layer it changed.
  if (layer < 0)
    for (int i = 0; i < layerCount(); ++i)
      if (HasState(i, state)) {
        layer = i;
        break;
      }
  const auto& s =
      active().layers[static_cast<size_t>(layer)].states[static_cast<size_t>(StateIndex(layer, state))];
  // CrossFade left the clock at 0. Normalized time becomes seconds here: 0.5 in Run, 0.7 s long,
  // starts at 0.35 s, and negative values start at 0.
  layers_[static_cast<size_t>(layer)].time = std::max(0.f, normalizedTime) * std::max(1e-4f, s.length);
  return true;
}

std::string Animator::GetCurrentStateName(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  const int s = layers_[static_cast<size_t>(layer)].state;
  const auto& states = active().layers[static_cast<size_t>(layer)].states;
  if (s < 0 || s >= static_cast<int>(states.size())) return {};
  return states[static_cast<size_t>(s)].name;
}

float Animator::GetCurrentNormalizedTime(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  const auto& run = layers_[static_cast<size_t>(layer)];
  const auto& states = active().layers[static_cast<size_t>(layer)].states;
  if (run.state < 0 || run.state >= static_cast<int>(states.size())) return 0;
  // Not clamped, even for a state that doesn't loop: Jump, 0.6 s long, reads 2 after 1.2 s.
  return run.time / std::max(1e-4f, states[static_cast<size_t>(run.state)].length);
}

bool Animator::IsInTransition(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return false;
  const auto& run = layers_[static_cast<size_t>(layer)];
  return run.previous >= 0 && run.fade < run.fadeDuration;
}

// Used for sampling poses. A state that doesn't loop stops at 1 and so holds its end pose while
// its clock keeps running.
float Animator::Normalized(const AnimatorState& s, float time) const {
  const float n = time / std::max(1e-4f, s.length);
  return s.loop ? n : std::min(n, 1.f);
}

bool Animator::Holds(const AnimatorTransition& t, const LayerRun& run, const AnimatorLayer& layer) {
  const auto& current = layer.states[static_cast<size_t>(run.state)];
  if (!t.from.empty() && t.from != current.name) return false;
  if (t.from.empty() && t.to == current.name && !t.canTransitionToSelf) return false;
  if (t.hasExitTime && run.time / std::max(1e-4f, current.length) < t.exitTime) return false;
  for (const auto& c : t.conditions) {
    auto it = values_.find(c.parameter);
    if (it == values_.end()) {
      Warn(c.parameter);
      return false;
    }
    const float v = it->second.number;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = Truthy(v);
        break;
      case AnimatorConditionMode::IfNot:
        ok = !Truthy(v);
        break;
      case AnimatorConditionMode::Greater:
        ok = v > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = v < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        ok = std::lround(v) == std::lround(c.threshold);
        break;
      case AnimatorConditionMode::NotEqual:
        ok = std::lround(v) != std::lround(c.threshold);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::Evaluate(float dt) {
  Init();
  const auto& c = active();
  // Scales fades as well as states: at speed 2 a 0.15 s fade takes 0.075 s of frame time.
  dt *= speed;
  for (size_t li = 0; li < c.layers.size(); ++li) {
    const auto& layer = c.layers[li];
    LayerRun& run = layers_[li];
    const int stateCount = static_cast<int>(layer.states.size());
    // Must come before Holds and the state lookups, which index states without a check. After an
    // edit that removed states, the layer falls back to its first one.
    if (run.state >= stateCount) run.state = stateCount > 0 ? 0 : -1;
    if (run.previous >= stateCount) run.previous = -1;
    if (run.state < 0) continue;
    // At most one transition is taken per call, so going from Dash by way of Idle to Run needs
    // two.
    for (const auto& t : layer.transitions) {
      if (!Holds(t, run, layer)) continue;
      const int target = StateIndex(static_cast<int>(li), t.to);
      // Checked before the triggers are cleared, so a transition to an unknown state uses none up
      // and the next one gets its turn.
      if (target < 0) continue;
      // A trigger is used up by the transition it fires.
      for (const auto& cond : t.conditions) {
        auto it = values_.find(cond.parameter);
        if (it != values_.end() && it->second.type == AnimatorParameterType::Trigger) it->second.number = 0;
      }
      run.previous = t.duration > 0 ? run.state : -1;
      // Has to be saved before time is reset below, or the outgoing state would jump back to its
      // start.
      run.previousTime = run.time;
      run.fade = 0;
      run.fadeDuration = t.duration;
      run.state = target;
      run.time = 0;
      break;
    }
    const auto& s = layer.states[static_cast<size_t>(run.state)];
    float mult = s.speed;
    // An unknown or non-Float parameter reads as 0, which freezes the state's clock.
    if (!s.speedParameter.empty()) mult *= GetFloat(s.speedParameter);
    run.time += dt * mult;
    if (run.previous >= 0) {
      run.previousTime += dt;
      run.fade += dt;
      if (run.fade >= run.fadeDuration) run.previous = -1;
    }
  }
  ApplyPose();
}

// Needs a layer whose state is not -1. While fading, the blend factor is the elapsed share: Idle
// to Run over 0.15 s is about two thirds Run after 0.1 s.
Pose Animator::LayerPose(int li) const {
  const auto& layer = active().layers[static_cast<size_t>(li)];
  const auto& run = layers_[static_cast<size_t>(li)];
  const auto& s = layer.states[static_cast<size_t>(run.state)];
  Pose cur = SamplePose(s.pose, Normalized(s, run.time));
  if (run.previous < 0 || run.fadeDuration <= 0) return cur;
  const auto& ps = layer.states[static_cast<size_t>(run.previous)];
  Pose prev = SamplePose(ps.pose, Normalized(ps, run.previousTime));
  return BlendPoses(prev, cur, run.fade / run.fadeDuration);
}

void Animator::BindBones() {
  // The order must follow Bone's values, since ApplyPose uses the same index for mask tests and
  // poses.
  const std::string* paths[BONE_COUNT] = {&rig.body,     &rig.head,    &rig.leftArm,
                                          &rig.rightArm, &rig.leftLeg, &rig.rightLeg};
  for (int i = 0; i < BONE_COUNT; ++i) {
    BoneBind& b = bones_[static_cast<size_t>(i)];
    // Bound bones are skipped so that the rest transform is taken once, before the first pose is
    // written. A missing bone is looked for again on each call.
    if (b.object || paths[i]->empty()) continue;
    Transform* t = paths[i]->empty() ? nullptr : transform().Find(*paths[i]);
    if (!t) continue;
    b.object = &t->gameObject();
    b.restPosition = t->localPosition();
    b.restRotation = t->localRotation();
  }
}

void Animator::ApplyPose() {
  const auto& c = active();
  Pose result{};
  for (size_t li = 0; li < c.layers.size(); ++li) {
    if (layers_[li].state < 0) continue;
    const float layerWeight = li == 0 ? 1.f : layers_[li].weight;
    const Pose p = LayerPose(static_cast<int>(li));
    const auto& mask = c.layers[li].mask;
    for (int b = 0; b < BONE_COUNT; ++b) {
      if (!mask.empty() && std::find(mask.begin(), mask.end(), static_cast<Bone>(b)) == mask.end()) continue;
      // The pose's own weight for the bone times the layer's. Layers mix upwards in order: an
      // angle of 20 below and 60 above at k 0.5 give 40, and k 1 replaces what lies below.
      const float k = p[static_cast<size_t>(b)].weight * layerWeight;
      if (k <= 0) continue;
      auto& r = result[static_cast<size_t>(b)];
      r.euler = glm::mix(r.euler, p[static_cast<size_t>(b)].euler, k);
      r.offset = glm::mix(r.offset, p[static_cast<size_t>(b)].offset, k);
      r.weight = std::max(r.weight, k);
    }
  }
  pose_ = result;
  BindBones();
  for (int b = 0; b < BONE_COUNT; ++b) {
    BoneBind& bind = bones_[static_cast<size_t>(b)];
    GameObject* o = bind.object.Get();
    if (!o) continue;
    const auto& bp = result[static_cast<size_t>(b)];
    // Built from the rest transform instead of the current one, so poses don't add up from frame
    // to frame.
    o->transform().SetLocalRotation(bind.restRotation * Euler(bp.euler));
    o->transform().SetLocalPosition(bind.restPosition + bp.offset);
  }
}

void Animator::LateUpdate() {
  Evaluate(static_cast<float>(world().time().deltaTime()));
}

}  // namespace engine
