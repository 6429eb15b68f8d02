/*
 * Checks the lifetime rules of two handle types: Ref, which reads empty once its target is gone,
 * and Subscription, which ties a handler to an Event. The Ref tests destroy objects during a
 * frame, between frames and along with their World, and look at handles taken at different
 * moments. The Event tests record calls in order, then change the subscriber list before, during
 * and after a raise.
 */
#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace {
class Marker : public engine::Component {};
}  // namespace

TEST(Ref, ReadsEmptyOnceItsTargetIsDestroyed) {
  engine::World w;
  auto* o = w.CreateObject("o");
  auto* m = o->AddComponent<Marker>();
  engine::Ref<engine::GameObject> objectRef(o);
  engine::Ref<Marker> componentRef(m);
  // A handle to a derived component converts to a handle to its base and follows the same target.
  engine::Ref<engine::Component> baseRef = componentRef;
  EXPECT_EQ(objectRef.Get(), o);
  EXPECT_EQ(baseRef.Get(), m);

  w.Step(0.02);
  // Receives what the handle reads right after Destroy, so true means the target was still there.
  bool destroyedInFrame = false;
  auto* killer = w.CreateObject("killer");
  struct Killer : engine::Component {
    engine::Ref<engine::GameObject> target;
    bool* seenAlive = nullptr;
    void Update() override {
      // In later frames the target is gone, and this keeps Destroy from being called on it again.
      if (!target) return;
      world().Destroy(target.Get());
      *seenAlive = static_cast<bool>(target);  // still there until the end of the frame
    }
  };
  auto* k = killer->AddComponent<Killer>();
  k->target = objectRef;
  k->seenAlive = &destroyedInFrame;
  w.Step(0.02);
  EXPECT_TRUE(destroyedInFrame);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  EXPECT_FALSE(baseRef);
  EXPECT_EQ(componentRef, nullptr);
}

// Handles first taken late: while the target is being destroyed (its OnDestroy) it still reads as
// there; once it is torn down (its destructor) a new handle reads empty from the start.
TEST(Ref, HandlesTakenWhileTheTargetGoesReadAsItIs) {
  // The results go through pointers to locals of the test, because they are read after the
  // component itself is gone.
  struct Late : engine::Component {
    engine::Ref<engine::GameObject>* duringOnDestroy = nullptr;
    engine::Ref<engine::GameObject>* duringDestructor = nullptr;
    bool* readDuringOnDestroy = nullptr;
    void OnDestroy() override {
      *duringOnDestroy = engine::Ref<engine::GameObject>(&gameObject());
      *readDuringOnDestroy = static_cast<bool>(*duringOnDestroy);
    }
    ~Late() override { *duringDestructor = engine::Ref<engine::GameObject>(&gameObject()); }
  };
  engine::World w;
  engine::Ref<engine::GameObject> first, second;
  bool read = false;
  auto* late = w.CreateObject("o")->AddComponent<Late>();
  late->duringOnDestroy = &first;
  late->duringDestructor = &second;
  late->readDuringOnDestroy = &read;
  w.Step(0.02);
  // Called between steps, Destroy finishes before it returns: the checks below need no further
  // Step.
  w.Destroy(&late->gameObject());
  EXPECT_TRUE(read);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
}

TEST(Ref, EmptyAfterTheWholeWorldGoes) {
  engine::Ref<engine::GameObject> ref;
  {
    engine::World w;
    ref = w.CreateObject("o");
    EXPECT_TRUE(ref);
  }
  EXPECT_FALSE(ref);
}

TEST(Event, RaisesToEverySubscriberInOrder) {
  engine::Event<int> e;
  std::vector<std::string> calls;
  auto a = e.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
  auto b = e.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  e.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
}

TEST(Event, UnsubscribeByTokenOrByDroppingIt) {
  engine::Event<> e;
  int a = 0, b = 0;
  auto ta = e.Subscribe([&] { ++a; });
  {
    // This token dies with the block and takes its handler along, so b stays at 1.
    auto tb = e.Subscribe([&] { ++b; });
    e.Raise();
  }
  ta.Unsubscribe();
  e.Raise();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(e.SubscriberCount(), 0u);
}

TEST(Event, HandlerRemovedDuringRaiseIsNotCalledAndAddedOneWaitsForTheNext) {
  engine::Event<> e;
  std::vector<std::string> calls;
  engine::Subscription second;
  engine::Subscription third;
  // Both tokens are declared before this handler because it captures them by reference and changes
  // them while the event is being raised.
  auto first = e.Subscribe([&] {
    calls.push_back("first");
    second.Unsubscribe();
    if (!third.Active()) third = e.Subscribe([&] { calls.push_back("third"); });
  });
  second = e.Subscribe([&] { calls.push_back("second"); });
  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  e.Raise();
  // The second raise calls "first" again and then "third", which was added during the first raise;
  // "third" is active by now, so it is not subscribed twice.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "third"}));
}

TEST(Event, SubscribeOnceFiresOnce) {
  engine::Event<int> e;
  int total = 0;
  auto once = e.SubscribeOnce([&](int v) { total += v; });
  e.Raise(5);
  e.Raise(7);
  EXPECT_EQ(total, 5);
  EXPECT_EQ(e.SubscriberCount(), 0u);
}

TEST(Event, TokenOutlivingItsEventIsHarmless) {
  engine::Subscription token;
  {
    engine::Event<> e;
    token = e.Subscribe([] {});
  }
  // The token may be used after its event is gone: Unsubscribe does nothing harmful and the token
  // reads inactive.
  token.Unsubscribe();
  EXPECT_FALSE(token.Active());
}
