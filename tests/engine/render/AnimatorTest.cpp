/*
 * Puts an animator on a small named rig and checks the state names, playback times and bone poses
 * that come out as time passes. Each case builds the rig, sets parameters or starts a state
 * directly, then moves time on through the whole world or through the animator alone. Results are
 * read back from the animator's layers and pose, or from the transforms it has written. One case
 * replaces the built-in controller with a hand-made one to pin down triggers, exit times and
 * warnings.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Animator.h"

using engine::Animator;
using engine::Bone;

namespace {

// The scope takes a reference to the world, so the world must stay declared first: members are
// initialised in declaration order and destroyed in reverse.
struct Model {
  engine::World world;
  engine::WorldScope scope{world};
  engine::GameObject* root;
  engine::GameObject* body;
  engine::GameObject* leftLeg;
  engine::GameObject* rightArm;
  Animator* animator;

  Model() {
    root = world.CreateObject("Model");
    body = world.CreateObject("Body", root);
    body->transform().SetLocalPosition({0, 1, 0});
    world.CreateObject("Head", body);
    leftLeg = world.CreateObject("LeftLeg", body);
    rightArm = world.CreateObject("RightArm", body);
    rightArm->transform().SetLocalPosition({0.4f, 0.3f, 0});
    animator = root->AddComponent<Animator>();  // the built-in character controller
  }
  // Asks for steps of 1/60 s, so 0.05 s is three frames' worth.
  void Run(double seconds) { world.Advance(seconds, 1.0 / 60.0); }
};

// Folds angles above 180 into negatives, so a pitch of 270 reads as -90 and can be compared by
// sign and size.
float PitchOf(const engine::GameObject* o) {
  const engine::Vec3 e = o->transform().localEulerAngles();
  return e.x > 180 ? e.x - 360 : e.x;
}

}  // namespace

TEST(Animator, CharacterParametersDriveTheBaseLayer) {
  Model m;
  auto* a = m.animator;
  EXPECT_EQ(a->GetCurrentStateName(0), "Idle");
  EXPECT_TRUE(a->GetBool("IsGround"));  // authored default
  struct Step {
    const char* param;
    float value;
    const char* state;
  };
  // The order matters, since one animator carries its state from row to row. Dead must hold while
  // MoveSpeed changes, and the speed returns to 0 before IsDead is cleared so that the last row
  // lands in Idle and not Run.
  const Step steps[] = {
      {"MoveSpeed", 3.f, "Run"}, {"MoveSpeed", 0.f, "Idle"}, {"IsGround", 0, "Jump"},
      {"IsGround", 1, "Idle"},   {"IsDash", 1, "Dash"},      {"IsDash", 0, "Idle"},
      {"IsDead", 1, "Dead"},     {"MoveSpeed", 5.f, "Dead"}, {"MoveSpeed", 0.f, "Dead"},
      {"IsDead", 0, "Idle"},
  };
  for (const auto& s : steps) {
    // The rows share one expectation, so the trace tells which of them failed.
    SCOPED_TRACE(std::string(s.param) + " -> " + s.state);
    if (std::string(s.param) == "MoveSpeed")
      a->SetFloat(s.param, s.value);
    else
      a->SetBool(s.param, s.value != 0);
    m.Run(0.05);
    EXPECT_EQ(a->GetCurrentStateName(0), s.state);
  }
}

TEST(Animator, RunMovesTheLegsAndTheAttackLayerOnlyTheArms) {
  Model m;
  auto* a = m.animator;
  a->SetFloat("MoveSpeed", 4);
  m.Run(0.5);
  // The run swings the legs.
  float maxLeg = 0;
  // Samples 60 frames and keeps the largest swing to either side, so the result doesn't hang on
  // where in the stride the loop begins.
  for (int i = 0; i < 60; ++i) {
    m.Run(1.0 / 60.0);
    maxLeg = std::max(maxLeg, std::abs(PitchOf(m.leftLeg)));
  }
  EXPECT_GT(maxLeg, 30.f);
  EXPECT_EQ(a->GetCurrentStateName(1), "Empty");

  // An attack on layer 1 takes the arms and leaves the legs to the run.
  ASSERT_TRUE(a->Play("Atk-Sword", 1));
  // Moves the animator alone by 0.15 s, which catches the swing before it has ended.
  a->Evaluate(0.15f);
  EXPECT_EQ(a->GetCurrentStateName(1), "Atk-Sword");
  const auto& pose = a->currentPose();
  EXPECT_LT(pose[static_cast<size_t>(Bone::RightArm)].euler.x, -90.f);  // winding up over the head
  // Recomputes the leg from the Run pose at the base layer's own time; entry 4 is compared with
  // Bone::LeftLeg below. A match within 0.001 means layer 1 added nothing to that bone.
  const float runLeg =
      engine::SamplePose(engine::PoseKind::Run, a->GetCurrentNormalizedTime(0)).at(4).euler.x;
  EXPECT_NEAR(pose[static_cast<size_t>(Bone::LeftLeg)].euler.x, runLeg, 1e-3f);
  // The bone keeps its rest position plus the pose's offset.
  EXPECT_NEAR(m.rightArm->transform().localPosition().x, 0.4f, 1e-4f);
  // A sword swing that has run its length goes back to Empty on its own.
  m.Run(0.6);
  // The swing has had 0.15 + 0.6 = 0.75 s by now.
  EXPECT_EQ(a->GetCurrentStateName(1), "Empty");
}

TEST(Animator, DoActionHoldsTheAttackStateUntilCleared) {
  Model m;
  auto* a = m.animator;
  a->SetBool("DoAction", true);
  a->SetInteger("ActionID", 3);
  m.Run(0.1);
  EXPECT_EQ(a->GetCurrentStateName(1), "Attack");
  m.Run(1.0);
  EXPECT_EQ(a->GetCurrentStateName(1), "Attack");  // loops while the action lasts
  a->SetBool("DoAction", false);
  m.Run(0.1);
  EXPECT_EQ(a->GetCurrentStateName(1), "Empty");
  // Chosen while DoAction is still false, so the weapon is in place when the action starts. It
  // leads to Atk-Shoot although ActionID is still 3.
  a->SetInteger("WeaponAnimId", 1);
  a->SetBool("DoAction", true);
  m.Run(0.05);
  EXPECT_EQ(a->GetCurrentStateName(1), "Atk-Shoot");
  EXPECT_EQ(a->GetInteger("ActionID"), 3);
}

TEST(Animator, TriggersAreUsedUpAndUnknownNamesWarnOnce) {
  Model m;
  auto* a = m.animator;
  a->controller.parameters = {{"Hit", engine::AnimatorParameterType::Trigger, 0}};
  engine::AnimatorLayer layer;
  layer.states.resize(2);
  layer.states[0].name = "Calm";
  layer.states[1].name = "Flinch";
  layer.states[1].loop = false;
  layer.states[1].length = 0.2f;
  engine::AnimatorTransition toFlinch;
  toFlinch.to = "Flinch";
  // No source state is set, and the transition is taken from Calm below. With canTransitionToSelf
  // it may also be taken from Flinch itself.
  toFlinch.conditions = {{"Hit", engine::AnimatorConditionMode::If, 0}};
  toFlinch.canTransitionToSelf = true;
  engine::AnimatorTransition back;
  back.from = "Flinch";
  back.to = "Calm";
  // This one has no conditions: playback time alone brings the state back to Calm.
  back.hasExitTime = true;
  layer.transitions = {toFlinch, back};
  a->controller.layers = {layer};
  // Authored before its creation, as content does it.
  auto* c = m.world.CreateObject("Third");
  Animator* b;
  {
    // The controller is assigned before the scope closes at the end of the block, and Calm is
    // expected right after it without a single Evaluate.
    engine::World::ConstructionScope scope(m.world);
    b = c->AddComponent<Animator>();
    b->controller = a->controller;
  }
  EXPECT_EQ(b->GetCurrentStateName(0), "Calm");
  EXPECT_EQ(b->layerCount(), 1);
  // Replacing the controller of a running animator starts it afresh.
  a->SetController(b->controller);
  EXPECT_EQ(a->layerCount(), 1);
  EXPECT_EQ(a->GetCurrentStateName(0), "Calm");
  EXPECT_EQ(a->GetCurrentStateName(1), "");
  b->SetTrigger("Hit");
  b->Evaluate(0.01f);
  EXPECT_EQ(b->GetCurrentStateName(0), "Flinch");
  b->Evaluate(0.01f);  // used up: no second flinch restarting the state
  EXPECT_LT(b->GetCurrentNormalizedTime(0), 0.2f);
  // Together with the two earlier steps this makes 0.27 s, past Flinch's 0.2 s length, so the way
  // back to Calm opens with no parameter set.
  b->Evaluate(0.25f);
  b->Evaluate(0.01f);
  EXPECT_EQ(b->GetCurrentStateName(0), "Calm");

  // Capturing starts here, so the count covers just the calls below: two writes to the same
  // unknown name give one message, and neither creates the parameter.
  engine::LogCapture log;
  b->SetFloat("Speed", 1);
  b->SetFloat("Speed", 2);
  b->SetBool("Hit", true);  // a trigger may be set as a bool
  EXPECT_EQ(log.Count("\"Speed\" does not exist"), 1u);
  EXPECT_FALSE(b->HasParameter("Speed"));
  EXPECT_FALSE(b->Play("Nowhere"));
}

TEST(Animator, CrossFadesBlendTheTwoPoses) {
  Model m;
  auto* a = m.animator;
  m.Run(0.1);
  a->SetBool("IsDead", true);  // or the controller would leave the state at once
  ASSERT_TRUE(a->CrossFade("Dead", 0.5f, 0));
  // Half of the 0.5 s fade.
  a->Evaluate(0.25f);
  EXPECT_TRUE(a->IsInTransition(0));
  const float halfway = a->currentPose()[static_cast<size_t>(Bone::Body)].euler.x;
  // Samples the unblended Dead pose after the same 0.25 s, taking 0.6 s as the full length. The
  // blended pitch must lie between 0 and this negative value.
  const float dead = engine::SamplePose(engine::PoseKind::Dead, 0.25f / 0.6f)[0].euler.x;
  EXPECT_LT(halfway, 0.f);
  EXPECT_GT(halfway, dead);  // on its way, not there yet
  // At 0.75 s both the 0.5 s fade and the 0.6 s pose are over, so the body's own transform should
  // lie flat at -90.
  a->Evaluate(0.5f);
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_NEAR(PitchOf(m.body), -90.f, 0.5f);
}
