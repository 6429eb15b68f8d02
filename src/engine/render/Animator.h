#pragma once
// The animation controller of a model: named parameters drive the state machines of its layers, and
// every LateUpdate the states' procedural poses move the model's bones (child objects named in
// `rig`). Layer 0 poses the whole model; later layers override the bones of their mask by their
// weight. The state logic runs headless too, so game code reads the same states everywhere.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/AnimatorController.h"

namespace engine {

// Where a model's bones are, as paths below the animator's object; bones that are missing are skipped.
struct AnimatorRig {
  std::string body = "Body";
  std::string head = "Body/Head";
  std::string leftArm = "Body/LeftArm";
  std::string rightArm = "Body/RightArm";
  std::string leftLeg = "Body/LeftLeg";
  std::string rightLeg = "Body/RightLeg";
  void VisitFields(FieldVisitor& v) {
    ARENA_FIELD(v, body);
    ARENA_FIELD(v, head);
    ARENA_FIELD(v, leftArm);
    ARENA_FIELD(v, rightArm);
    ARENA_FIELD(v, leftLeg);
    ARENA_FIELD(v, rightLeg);
  }
};

class Animator : public Component {
 public:
  // Authored: a controller, or (when it has no layers) the built-in one named by `preset`.
  AnimatorController controller;
  std::string preset = "Character";
  AnimatorRig rig;
  float speed = 1;
  // Parameter values to start with instead of the controller's defaults ("MoveSpeed": 3 runs).
  std::map<std::string, float> startValues;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;

  // Replaces the controller and starts it from its default states and parameter values.
  void SetController(const AnimatorController& c);

  // Parameters. Setting or reading an unknown name, or one of another type, is logged once per name
  // and does nothing (reads answer 0 / false).
  void SetFloat(const std::string& name, float value);
  void SetInteger(const std::string& name, int value);
  void SetBool(const std::string& name, bool value);
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  float GetFloat(const std::string& name) const;
  int GetInteger(const std::string& name) const;
  bool GetBool(const std::string& name) const;
  bool HasParameter(const std::string& name) const;

  // Jumps straight to a state (layer -1: the first layer that has it); false when there is none.
  bool Play(const std::string& state, int layer = -1, float normalizedTime = 0);
  // Fades from the current state into another over `duration` seconds.
  bool CrossFade(const std::string& state, float duration, int layer = -1);

  int layerCount() const { return static_cast<int>(active().layers.size()); }
  int GetLayerIndex(const std::string& name) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);
  bool HasState(int layer, const std::string& state) const;
  // "" for a layer that does not exist.
  std::string GetCurrentStateName(int layer) const;
  // Cycles played of the current state (past 1 for a looping state that has run longer).
  float GetCurrentNormalizedTime(int layer) const;
  bool IsInTransition(int layer) const;

  // Advances the state machines and poses by dt seconds (LateUpdate calls it with the frame time).
  void Evaluate(float dt);
  // The pose the bones were given last (for tests and previews).
  const Pose& currentPose() const { return pose_; }

 private:
  struct Value {
    AnimatorParameterType type = AnimatorParameterType::Float;
    float number = 0;
  };
  struct LayerRun {
    int state = -1;
    float time = 0;  // seconds in the state
    int previous = -1;
    float previousTime = 0;
    float fade = 0, fadeDuration = 0;
    float weight = 1;
  };
  struct BoneBind {
    Ref<GameObject> object;
    Vec3 restPosition{0};
    Quat restRotation{1, 0, 0, 0};
  };

  const AnimatorController& active() const;
  void Init() const;
  Value* Find(const std::string& name, AnimatorParameterType type, bool triggerOk = false);
  const Value* Find(const std::string& name, AnimatorParameterType type, bool triggerOk = false) const;
  void Warn(const std::string& name) const;
  int StateIndex(int layer, const std::string& state) const;
  bool Holds(const AnimatorTransition& t, const LayerRun& run, const AnimatorLayer& layer);
  float Normalized(const AnimatorState& s, float time) const;
  Pose LayerPose(int layer) const;
  void ApplyPose();
  void BindBones();

  // Filled on first use (Awake, or a parameter call before it).
  mutable bool initialised_ = false;
  mutable std::map<std::string, Value> values_;
  mutable std::vector<LayerRun> layers_;
  std::array<BoneBind, BONE_COUNT> bones_;
  Pose pose_{};
  mutable std::vector<std::string> warned_;
};

}  // namespace engine
