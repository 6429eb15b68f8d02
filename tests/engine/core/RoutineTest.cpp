/*
 * Checks when coroutine routines resume and what ends them. A Runner component starts routines
 * that write "what@frame" lines into the World's Journal; each test steps the World and compares
 * the lines taken since the last look. The frame number is the count of finished frames, so code
 * running inside the first Step notes @0, as does code run before it. Take empties the journal, so
 * the order of Step and Take decides which lines a check sees.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Log.h"

using enginetest::Journal;

namespace {

class Runner : public engine::Component {
 public:
  std::vector<std::string>& log() { return world().Service<Journal>().lines; }
  void Note(const std::string& what) {
    log().push_back(what + "@" + std::to_string(world().time().frameCount()));
  }
};

engine::Routine WaitSeconds(Runner* r, double s) {
  r->Note("begin");
  co_await engine::Seconds(s);
  r->Note("end");
}

engine::Routine Child(Runner* r) {
  r->Note("child-begin");
  co_await engine::NextFrame();
  r->Note("child-end");
}

engine::Routine Parent(Runner* r) {
  r->Note("parent-begin");
  co_await Child(r);
  r->Note("parent-after-child");
  co_await Child(r);
  r->Note("parent-end");
}

engine::Routine Forever(Runner* r) {
  while (true) {
    r->Note("tick");
    co_await engine::NextFrame();
  }
}

struct Fixture {
  engine::World w;
  Runner* r;
  Fixture() { r = w.CreateObject("runner")->AddComponent<Runner>(); }
  std::vector<std::string> Take() { return w.Service<Journal>().Take(); }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(Routines, AWaitBegunDuringAFrameResumesInALaterFrame) {
  Fixture f;
  f.w.Step(0.02);
  // The lambda takes the Runner as a parameter instead of capturing it: parameters are copied into
  // the coroutine frame, while captures would die with the temporary lambda at the end of this
  // statement.
  f.r->StartRoutine([](Runner* r) -> engine::Routine {
    co_await engine::NextFrame();
    r->Note("first");
    co_await engine::NextFrame();
    r->Note("second");
  }(f.r));
  f.w.Step(0.02);
  f.w.Step(0.02);
  EXPECT_EQ(f.Take(), (Lines{"first@1", "second@2"}));
}

TEST(Routines, RunAtOnceUntilTheFirstWait) {
  Fixture f;
  f.r->StartRoutine(WaitSeconds(f.r, 0.1));
  EXPECT_EQ(f.Take(), (Lines{"begin@0"}));
}

TEST(Routines, SecondsResumeInTheFirstFrameAtOrAfterTheTime) {
  struct Case {
    double wait, frameDelta;
    int expectedFrame;  // frame index in which "end" is noted
  };
  // Step n has index n - 1 and has already added its delta when waits are checked: 0.5 s at 0.1 s
  // per frame is reached by the fifth step, index 4.
  for (const Case& c : {Case{0.5, 0.1, 4}, Case{0.5, 1.0 / 60, 29}, Case{0.0, 0.1, 0}, Case{0.1, 0.1, 0},
                        Case{1.0, 0.25, 3}}) {
    Fixture f;
    f.r->StartRoutine(WaitSeconds(f.r, c.wait));
    for (int i = 0; i < 100; ++i) f.w.Step(c.frameDelta);
    auto lines = f.Take();
    // Stops here on a wrong count, since lines[1] is read next; 100 steps are more than the
    // longest wait needs.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "end@" + std::to_string(c.expectedFrame))
        << "wait " << c.wait << " delta " << c.frameDelta;
  }
}

TEST(Routines, ScaledSecondsStopWithTheTimeScaleButRealSecondsDoNot) {
  Fixture f;
  f.w.time().SetTimeScale(0);
  f.r->StartRoutine(WaitSeconds(f.r, 0.1));
  f.r->StartRoutine([](Runner* r) -> engine::Routine {
    co_await engine::RealSeconds(0.1);
    r->Note("real");
  }(f.r));
  f.w.Advance(1.0, 0.05);
  // 20 frames of 0.05 pass. The real wait ends in the second one, index 1, while scaled time
  // stands still at 0.
  EXPECT_EQ(f.Take(), (Lines{"begin@0", "real@1"}));
  f.w.time().SetTimeScale(1);
  f.w.Advance(0.2, 0.05);
  // The scaled wait only now begins to progress: 0.1 s takes two frames, and 20 are already done,
  // so it ends at index 21.
  EXPECT_EQ(f.Take(), (Lines{"end@21"}));
}

TEST(Routines, NextFrameAndEndOfFrameTiming) {
  Fixture f;
  f.r->StartRoutine([](Runner* r) -> engine::Routine {
    co_await engine::EndOfFrame();
    r->Note("eof");
    co_await engine::EndOfFrame();
    r->Note("eof2");
    co_await engine::NextFrame();
    r->Note("next");
  }(f.r));
  f.w.Step(0.02);
  EXPECT_EQ(f.Take(), (Lines{"eof@0"}));
  f.w.Step(0.02);
  // The second wait began at the end of frame 0, so it cannot finish in that same end of frame and
  // moves on to frame 1.
  EXPECT_EQ(f.Take(), (Lines{"eof2@1"}));
  f.w.Step(0.02);
  EXPECT_EQ(f.Take(), (Lines{"next@2"}));
}

TEST(Routines, UntilChecksEveryFrameAfterUpdate) {
  Fixture f;
  int counter = 0;
  f.r->StartRoutine([](Runner* r, int* c) -> engine::Routine {
    co_await engine::Until([c] { return *c >= 3; });
    r->Note("done");
  }(f.r, &counter));
  for (int i = 0; i < 5; ++i) {
    ++counter;
    f.w.Step(0.02);
  }
  // The counter reaches 3 just before the third Step, which has index 2.
  EXPECT_EQ(f.Take(), (Lines{"done@2"}));
}

TEST(Routines, AwaitingAnotherRoutineRunsItInline) {
  Fixture f;
  f.r->StartRoutine(Parent(f.r));
  EXPECT_EQ(f.Take(), (Lines{"parent-begin@0", "child-begin@0"}));
  f.w.Step(0.02);
  // The parent goes on in the same frame in which its child ends, and even enters the next child,
  // so nesting costs no extra frame.
  EXPECT_EQ(f.Take(), (Lines{"child-end@0", "parent-after-child@0", "child-begin@0"}));
  f.w.Step(0.02);
  EXPECT_EQ(f.Take(), (Lines{"child-end@1", "parent-end@1"}));
}

TEST(Routines, StopEndsOneRoutineAndStopAllEndsEvery) {
  Fixture f;
  auto a = f.r->StartRoutine(Forever(f.r));
  auto b = f.r->StartRoutine(Forever(f.r));
  EXPECT_TRUE(f.r->IsRoutineRunning(a));
  f.r->StopRoutine(a);
  EXPECT_FALSE(f.r->IsRoutineRunning(a));
  EXPECT_TRUE(f.r->IsRoutineRunning(b));
  // Drops the ticks both routines wrote at once on being started, so only ticks from the next Step
  // are compared.
  f.Take();
  f.w.Step(0.02);
  EXPECT_EQ(f.Take(), (Lines{"tick@0"}));
  f.r->StopAllRoutines();
  f.w.Step(0.02);
  EXPECT_TRUE(f.Take().empty());
}

TEST(Routines, StopDuringItsOwnRunEndsAtTheNextWait) {
  Fixture f;
  engine::RoutineHandle self;
  // The handle is assigned only after StartRoutine returns, so the routine must wait once before
  // it reads it through the pointer.
  self = f.r->StartRoutine([](Runner* r, engine::RoutineHandle* h) -> engine::Routine {
    co_await engine::NextFrame();
    r->StopRoutine(*h);
    r->Note("still-running");
    co_await engine::NextFrame();
    r->Note("never");
  }(f.r, &self));
  f.w.Advance(0.1, 0.02);
  // Stopping itself does not cut the running stretch short: the note after StopRoutine is still
  // written, and the next wait is never resumed.
  EXPECT_EQ(f.Take(), (Lines{"still-running@0"}));
}

TEST(Routines, DieWithTheirComponentAndStopOnDeactivation) {
  struct Case {
    const char* how;
  };
  for (const char* how : {"destroy", "deactivate", "deactivate-parent"}) {
    Fixture f;
    auto* parent = f.w.CreateObject("parent");
    f.r->transform().SetParent(&parent->transform());
    auto h = f.r->StartRoutine(Forever(f.r));
    f.w.Step(0.02);
    f.Take();
    // Only the component is destroyed here, and f.r must not be touched afterwards, hence the
    // guard further down.
    if (std::string(how) == "destroy") f.w.Destroy(f.r);
    if (std::string(how) == "deactivate") f.r->gameObject().SetActive(false);
    if (std::string(how) == "deactivate-parent") parent->SetActive(false);
    f.w.Advance(0.1, 0.02);
    EXPECT_TRUE(f.Take().empty()) << how;
    if (std::string(how) != "destroy") {
      EXPECT_FALSE(f.r->IsRoutineRunning(h)) << how;
      // Re-activating does not resume a stopped routine.
      f.r->gameObject().SetActive(true);
      parent->SetActive(true);
      f.w.Advance(0.1, 0.02);
      EXPECT_TRUE(f.Take().empty()) << how;
    }
  }
}

TEST(Routines, DisablingOnlyTheComponentKeepsRoutinesRunning) {
  Fixture f;
  f.r->StartRoutine(Forever(f.r));
  f.Take();
  // Disabling the component is weaker than deactivating its object, which does stop routines.
  f.r->SetEnabled(false);
  f.w.Step(0.02);
  EXPECT_EQ(f.Take(), (Lines{"tick@0"}));
}

TEST(Routines, StartOnAnInactiveObjectDoesNothing) {
  Fixture f;
  f.r->gameObject().SetActive(false);
  auto h = f.r->StartRoutine(Forever(f.r));
  // The routine is refused outright: the handle is empty and not even the code before the first
  // wait runs.
  EXPECT_FALSE(h);
  EXPECT_TRUE(f.Take().empty());
}

TEST(Routines, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
  Fixture f;
  engine::LogCapture log;
  f.r->StartRoutine([](Runner* r) -> engine::Routine {
    co_await engine::NextFrame();
    throw std::runtime_error("routine failed");
    r->Note("never");
  }(f.r));
  f.r->StartRoutine([](Runner* r) -> engine::Routine {
    co_await engine::Seconds(0.1);
    r->Note("other");
  }(f.r));
  f.w.Advance(0.2, 0.02);
  EXPECT_TRUE(log.Contains("routine failed"));
  // The other routine outlives the failure: 0.1 s at 0.02 s per frame is reached in the fifth
  // frame, index 4.
  EXPECT_EQ(f.Take(), (Lines{"other@4"}));
}
