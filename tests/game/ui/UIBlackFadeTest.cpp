/*
 * Runs the black fade frame by frame and checks its curve, its events, its input blocking and its
 * reported state. At the tests' 60 frames a second both directions cover a fixed share of the
 * remaining distance per frame, which alone would never arrive, so a fade jumps to its end value
 * once less than about 0.05 is left. The tests request a fade, step the world until neither
 * direction is running, and read the counters kept by the fixture.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "game/ui/UIBlackFade.h"

namespace {

struct Fade {
  engine::World world;
  engine::WorldScope scope{world};
  engine::CanvasGroup* group;
  game::UIBlackFade* fade;
  int fadeIns = 0, fadeOuts = 0;
  engine::Subscription a, b;

  Fade() {
    auto* o = world.CreateObject("Black Fade");
    group = o->AddComponent<engine::CanvasGroup>();
    // Neither starting value is one the component sets at the start, so reading an alpha of 1
    // later proves that its creation step wrote it.
    group->alpha = 0.3f;
    group->blocksRaycasts = false;
    // Lives until the constructor returns, so the component wakes with its group assigned and both
    // handlers subscribed.
    engine::World::ConstructionScope construction(world);
    fade = o->AddComponent<game::UIBlackFade>();
    fade->blackFade = group;
    a = fade->onFadeIn.Subscribe([this] { ++fadeIns; });
    b = fade->onFadeOut.Subscribe([this] { ++fadeOuts; });
  }
  void Frame() { world.Step(1.0 / 60.0); }
  // Frames until the running fade stops (at most `limit`).
  int FramesUntilDone(int limit = 1000) {
    int n = 0;
    // The flags are tested before stepping, so the result is 0 when no fade runs. A fade started
    // by a handler keeps the loop going and is counted too.
    while ((fade->isFadeIn() || fade->isFadeOut()) && n < limit) {
      Frame();
      ++n;
    }
    return n;
  }
};

}  // namespace

TEST(UIBlackFade, ASceneStartsBlack) {
  Fade f;
  EXPECT_FLOAT_EQ(f.group->alpha, 1.f);
  EXPECT_EQ(f.fade->CurrentFadeState(), game::FadeState::None);
  EXPECT_EQ(static_cast<int>(game::FadeState::FadeOutDone), 2);
}

TEST(UIBlackFade, FadeOutAtSixtyFramesASecondTakesFiftyNineFrames) {
  Fade f;
  f.fade->FadeOut();
  f.Frame();
  EXPECT_NEAR(f.group->alpha, 0.95f, 1e-5f);  // 5 % of what remains, from opaque
  EXPECT_TRUE(f.group->blocksRaycasts);
  f.Frame();
  EXPECT_NEAR(f.group->alpha, 0.95f * 0.95f, 1e-5f);
  const int more = f.FramesUntilDone();
  // 0.95^58 is about 0.051 and 0.95^59 about 0.048, so frame 59 is the first to fall below 0.05.
  EXPECT_EQ(2 + more, 59);
  EXPECT_FLOAT_EQ(f.group->alpha, 0.f);
  EXPECT_FALSE(f.group->blocksRaycasts);  // input released
  EXPECT_EQ(f.fadeOuts, 1);
  EXPECT_EQ(f.fade->CurrentFadeState(), game::FadeState::FadeOutDone);
  f.Frame();
  EXPECT_EQ(f.fadeOuts, 1);
}

TEST(UIBlackFade, FadeInStartsFromClearAndEndsOpaqueStillBlocking) {
  Fade f;
  f.fade->FadeIn();
  f.Frame();
  EXPECT_NEAR(f.group->alpha, 5.f / 60.f, 1e-5f);  // from 0, towards 1 by speed 5 x frame time
  EXPECT_TRUE(f.group->blocksRaycasts);
  // Each frame covers 1/12 of what remains: 1 - (11/12)^n reaches 0.95 after 35 frames.
  EXPECT_EQ(1 + f.FramesUntilDone(), 35);
  EXPECT_FLOAT_EQ(f.group->alpha, 1.f);
  EXPECT_TRUE(f.group->blocksRaycasts);
  EXPECT_EQ(f.fadeIns, 1);
  EXPECT_EQ(f.fade->CurrentFadeState(), game::FadeState::FadeInDone);
}

TEST(UIBlackFade, TheLastRequestWins) {
  Fade f;
  f.fade->FadeOut();
  // After 20 frames alpha is 0.95^20, about 0.36, so the fade-out is still under way when FadeIn
  // replaces it.
  for (int i = 0; i < 20; ++i) f.Frame();
  EXPECT_LT(f.group->alpha, 0.5f);
  f.fade->FadeIn();  // restarts from clear and ends opaque
  f.Frame();
  EXPECT_NEAR(f.group->alpha, 5.f / 60.f, 1e-5f);
  f.FramesUntilDone();
  EXPECT_FLOAT_EQ(f.group->alpha, 1.f);
  // A fade that is replaced does not raise its event.
  EXPECT_EQ(f.fadeOuts, 0);
  EXPECT_EQ(f.fadeIns, 1);
  // Requests in the same frame: only the last one runs.
  f.fade->FadeOut();
  f.fade->FadeIn();
  f.fade->FadeOut();
  f.FramesUntilDone();
  EXPECT_EQ(f.fadeIns, 1);
  EXPECT_EQ(f.fadeOuts, 1);
  // The state keeps its last value until the next fade finishes.
  f.fade->FadeIn();
  f.Frame();
  EXPECT_EQ(f.fade->CurrentFadeState(), game::FadeState::FadeOutDone);
}

TEST(UIBlackFade, AHandlerMayStartTheNextFade) {
  Fade f;
  // The request arrives while the fade-out is finishing and must survive that; otherwise the loop
  // below would stop with fadeIns still at 0.
  auto chain = f.fade->onFadeOut.Subscribe([&] { f.fade->FadeIn(); });
  f.fade->FadeOut();
  f.FramesUntilDone();
  EXPECT_EQ(f.fadeOuts, 1);
  EXPECT_EQ(f.fadeIns, 1);
  EXPECT_FLOAT_EQ(f.group->alpha, 1.f);
  EXPECT_TRUE(f.group->blocksRaycasts);
}
