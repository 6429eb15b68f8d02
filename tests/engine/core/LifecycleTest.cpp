/*
 * Pins down the order in which a world calls component hooks and what happens when objects are
 * created, switched, moved or destroyed, between frames or from inside a hook. Recorder components
 * write lines such as "a.Update" to the world's Journal, and the tests compare these with an exact
 * list. Take also empties the journal, so each call shows what came since the last one; some tests
 * call it just to drop the lines of their set-up. A recorder's onHook runs test code in the middle
 * of a hook.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Log.h"

using enginetest::AddRecorder;
using enginetest::Journal;
using enginetest::Recorder;
using Lines = std::vector<std::string>;

namespace {

// Keeps only the lines of the given hooks, so a case can look at what it is about.
Lines Only(const Lines& lines, std::initializer_list<const char*> hooks) {
  // A line is kept when it ends in the hook's name with a dot right before it: "a.Update" matches
  // "Update", but "a.FixedUpdate" does not, as the character before is a "d". The length is
  // compared first, so the index of that character can't go below zero. Lines keep their order.
  Lines out;
  for (auto& l : lines)
    for (auto* h : hooks)
      if (l.size() > std::strlen(h) && l.compare(l.size() - std::strlen(h), std::string::npos, h) == 0 &&
          l[l.size() - std::strlen(h) - 1] == '.')
        out.push_back(l);
  return out;
}

constexpr double FRAME = 1.0 / 50.0;  // exactly one fixed step per frame

}  // namespace

TEST(Lifecycle, FrameRunsHooksInTheEngineOrder) {
  engine::World w;
  auto* o = w.CreateObject("o");
  AddRecorder(o, "a");
  AddRecorder(o, "b");
  // Awake and OnEnable run as a pair when a component is added, before the next one comes. Start
  // waits for the first step, and from there on each hook runs for both components before the next
  // hook begins.
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  w.Step(FRAME);
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate",
                                                "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  w.Step(FRAME);
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                                "a.LateUpdate", "b.LateUpdate"}));
}

TEST(Lifecycle, FixedStepsFollowTheClock) {
  struct Case {
    double frameDelta;
    int frames;
    int expectedFixedSteps;
  };
  // The fixed step is 0.02 s and the rest is carried over: 3 frames of 1/60 s make 0.05 s, so 2
  // steps with 0.01 s left. Two frames of 0.05 s make 0.1 s and 5 steps. The other rows also end
  // exactly on a step, so one lost to rounding would show.
  for (const Case& c : {Case{1.0 / 60, 3, 2}, Case{1.0 / 60, 60, 50}, Case{0.05, 2, 5}, Case{0.01, 4, 2},
                        Case{0.02, 10, 10}}) {
    engine::World w;
    AddRecorder(w.CreateObject("o"), "a");
    for (int i = 0; i < c.frames; ++i) w.Step(c.frameDelta);
    auto fixed = Only(w.Service<Journal>().Take(), {"FixedUpdate"});
    EXPECT_EQ(static_cast<int>(fixed.size()), c.expectedFixedSteps)
        << "delta " << c.frameDelta << " x " << c.frames;
  }
}

TEST(Lifecycle, InactiveObjectAwakesOnFirstActivation) {
  engine::World w;
  auto* o = w.CreateObject("o");
  // Switched off before the recorder is added; otherwise Awake would run during the add.
  o->SetActive(false);
  AddRecorder(o, "a");
  w.Step(FRAME);
  EXPECT_TRUE(w.Service<Journal>().Take().empty());
  o->SetActive(true);
  // Activation wakes the component at once, without a frame, while Start still waits for the next
  // step.
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"a.Awake", "a.OnEnable"}));
  w.Step(FRAME);
  EXPECT_EQ(Only(w.Service<Journal>().Take(), {"Start", "Update"}), (Lines{"a.Start", "a.Update"}));
}

TEST(Lifecycle, DisabledComponentAwakesButNeitherEnablesNorStarts) {
  engine::World w;
  auto* o = w.CreateObject("o");
  Recorder* r;
  {
    // Holds Awake back while the id and the enabled flag are set. Without it the recorder would
    // wake and enable during AddComponent, before SetEnabled(false).
    engine::World::ConstructionScope scope(w);
    r = o->AddComponent<Recorder>();
    r->id = "a";
    r->SetEnabled(false);
  }
  w.Step(FRAME);
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"a.Awake"}));
  r->SetEnabled(true);
  w.Step(FRAME);
  EXPECT_EQ(Only(w.Service<Journal>().Take(), {"OnEnable", "Start", "Update"}),
            (Lines{"a.OnEnable", "a.Start", "a.Update"}));
  // Switching takes effect at once, so both lines are there without a step in between.
  r->SetEnabled(false);
  r->SetEnabled(true);
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"a.OnDisable", "a.OnEnable"}));
  w.Step(FRAME);
  EXPECT_TRUE(Only(w.Service<Journal>().Take(), {"Start"}).empty()) << "Start runs once";
}

TEST(Lifecycle, DeactivatingAParentDisablesTheWholeSubtree) {
  engine::World w;
  auto* parent = w.CreateObject("parent");
  auto* child = w.CreateObject("child", parent);
  auto* grandchild = w.CreateObject("grandchild", child);
  AddRecorder(parent, "p");
  AddRecorder(child, "c");
  AddRecorder(grandchild, "g");
  w.Step(FRAME);
  w.Service<Journal>().Take();

  parent->SetActive(false);
  // The parent is disabled first, then the tree downwards.
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"p.OnDisable", "c.OnDisable", "g.OnDisable"}));
  // The child's own flag stays on; only the combined state with its parents is off.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  w.Step(FRAME);
  EXPECT_TRUE(w.Service<Journal>().Take().empty()) << "no hooks for an inactive subtree";

  // A child switched off on its own stays off when the parent comes back.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"p.OnEnable"}));
  child->SetActive(true);
  // The grandchild comes back together with the child, because its own flag was never switched
  // off.
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"c.OnEnable", "g.OnEnable"}));
}

TEST(Lifecycle, ReparentingUnderAnInactiveParentDisables) {
  engine::World w;
  auto* off = w.CreateObject("off");
  off->SetActive(false);
  auto* o = w.CreateObject("o");
  AddRecorder(o, "a");
  w.Service<Journal>().Take();
  // Only the parent changes here, not the object's own flag. The hooks follow the combined state
  // and run during SetParent.
  o->transform().SetParent(&off->transform());
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"a.OnDisable"}));
  o->transform().SetParent(nullptr);
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"a.OnEnable"}));
}

// Objects created or destroyed from inside hooks, mid-frame.
TEST(Lifecycle, ObjectCreatedDuringUpdateStartsBeforeLateUpdateAndSkipsThisUpdate) {
  engine::World w;
  auto* spawner = AddRecorder(w.CreateObject("spawner"), "s");
  w.Service<Journal>().Take();
  // The hook runs again in the second frame, so without this flag another object would be created
  // there.
  bool spawned = false;
  spawner->onHook = [&](Recorder& self, const std::string& hook) {
    if (hook == "Update" && !spawned) {
      spawned = true;
      AddRecorder(self.world().CreateObject("new"), "n");
    }
  };
  w.Step(FRAME);
  // The new object wakes inside s.Update and starts before LateUpdate. It misses FixedUpdate and
  // Update of this frame, which had already begun or passed.
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"s.Start", "s.FixedUpdate", "s.Update", "n.Awake",
                                                "n.OnEnable", "n.Start", "s.LateUpdate", "n.LateUpdate"}));
  w.Step(FRAME);
  EXPECT_EQ(Only(w.Service<Journal>().Take(), {"Start", "Update"}), (Lines{"s.Update", "n.Update"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
  engine::World w;
  auto* victim = w.CreateObject("victim");
  AddRecorder(victim, "v");
  auto* killer = AddRecorder(w.CreateObject("killer"), "k");
  engine::Ref<engine::GameObject> ref(victim);
  w.Step(FRAME);
  w.Service<Journal>().Take();
  killer->onHook = [&](Recorder& self, const std::string& hook) {
    // Ref turns false once its object is gone, so the hook does not pass on a dead object in a
    // later frame.
    if (hook == "Update" && ref) self.world().Destroy(ref.Get());
  };
  w.Step(FRAME);
  // The victim's Update ran before the killer's; it still gets LateUpdate, then goes at the end.
  EXPECT_EQ(w.Service<Journal>().Take(),
            (Lines{"v.FixedUpdate", "k.FixedUpdate", "v.Update", "k.Update", "v.LateUpdate", "k.LateUpdate",
                   "v.OnDisable", "v.OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_EQ(w.Find("victim"), nullptr);
}

TEST(Lifecycle, DestroyingAParentDestroysChildrenAfterIt) {
  engine::World w;
  auto* parent = w.CreateObject("parent");
  auto* child = w.CreateObject("child", parent);
  AddRecorder(parent, "p");
  AddRecorder(child, "c");
  engine::Ref<engine::GameObject> childRef(child);
  w.Service<Journal>().Take();
  // Called between frames, Destroy finishes before it returns; no step is needed. The parent gets
  // both of its hooks before the child gets any.
  w.Destroy(parent);
  EXPECT_EQ(w.Service<Journal>().Take(), (Lines{"p.OnDisable", "p.OnDestroy", "c.OnDisable", "c.OnDestroy"}));
  EXPECT_FALSE(childRef);
  EXPECT_EQ(w.objectCount(), 0u);
}

TEST(Lifecycle, DestroyedInAwakeNeverStarts) {
  // Created by set-up code, and created mid-frame by another component's Update.
  for (bool midFrame : {false, true}) {
    engine::World w;
    // The construction scope delays Awake until onHook is set. Otherwise Awake would run first and
    // the object would never destroy itself there.
    auto make = [](engine::World& world) {
      engine::World::ConstructionScope scope(world);
      auto* r = world.CreateObject("o")->AddComponent<Recorder>();
      r->id = "a";
      r->onHook = [](Recorder& self, const std::string& hook) {
        if (hook == "Awake") self.world().Destroy(&self.gameObject());
      };
    };
    if (midFrame) {
      auto* spawner = AddRecorder(w.CreateObject("spawner"), "s");
      spawner->onHook = [&](Recorder& self, const std::string& hook) {
        // The frame count is still 0 during the first step, so the second step creates nothing.
        if (hook == "Update" && self.world().time().frameCount() == 0) make(self.world());
      };
    } else {
      make(w);
    }
    w.Step(FRAME);
    // A second frame gives a component that wrongly survived the chance to start or update.
    w.Step(FRAME);
    auto lines = Only(w.Service<Journal>().Take(), {"Awake", "Start", "Update", "OnDestroy"});
    if (midFrame)
      lines.erase(std::remove_if(lines.begin(), lines.end(), [](auto& l) { return l[0] == 's'; }),
                  lines.end());
    EXPECT_EQ(lines, (Lines{"a.Awake", "a.OnDestroy"})) << (midFrame ? "mid-frame" : "set-up");
    EXPECT_EQ(w.Find("o"), nullptr);
  }
}

TEST(Lifecycle, ComponentAddedToAnObjectBeingDestroyedIsDestroyedWithIt) {
  engine::World w;
  auto* o = w.CreateObject("o");
  auto* r = AddRecorder(o, "a");
  w.Step(FRAME);
  w.Service<Journal>().Take();
  r->onHook = [](Recorder& self, const std::string& hook) {
    if (hook == "Update") {
      // Destroy comes first on purpose: the object is already marked when the second recorder is
      // added, but it still exists until the end of the frame.
      self.world().Destroy(&self.gameObject());
      AddRecorder(&self.gameObject(), "late");
    }
  };
  w.Step(FRAME);
  auto lines = w.Service<Journal>().Take();
  EXPECT_EQ(Only(lines, {"OnDestroy"}), (Lines{"a.OnDestroy", "late.OnDestroy"}));
  EXPECT_EQ(w.objectCount(), 0u);
}

TEST(Lifecycle, DestroyedComponentLeavesItsObject) {
  engine::World w;
  auto* o = w.CreateObject("o");
  auto* a = AddRecorder(o, "a");
  AddRecorder(o, "b");
  engine::Ref<Recorder> ref(a);
  // Removes one component only; the object and its other recorder stay.
  w.Destroy(a);
  EXPECT_EQ(w.Service<Journal>().Take(),
            (Lines{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(ref);
  ASSERT_NE(o->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(o->GetComponent<Recorder>()->id, "b");
}

TEST(Lifecycle, TimedDestroyWaitsForScaledTime) {
  engine::World w;
  auto* o = w.CreateObject("o");
  engine::Ref<engine::GameObject> ref(o);
  w.Destroy(o, 0.5);
  // Brings the clock to 0.48 s, just short of the delay of 0.5 s. The step of 0.02 s that follows
  // reaches it.
  w.Advance(0.48, 0.02);
  EXPECT_TRUE(ref);
  w.Step(0.02);
  EXPECT_FALSE(ref);
}

TEST(Lifecycle, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  engine::World w;
  auto* a = AddRecorder(w.CreateObject("thrower"), "a");
  AddRecorder(w.CreateObject("other"), "b");
  a->onHook = [](Recorder&, const std::string& hook) {
    if (hook == "Update") throw std::runtime_error("boom");
  };
  engine::LogCapture log;
  w.Step(FRAME);
  // The message names the object, "thrower", not the recorder's id.
  EXPECT_TRUE(log.Contains("exception in Update of thrower: boom"));
  auto lines = w.Service<Journal>().Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "b.Update"), lines.end());
  // The exception ends that one hook call only: the same component still gets LateUpdate in this
  // frame, and the other object is updated as usual.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "a.LateUpdate"), lines.end());
}

TEST(Lifecycle, FindsObjectsByNamePathTagAndType) {
  engine::World w;
  auto* canvas = w.CreateObject("Canvas");
  auto* panel = w.CreateObject("Panel", canvas);
  auto* button = w.CreateObject("Button", panel);
  button->SetTag("Player");
  AddRecorder(button, "r");
  EXPECT_EQ(w.Find("Button"), button);
  // A bare name is found at any depth, while a path is followed from the root, part by part; if
  // one part has no match the result is null.
  EXPECT_EQ(w.Find("Canvas/Panel/Button"), button);
  EXPECT_EQ(w.Find("Canvas/Nope"), nullptr);
  EXPECT_EQ(w.FindWithTag("Player"), button);
  EXPECT_EQ(w.FindObjectOfType<Recorder>()->id, "r");
  EXPECT_EQ(canvas->GetComponentInChildren<Recorder>()->id, "r");
  EXPECT_EQ(button->GetComponentInParent<Recorder>()->id, "r");
  // The button's own flag stays on, but its parent makes it inactive in the hierarchy, and that is
  // what the searches go by. Passing true includes such objects.
  panel->SetActive(false);
  EXPECT_EQ(w.Find("Button"), nullptr) << "inactive objects are not found";
  EXPECT_EQ(w.FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(w.FindObjectOfType<Recorder>(true), nullptr);
  EXPECT_EQ(canvas->GetComponentsInChildren<Recorder>(true).size(), 1u);
}

TEST(Lifecycle, LayersOutsideTheRangeAreRefused) {
  engine::World w;
  auto* o = w.CreateObject("o");
  // 31 is the highest valid layer; 32 and -1 lie just outside on either side.
  o->SetLayer(31);
  EXPECT_EQ(o->layer(), 31);
  engine::LogCapture log;
  o->SetLayer(32);
  o->SetLayer(-1);
  // The old value is kept and not clamped: clamping would have left 0 after the call with -1.
  EXPECT_EQ(o->layer(), 31);
  EXPECT_EQ(log.Count("outside 0..31"), 2u);
}
