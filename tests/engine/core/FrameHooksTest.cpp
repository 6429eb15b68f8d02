/*
 * Checks which per-frame and contact hooks are found to be overridden in a component class, and
 * that skipping the rest loses no call. The small classes below each override a chosen set of
 * hooks. The first two tests compare bit masks, for a class and then for an object that combines
 * the masks of its components. The last two step a world and count the calls that arrive.
 */
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace {

using engine::Component;

// Counts every per-frame hook that reaches it, whichever class in between overrides it.
struct Counts {
  int fixed = 0, update = 0, late = 0;
};

class UpdateOnly : public Component {
 public:
  // Points to a counter owned by the test; it has to be set before the first step, because Update
  // writes through it.
  Counts* counts = nullptr;
  void Update() override { ++counts->update; }
};

// Inherits Update and adds LateUpdate, so its mask must hold both bits although only one override
// is its own.
class UpdateAndLate : public UpdateOnly {
 public:
  void LateUpdate() override { ++counts->late; }
};

class FixedOnlyPrivately : public Component {
 public:
  Counts* counts = nullptr;

 private:
  // Being private does not stop a virtual call through Component, so the engine can still run this
  // hook.
  void FixedUpdate() override { ++counts->fixed; }
};

class Quiet : public Component {};

// Contact hooks, one of a kind each, the last through a class in between.
class TriggerExitOnly : public Component {
 public:
  void OnTriggerExit(engine::Collider&) override {}
};
class CollisionStayBase : public Component {
 public:
  void OnCollisionStay(const engine::Collision&) override {}
};
class CollisionStayAndUpdate : public CollisionStayBase {
 public:
  void Update() override {}
};

class ClonedUpdater : public Component {
 public:
  // Static because the test holds no pointer to the clone's component; original and clone add to
  // the same number.
  static inline int updates = 0;
  void Update() override { ++updates; }
};
ARENA_REGISTER_COMPONENT(ClonedUpdater);

TEST(FrameHooks, EachClassIsCalledForTheHooksItOverrides) {
  struct Case {
    const char* name;
    uint8_t found, expected;
  };
  // Contact callbacks are tracked by kind: TriggerExitOnly overrides one of them and gets the
  // whole TRIGGER_HOOKS mask. FrameHooksOf leaves contacts out, so the same class gives 0 in the
  // last row.
  const std::vector<Case> cases = {
      {"UpdateOnly", Component::FrameHooksOf<UpdateOnly>(), Component::UPDATE_HOOK},
      {"UpdateAndLate", Component::FrameHooksOf<UpdateAndLate>(),
       Component::UPDATE_HOOK | Component::LATE_UPDATE_HOOK},
      // Not visible from outside: counted as overridden rather than skipped.
      {"FixedOnlyPrivately", Component::FrameHooksOf<FixedOnlyPrivately>(), Component::FIXED_UPDATE_HOOK},
      {"Quiet", Component::FrameHooksOf<Quiet>(), 0},
      // All hooks: the frame's and the contact callbacks'.
      {"Quiet, all hooks", Component::HooksOf<Quiet>(), 0},
      {"UpdateOnly, all hooks", Component::HooksOf<UpdateOnly>(), Component::UPDATE_HOOK},
      {"TriggerExitOnly", Component::HooksOf<TriggerExitOnly>(), Component::TRIGGER_HOOKS},
      {"CollisionStayAndUpdate", Component::HooksOf<CollisionStayAndUpdate>(),
       Component::COLLISION_HOOKS | Component::UPDATE_HOOK},
      {"TriggerExitOnly, frame hooks", Component::FrameHooksOf<TriggerExitOnly>(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
}

TEST(FrameHooks, AnObjectKnowsTheHooksOfItsComponentsAsTheyComeAndGo) {
  engine::World w;
  auto* o = w.CreateObject("o");
  EXPECT_EQ(o->componentHooks(), 0);
  auto* stay = o->AddComponent<CollisionStayBase>();
  o->AddComponent<TriggerExitOnly>();
  EXPECT_EQ(o->componentHooks(), Component::COLLISION_HOOKS | Component::TRIGGER_HOOKS);
  // Outside a step Destroy acts at once, so the object's mask has already lost the collision bits
  // on the next line.
  w.Destroy(stay);
  EXPECT_EQ(o->componentHooks(), Component::TRIGGER_HOOKS);
  // Made from an instance of a class the engine was not told about: everything is assumed.
  o->AddComponentInstance(std::make_unique<Quiet>());
  // Quiet overrides nothing and would add 0 if its class were known, so the full mask can only
  // come from the assumption.
  EXPECT_EQ(o->componentHooks(), Component::ALL_HOOKS);
}

TEST(FrameHooks, SkippingTheOthersChangesNothingThatIsCalled) {
  engine::World w;
  Counts a, b, c;
  auto* o = w.CreateObject("o");
  o->AddComponent<UpdateOnly>()->counts = &a;
  o->AddComponent<UpdateAndLate>()->counts = &b;
  o->AddComponent<FixedOnlyPrivately>()->counts = &c;
  o->AddComponent<Quiet>();
  // Every component has its own Counts, so a call that reached the wrong one would show in the
  // numbers below.
  for (int i = 0; i < 3; ++i) w.Step(1.0 / 50.0);  // one fixed step per frame
  EXPECT_EQ(a.update, 3);
  EXPECT_EQ(a.late, 0);
  EXPECT_EQ(b.update, 3);
  EXPECT_EQ(b.late, 3);
  EXPECT_EQ(c.fixed, 3);
}

TEST(FrameHooks, ComponentsMadeByNameAndClonesKeepTheirHooks) {
  engine::World w;
  auto* original = w.CreateObject("original");
  original->AddComponentInstance(engine::TypeRegistry::CreateComponent("ClonedUpdater"));
  w.Instantiate(*original);
  // The counter outlives worlds and tests, so it is cleared right before the step that is
  // measured.
  ClonedUpdater::updates = 0;
  w.Step(1.0 / 50.0);
  // One step gives one Update for the original and one for its clone.
  EXPECT_EQ(ClonedUpdater::updates, 2);
}

}  // namespace
