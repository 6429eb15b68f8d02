/*
 * Requests ads from a scripted provider and checks which handler hears the result and what is
 * granted. A request that is ready is reported during a later world step, so tests call ShowAd,
 * then Frame, then look at the handler and the save. Handlers are kept by placement name, and a
 * finished rewarded video also draws one reward by weight and saves it. Override actions can take
 * the place of the ad and an override function the place of the saving. The last tests drive the
 * same path through the watch button.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ManagerFixture.h"
#include "engine/core/Log.h"
#include "game/economy/AdService.h"
#include "game/economy/InGamePackageData.h"
#include "game/economy/ScriptedAdProvider.h"
#include "game/economy/UIWatchAdsButton.h"

using economy_test::ManagerWorld;
using game::MonetizationManager;
using Result = game::MonetizationManager::RemakeShowResult;

namespace {

// A manager runtime whose ads are scripted with `outcome`.
struct AdsRuntime {
  std::unique_ptr<ManagerWorld> env;
  game::ScriptedAdProvider* ads = nullptr;

  explicit AdsRuntime(const char* outcome, const std::function<void(MonetizationManager&)>& configure = {}) {
    // Created in the constructor body on purpose: the callback writes ads while ManagerWorld is
    // being built. In the initializer list that would happen before the default initializer of
    // ads, which would then reset the pointer to null.
    env = std::make_unique<ManagerWorld>([&](MonetizationManager& m) {
      // The provider is installed before the manager wakes, and configure runs after it, so a test
      // can rely on ads being set.
      ads = game::UseScriptedAds(m.world(), outcome);
      if (configure) configure(m);
    });
  }
  // One step is enough for the scripted ads requested before it to report.
  void Frame() { env->world.Step(0.02); }
};

}  // namespace

// Values outside the known 0 to 2, such as 3 and -1, count as Failed, so an unexpected code cannot
// pass for a finished video.
TEST(MonetizationAds, ServiceResultsConvertToTheGamesResults) {
  struct Case {
    int service;
    Result result;
  } cases[] = {{0, Result::Failed},
               {1, Result::Skipped},
               {2, Result::Finished},
               {3, Result::Failed},
               {-1, Result::Failed}};
  for (const auto& c : cases) EXPECT_EQ(MonetizationManager::ConvertResult(c.service), c.result) << c.service;
}

TEST(MonetizationAds, StartUpStartsTheServiceAndBuildsTheRewardTable) {
  ManagerWorld env([](MonetizationManager& m) {
    m.androidGameId = "3456789";
    m.testMode = true;
    m.adsRewards.resize(2);
    // The weights become the second half of each table entry. With 9 and 1 the first reward is
    // meant to come up nine times in ten.
    m.adsRewards[0].randomWeight = 9;
    m.adsRewards[0].currencies = {{"A", 100}};
    m.adsRewards[1].randomWeight = 1;
  });
  auto& service = env.world.Service<game::AdService>();
  EXPECT_TRUE(service.initialized());
  EXPECT_EQ(service.gameId(), "3456789");
  EXPECT_TRUE(service.testMode());
  const auto* table = MonetizationManager::AdsRewards();
  // The entries are indexed below, so a table of the wrong size has to end the test here.
  ASSERT_EQ(table->size(), 2u);
  EXPECT_EQ((*table)[0].second, 9);
  EXPECT_EQ((*table)[0].first.currencies[0].amount, 100);
  EXPECT_EQ((*table)[1].second, 1);
}

TEST(MonetizationAds, ShowAdReportsTheOutcomeToItsHandler) {
  for (auto [word, expected] : {std::pair{"finished", Result::Finished},
                                std::pair{"skipped", Result::Skipped}, std::pair{"failed", Result::Failed}}) {
    AdsRuntime rt(word);
    std::vector<Result> got;
    MonetizationManager::ShowAd("video", [&](Result r) { got.push_back(r); });
    EXPECT_TRUE(got.empty()) << "an ad takes time to play";
    rt.Frame();
    EXPECT_EQ(got, std::vector<Result>{expected}) << word;
  }
}

// There is no Frame call here: NotReady is reported inside ShowAd itself, unlike the results of an
// ad that plays.
TEST(MonetizationAds, AnAdThatIsNotReadyIsReportedAtOnceAndNotShown) {
  AdsRuntime rt("notready");
  std::vector<Result> got;
  EXPECT_FALSE(MonetizationManager::IsAdsReady("video"));
  MonetizationManager::ShowAd("video", [&](Result r) { got.push_back(r); });
  EXPECT_EQ(got, std::vector<Result>{Result::NotReady});
  EXPECT_TRUE(rt.ads->shown().empty());
}

TEST(MonetizationAds, AReportGoesToTheLastHandlerOfItsPlacement) {
  AdsRuntime rt("finished");
  std::vector<std::string> calls;
  MonetizationManager::ShowAd("video", [&](Result) { calls.push_back("first"); });
  MonetizationManager::ShowAd("video", [&](Result) { calls.push_back("second"); });
  MonetizationManager::ShowAd("other", [&](Result) { calls.push_back("other"); });
  // All three ads finish in the same step, and their reports arrive in the order of the requests.
  rt.Frame();
  // Both "video" reports reach the most recent requester; the other placement keeps its own.
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "second", "other"}));
}

// An override with a matching placement is raised instead of playing an ad. Two candidates of
// weight 1 share the draws, while the third, with weight 100, belongs to another placement and
// must not affect them.
TEST(MonetizationAds, OverrideActionsReplaceTheAdAndAreDrawnByWeight) {
  std::map<std::string, int> raised;
  std::vector<engine::Subscription> subs;
  AdsRuntime rt("finished", [&](MonetizationManager& m) {
    m.adsOverrideActions.resize(3);
    m.adsOverrideActions[0].placement = "video";
    m.adsOverrideActions[0].weight = 1;
    m.adsOverrideActions[1].placement = "video";
    m.adsOverrideActions[1].weight = 1;
    m.adsOverrideActions[2].placement = "elsewhere";
    m.adsOverrideActions[2].weight = 100;
    // Each handler counts under its placement and index, for example "video#0". The index is
    // captured by value because the loop variable is gone by the time an action is raised.
    for (int i = 0; i < 3; ++i)
      subs.push_back(m.adsOverrideActions[i].action.Subscribe(
          [&raised, i](const std::string& placement) { ++raised[placement + "#" + std::to_string(i)]; }));
  });
  int handled = 0;
  for (int i = 0; i < 1000; ++i) MonetizationManager::ShowAd("video", [&](Result) { ++handled; });
  rt.Frame();
  // With equal weights 1000 draws give about 500 with a standard deviation near 16, so a margin of
  // 60 rarely fails by chance.
  EXPECT_NEAR(raised["video#0"], 500, 60);
  EXPECT_EQ(raised["video#0"] + raised["video#1"], 1000);
  // Uses count because operator[] would insert the key it is looking for.
  EXPECT_EQ(raised.count("elsewhere#2"), 0u);
  EXPECT_TRUE(rt.ads->shown().empty()) << "no ad is shown for an overridden placement";
  EXPECT_EQ(handled, 0) << "the handler waits for a later report";

  // A placement without an override is shown as usual.
  MonetizationManager::ShowAd("rewardedVideo", [&](Result) { ++handled; });
  rt.Frame();
  // The list holds this one placement, which also confirms that the thousand earlier requests
  // played nothing.
  EXPECT_EQ(rt.ads->shown(), std::vector<std::string>{"rewardedVideo"});
  EXPECT_EQ(handled, 1);
}

TEST(MonetizationAds, ARewardedVideoWatchedToTheEndGrantsOneDrawnReward) {
  AdsRuntime rt("finished", [&](MonetizationManager& m) {
    // The product is made while the manager is being configured, so the reward can refer to it
    // before the reward table is built.
    auto* weapon = m.world().Service<engine::Content>().Add<game::InGameProductData>("Weapon");
    m.adsRewards.resize(2);
    m.adsRewards[0].currencies = {{"A", 100}};
    m.adsRewards[0].randomWeight = 9;
    m.adsRewards[1].items = {engine::AssetRef<game::InGameProductData>(weapon)};
    m.adsRewards[1].randomWeight = 1;
  });
  auto& save = rt.env->save();
  int coins = 0, weapons = 0;
  for (int i = 0; i < 200; ++i) {
    // Both possible rewards are cleared in each round, so whatever is found afterwards was granted
    // by this video.
    save.SetCurrency("A", 0);
    save.RemovePurchasedItem("Weapon");
    std::vector<Result> got;
    MonetizationManager::ShowRewardedAd([&](Result r) { got.push_back(r); });
    rt.Frame();
    ASSERT_EQ(got, std::vector<Result>{Result::Finished});
    const bool gotCoins = save.GetCurrency("A") == 100;
    const bool gotWeapon = save.GetPurchasedItems().Contains("Weapon");
    // Fails when both rewards were granted as well as when neither was.
    ASSERT_NE(gotCoins, gotWeapon) << "exactly one reward per video";
    coins += gotCoins;
    weapons += gotWeapon;
  }
  // The expected share is 9 / (9 + 1) = 0.9. Over 200 videos the standard deviation is about 0.02,
  // so 0.07 leaves more than three of them as margin.
  EXPECT_NEAR(coins / 200.0, 0.9, 0.07);
  // With a chance of one in ten per video, 200 videos without a weapon are practically impossible.
  EXPECT_GT(weapons, 0);
  EXPECT_EQ(rt.ads->shown().front(), "rewardedVideo");
}

// The single reward would be certain to be drawn, so a balance of zero shows that the draw was not
// granted for these results.
TEST(MonetizationAds, SkippedFailedAndNotReadyVideosGrantNothing) {
  for (const char* word : {"skipped", "failed", "notready"}) {
    AdsRuntime rt(word, [](MonetizationManager& m) {
      m.adsRewards.resize(1);
      m.adsRewards[0].currencies = {{"A", 100}};
      m.adsRewards[0].randomWeight = 1;
    });
    int calls = 0;
    // The notready case reports inside this call and the other two during the step, so the count
    // is read after both.
    MonetizationManager::ShowRewardedAd([&](Result) { ++calls; });
    rt.Frame();
    EXPECT_EQ(calls, 1) << word;
    EXPECT_EQ(rt.env->save().GetCurrency("A"), 0) << word;
  }
}

// An empty reward table must not stop the result from reaching the handler, nor may it lead to a
// draw.
TEST(MonetizationAds, WithoutRewardsAFinishedVideoGrantsNothing) {
  AdsRuntime rt("finished");
  std::vector<Result> got;
  MonetizationManager::ShowRewardedAd([&](Result r) { got.push_back(r); });
  // The null handler takes the place of the first under the same placement, so both reports find
  // nothing to call.
  MonetizationManager::ShowRewardedAd(nullptr);  // no handler at all is fine too
  rt.Frame();
  EXPECT_TRUE(got.empty()) << "the second request replaced the first handler";
  EXPECT_EQ(rt.env->save().GetCurrency("A"), 0);
  MonetizationManager::ShowRewardedAd([&](Result r) { got.push_back(r); });
  rt.Frame();
  // One entry: the earlier requests were already reported and do not reach the new handler.
  EXPECT_EQ(got, std::vector<Result>{Result::Finished});
  EXPECT_TRUE(rt.env->save().GetPurchasedItems().itemNames.empty());
}

TEST(MonetizationAds, OverrideSaveAdsRewardReplacesTheDefaultGrant) {
  AdsRuntime rt("finished", [](MonetizationManager& m) {
    m.adsRewards.resize(1);
    m.adsRewards[0].currencies = {{"A", 100}};
    m.adsRewards[0].randomWeight = 1;
  });
  // Adds up the amounts passed to the override. A total of 100 means that it ran once with the
  // drawn reward, while the balance of zero shows that the default saving was skipped.
  int overridden = 0;
  *MonetizationManager::OverrideSaveAdsReward() = [&](const game::AdsReward& r) {
    overridden += r.currencies[0].amount;
  };
  MonetizationManager::ShowRewardedAd(nullptr);
  rt.Frame();
  EXPECT_EQ(overridden, 100);
  EXPECT_EQ(rt.env->save().GetCurrency("A"), 0);
}

// Granting an ad reward differs from buying: a package among the items is recorded by name, but
// its 50 B and its Inner item are not handed out.
TEST(MonetizationAds, DefaultSaveAdsRewardRecordsPackagesWithoutUnpackingThem) {
  ManagerWorld env;
  auto* inner = env.AddProduct("Inner");
  auto* package = env.AddProduct<game::InGamePackageData>("Bundle");
  package->currencies = {{"B", 50}};
  package->items = {engine::AssetRef<game::InGameProductData>(inner)};
  game::AdsReward reward;
  // A currency that appears twice is added up, so A ends at 10 + 5 = 15.
  reward.currencies = {{"A", 10}, {"GOLD", 3}, {"A", 5}};
  reward.items = {engine::AssetRef<game::InGameProductData>(package)};
  MonetizationManager::DefaultSaveAdsReward(reward);
  EXPECT_EQ(env.save().GetCurrency("A"), 15);
  EXPECT_EQ(env.save().GetCurrency("GOLD"), 3);
  EXPECT_EQ(env.save().GetCurrency("B"), 0);
  EXPECT_EQ(env.save().GetPurchasedItems().itemNames, std::vector<std::string>{"Bundle"});
}

TEST(MonetizationAds, WithoutAManagerAdsAreNeverReady) {
  engine::World world;
  engine::WorldScope scope(world);
  std::vector<Result> got;
  EXPECT_FALSE(MonetizationManager::IsAdsReady("rewardedVideo"));
  // Even without a manager the handler gets an answer, and it gets it within the call.
  MonetizationManager::ShowRewardedAd([&](Result r) { got.push_back(r); });
  EXPECT_EQ(got, std::vector<Result>{Result::NotReady});
  engine::LogCapture log;
  // An empty reward is enough, since the missing manager is noticed and logged in any case.
  MonetizationManager::DefaultSaveAdsReward({});
  EXPECT_TRUE(log.Contains("no manager"));
}

TEST(UIWatchAdsButton, ClickableOnlyWhileItsAdIsReady) {
  AdsRuntime rt("finished");
  // An outcome set for one placement overrides the general one, so "custom" is not ready while
  // "rewardedVideo" still finishes.
  rt.ads->SetOutcome("custom", game::ScriptedAdOutcome::NotReady);
  engine::GameObject* customObject = rt.env->world.CreateObject("Custom");
  auto* customButton = customObject->AddComponent<engine::Button>();
  game::UIWatchAdsButton* custom;
  {
    // The fields are set within the construction scope, as the fixture does for the manager, so
    // they are in place before the component wakes.
    engine::World::ConstructionScope c(rt.env->world);
    custom = customObject->AddComponent<game::UIWatchAdsButton>();
    custom->buttonType = game::WatchAdsButtonType::Custom;
    custom->adsPlacement = "custom";
  }
  // Keeps its default type and has no engine button beside it, so it covers both the rewarded
  // placement and a watch button standing alone.
  auto* reward = rt.env->world.CreateObject("Reward")->AddComponent<game::UIWatchAdsButton>();
  // The clickable state is refreshed during a step, so it can be read only after one has run.
  rt.Frame();
  EXPECT_FALSE(custom->interactable);
  EXPECT_FALSE(customButton->interactable) << "its button follows";
  EXPECT_TRUE(reward->interactable);
  EXPECT_EQ(reward->Placement(), "rewardedVideo");
  // Both ways in are tried: the method called directly, and a press of the engine button on the
  // same object.
  custom->OnClick();
  customButton->Press();
  EXPECT_TRUE(rt.ads->shown().empty()) << "a button that is not clickable does nothing";

  rt.ads->SetOutcome("custom", game::ScriptedAdOutcome::Skipped);
  // The change of outcome reaches the two interactable flags with this step. Without it the press
  // below would still be ignored.
  rt.Frame();
  EXPECT_TRUE(custom->interactable);
  std::vector<Result> got;
  engine::Subscription sub = custom->onShowAdResult.Subscribe([&](Result r) { got.push_back(r); });
  EXPECT_TRUE(customButton->interactable);
  // The press goes through the engine button to the watch button, which requests its own placement
  // and passes the result on to its subscribers.
  customButton->Press();
  rt.Frame();
  EXPECT_EQ(got, std::vector<Result>{Result::Skipped});
  EXPECT_EQ(rt.ads->shown(), std::vector<std::string>{"custom"});
}

TEST(UIWatchAdsButton, RewardButtonGrantsAndReportsAndSurvivesItsOwnDestruction) {
  AdsRuntime rt("finished", [](MonetizationManager& m) {
    m.adsRewards.resize(1);
    m.adsRewards[0].currencies = {{"GOLD", 25}};
    m.adsRewards[0].randomWeight = 1;
  });
  auto* o = rt.env->world.CreateObject("Button");
  auto* button = o->AddComponent<game::UIWatchAdsButton>();
  rt.Frame();
  std::vector<Result> got;
  engine::Subscription sub = button->onShowAdResult.Subscribe([&](Result r) { got.push_back(r); });
  button->OnClick();
  rt.Frame();
  EXPECT_EQ(got, std::vector<Result>{Result::Finished});
  // The granted reward and the event are separate effects of one report: the manager saves the 25
  // GOLD and the button tells its subscribers.
  EXPECT_EQ(rt.env->save().GetCurrency("GOLD"), 25);

  // The screen closes while the ad plays: the report still grants, and reaches nobody.
  button->OnClick();
  // Destroyed after the click but before the step that reports the ad, so the pending report has
  // to cope with a button that is gone.
  rt.env->world.Destroy(o);
  rt.Frame();
  rt.Frame();
  // The second 25 GOLD arrive without the button, because the manager does the granting. The list
  // of results stays at one entry.
  EXPECT_EQ(rt.env->save().GetCurrency("GOLD"), 50);
  EXPECT_EQ(got.size(), 1u);
}
