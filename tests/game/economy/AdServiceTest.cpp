/*
 * Exercises the ad service with the provider a world has by default, which plays ads on the game
 * clock, and with a scripted one that can replace it. Tests build their own world, start the
 * service with Initialize, move time with Advance or Step, and read what arrived through the
 * finished and ready events. Show returns no result itself; the outcome is an event, either at
 * once when the request is refused or later when an ad ends. The last two tests cover the overlay,
 * which depends on whether the platform is headless.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/economy/AdService.h"
#include "game/economy/LocalAdProvider.h"
#include "game/economy/ScriptedAdProvider.h"

using game::AdService;
using game::AdShowResult;
using game::LocalAdProvider;
using game::ScriptedAdProvider;

namespace {

// One finished event as received. The result stays the plain int the event carries, so the tests
// cast AdShowResult to int before comparing.
struct Report {
  std::string placement;
  int result;
};

// Declaration order matters: `ads` comes from `world`, and the subscriptions follow the vectors
// they write to, so they are destroyed first. The handlers capture `this`, so an AdsWorld must
// stay where it was built and not be copied or moved.
class AdsWorld {
 public:
  engine::World world;
  AdService& ads = world.Service<AdService>();
  std::vector<Report> reports;
  std::vector<std::string> readies;
  engine::Subscription finished = ads.finished.Subscribe([this](const std::string& p, int r) {
    reports.push_back({p, r});
  });
  engine::Subscription ready = ads.ready.Subscribe([this](const std::string& p) { readies.push_back(p); });
};

}  // namespace

TEST(LocalAdProvider, PlacementsBecomeReadyAfterTheDelayOnTheGameClock) {
  AdsWorld w;
  // Casting to a reference throws if the world's default provider is of another type, so the test
  // can't go on with the wrong one.
  auto& local = dynamic_cast<LocalAdProvider&>(w.ads.provider());
  local.Configure({{"rewardedVideo"}, 2.0, 5.0, game::LocalAdOutcome::Finished});
  EXPECT_FALSE(w.ads.IsReady("rewardedVideo")) << "not before the service starts";
  w.ads.Initialize("1234567", true);
  EXPECT_FALSE(w.ads.IsReady("rewardedVideo"));
  // The checks fall at 1.9 and 2.2 seconds around the 2.0 second delay. The margin keeps rounding
  // in the summed 0.1 steps from deciding the result.
  w.world.Advance(1.9, 0.1);
  EXPECT_FALSE(w.ads.IsReady("rewardedVideo"));
  w.world.Advance(0.3, 0.1);
  EXPECT_TRUE(w.ads.IsReady("rewardedVideo"));
  EXPECT_EQ(w.readies, (std::vector<std::string>{"rewardedVideo"}));
  EXPECT_FALSE(w.ads.IsReady("video")) << "not a configured placement";
}

TEST(LocalAdProvider, AnAdPlaysForItsDurationThenReportsTheConfiguredOutcome) {
  struct Case {
    game::LocalAdOutcome outcome;
    AdShowResult result;
  } cases[] = {{game::LocalAdOutcome::Finished, AdShowResult::Finished},
               {game::LocalAdOutcome::Skipped, AdShowResult::Skipped},
               {game::LocalAdOutcome::Failed, AdShowResult::Failed}};
  for (const auto& c : cases) {
    AdsWorld w;
    auto& local = dynamic_cast<LocalAdProvider&>(w.ads.provider());
    local.Configure({{"rewardedVideo"}, 0.5, 3.0, c.outcome});
    w.ads.Initialize("id", false);
    w.world.Advance(1.0, 0.1);
    ASSERT_TRUE(w.ads.IsReady("rewardedVideo"));
    w.ads.Show("rewardedVideo");
    EXPECT_FALSE(w.ads.IsReady("rewardedVideo")) << "one ad at a time";
    // The ad lasts 3.0 seconds: nothing has been reported at 2.8, and the report has arrived by
    // 3.2.
    w.world.Advance(2.8, 0.1);
    EXPECT_TRUE(w.reports.empty());
    w.world.Advance(0.4, 0.1);
    ASSERT_EQ(w.reports.size(), 1u);
    EXPECT_EQ(w.reports[0].placement, "rewardedVideo");
    EXPECT_EQ(w.reports[0].result, static_cast<int>(c.result));
    // Ready again once the delay has passed after the ad.
    EXPECT_FALSE(w.ads.IsReady("rewardedVideo"));
    // About 0.2 seconds had already passed since the ad ended, so this brings the wait to about
    // 0.8, beyond the 0.5 second delay.
    w.world.Advance(0.6, 0.1);
    EXPECT_TRUE(w.ads.IsReady("rewardedVideo"));
  }
}

TEST(LocalAdProvider, ShowingAPlacementThatIsNotReadyFailsAtOnce) {
  AdsWorld w;
  w.ads.Initialize("id", false);
  w.ads.Show("unknownPlacement");
  // No step is run between Show and this check, so the failure must be reported from within Show.
  ASSERT_EQ(w.reports.size(), 1u);
  EXPECT_EQ(w.reports[0].result, static_cast<int>(AdShowResult::Failed));
}

TEST(AdService, ShowingBeforeStartFails) {
  AdsWorld w;
  engine::LogCapture log;
  w.ads.Show("rewardedVideo");
  ASSERT_EQ(w.reports.size(), 1u);
  EXPECT_EQ(w.reports[0].result, static_cast<int>(AdShowResult::Failed));
  EXPECT_TRUE(log.Contains("has not started"));
}

TEST(ScriptedAdProvider, ReportsItsOutcomeOnTheNextFrame) {
  struct Case {
    const char* word;
    bool ready;
    AdShowResult result;
  } cases[] = {{"finished", true, AdShowResult::Finished},
               {"skipped", true, AdShowResult::Skipped},
               {"failed", true, AdShowResult::Failed},
               {"notready", false, AdShowResult::Failed}};
  // A ready word delivers its result one step after Show. With "notready" the failure comes inside
  // Show, which is why that case runs no step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    AdsWorld w;
    ScriptedAdProvider* scripted = game::UseScriptedAds(w.world, c.word);
    ASSERT_NE(scripted, nullptr);
    EXPECT_FALSE(w.ads.IsReady("anything"));
    w.ads.Initialize("id", true);
    EXPECT_EQ(w.ads.IsReady("anything"), c.ready);
    w.ads.Show("anything");
    if (c.ready) {
      EXPECT_TRUE(w.reports.empty());
      w.world.Step(0.02);
    }
    ASSERT_EQ(w.reports.size(), 1u);
    EXPECT_EQ(w.reports[0].result, static_cast<int>(c.result));
    // The request is recorded in the "notready" case too, so shown() lists what was asked for, not
    // what was played.
    EXPECT_EQ(scripted->shown(), (std::vector<std::string>{"anything"}));
  }
}

TEST(ScriptedAdProvider, OutcomesPerPlacementAndLateSelection) {
  AdsWorld w;
  w.ads.Initialize("id", false);
  // Chosen after the service started: the new provider starts at once.
  ScriptedAdProvider* scripted = game::UseScriptedAds(w.world, "finished");
  ASSERT_TRUE(scripted && scripted->initialized());
  // The override affects this placement alone; others keep the "finished" outcome given at
  // selection.
  scripted->SetOutcome("video", game::ScriptedAdOutcome::NotReady);
  EXPECT_TRUE(w.ads.IsReady("rewardedVideo"));
  EXPECT_FALSE(w.ads.IsReady("video"));
}

TEST(ScriptedAdProvider, UnknownOutcomeWordsAreRefused) {
  AdsWorld w;
  engine::LogCapture log;
  EXPECT_EQ(game::UseScriptedAds(w.world, "sometimes"), nullptr);
  EXPECT_EQ(game::UseScriptedAds(w.world, ""), nullptr);
  EXPECT_TRUE(log.Contains("unknown scripted ad outcome"));
  // A refused word returns null and leaves the provider already in place untouched.
  EXPECT_NE(dynamic_cast<LocalAdProvider*>(&w.ads.provider()), nullptr);
}

TEST(LocalAdProvider, InAWindowTheAdCoversTheScreenWithACountdownAndASkipButton) {
  AdsWorld w;
  // Must be set before Show, since the overlay is expected as soon as Show returns.
  w.world.Service<engine::Platform>().headless = false;
  auto& local = dynamic_cast<LocalAdProvider&>(w.ads.provider());
  local.Configure({{"rewardedVideo"}, 0.5, 5.0, game::LocalAdOutcome::Finished});
  w.ads.Initialize("id", false);
  w.world.Advance(1.0, 0.1);
  w.ads.Show("rewardedVideo");
  engine::GameObject* overlay = local.overlay();
  ASSERT_NE(overlay, nullptr);
  auto* canvas = overlay->GetComponent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_GT(canvas->sortingOrder, 1000);
  auto* countdown = overlay->transform().Find("Countdown")->gameObject().GetComponent<engine::Text>();
  EXPECT_EQ(countdown->text, "The game resumes in 5 seconds");
  // One of the 5 seconds is used up, so the same Text component now reads 4: the label is updated
  // in place, not rebuilt.
  w.world.Advance(1.0, 0.1);
  EXPECT_EQ(countdown->text, "The game resumes in 4 seconds");
  auto* skip = overlay->transform().Find("Skip")->gameObject().GetComponent<engine::Button>();
  ASSERT_NE(skip, nullptr);
  // Skipping reports immediately and overrides the configured Finished outcome. The overlay is
  // only required to be gone after the following step.
  skip->Press();
  ASSERT_EQ(w.reports.size(), 1u);
  EXPECT_EQ(w.reports[0].result, static_cast<int>(AdShowResult::Skipped));
  w.world.Step(0.1);
  EXPECT_EQ(local.overlay(), nullptr);
  EXPECT_EQ(w.world.Find("LocalAd"), nullptr) << "the panel is gone";
}

TEST(LocalAdProvider, HeadlessNothingIsShown) {
  AdsWorld w;
  auto& local = dynamic_cast<LocalAdProvider&>(w.ads.provider());
  local.Configure({{"rewardedVideo"}, 0.0, 1.0, game::LocalAdOutcome::Finished});
  w.ads.Initialize("id", false);
  // Even with a delay of 0, a step is run before the placement is shown.
  w.world.Step(0.1);
  w.ads.Show("rewardedVideo");
  EXPECT_EQ(local.overlay(), nullptr);
  // Counts every object in the world, so this also shows that the service and its provider need no
  // game object of their own.
  EXPECT_EQ(w.world.objectCount(), 0u);
}
