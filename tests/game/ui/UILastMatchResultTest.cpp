// The menu's report of the last match: the rank and one widget per currency and item of the pending
// reward, read before the handler credits and clears it.
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/economy/InGameProductData.h"
#include "game/economy/MonetizationManager.h"
#include "game/match/MatchRewardHandler.h"
#include "game/ui/UIInGameCurrency.h"
#include "game/ui/UIInGameProductData.h"
#include "game/ui/UILastMatchResult.h"

namespace {

// The pending reward is held statically by MatchRewardHandler and not by this world, so each test
// calls Pend before anything reads it.
struct LastMatch : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};
  game::InGameProductData* cape = nullptr;
  game::UILastMatchResult* screen = nullptr;
  engine::Text* rank = nullptr;
  engine::GameObject* container = nullptr;

  void SetUp() override {
    cape = world.Service<engine::Content>().Add<game::InGameProductData>("Cape");
    // Stands in for loading templates: "Chip" and "Card", the names referenced below, become bare
    // objects with just the widget component the screen needs to fill.
    world.SetTemplateInstantiator([](engine::World& w, std::string_view name, engine::GameObject* parent) {
      engine::World::ConstructionScope construction(w);
      engine::GameObject* o = w.CreateObject(std::string(name), parent);
      if (name == "Chip") o->AddComponent<game::UIInGameCurrency>();
      if (name == "Card") o->AddComponent<game::UIInGameProductData>();
      return o;
    });
    // Covers the rest of SetUp, so the components added here wake only after their fields are
    // assigned.
    engine::World::ConstructionScope construction(world);
    world.CreateObject("Monetization")->AddComponent<game::MonetizationManager>()->currencies = {
        {"GOLD", 0, "Gold", "G"}, {"GEM", 0, "Gem", "D"}};
    engine::GameObject* o = world.CreateObject("LastMatch");
    // Starts inactive, so that finding it active later shows the handler opened it.
    o->SetActive(false);
    screen = o->AddComponent<game::UILastMatchResult>();
    rank = world.CreateObject("Rank", o)->AddComponent<engine::Text>();
    container = world.CreateObject("Rewards", o);
    // A leftover child that Show has to clear; if it stayed, the first test would count four
    // children instead of three.
    world.CreateObject("Stale", container);
    screen->textRank = rank;
    screen->container = container;
    screen->uiCurrencyTemplate = engine::TemplateRef<game::UIInGameCurrency>("Chip");
    screen->uiProductTemplate = engine::TemplateRef<game::UIProductData>("Card");
  }
  // The list is ordered by rank from 1: the first entry is empty and the second holds 1500 GOLD, 2
  // GEM and the cape. Pend(2) therefore gives three widgets. The second entry has a single
  // candidate, so a random pick cannot vary.
  void Pend(int r) {
    game::MatchReward second;
    game::AdsReward reward;
    reward.currencies = {{"GOLD", 1500}, {"GEM", 2}};
    reward.items = {cape};
    reward.randomWeight = 1;
    second.rewards = {reward};
    game::MatchRewardHandler::SetRewards(r, {game::MatchReward{}, second});
  }
};

}  // namespace

TEST_F(LastMatch, TheHandlerOfTheMenuShowsTheRankAndEveryRewardOnce) {
  Pend(2);
  {
    engine::World::ConstructionScope construction(world);
    world.CreateObject("Rewards")->AddComponent<game::MatchRewardHandler>()->uiLastMatchResult =
        &screen->gameObject();
  }
  // One step has to do it all: the handler opens the screen, the screen reads the reward, and only
  // then is the reward credited and cleared.
  world.Step(0.02);
  EXPECT_TRUE(screen->gameObject().activeSelf());
  EXPECT_EQ(rank->text, "2");
  const auto& shown = container->transform().children();
  ASSERT_EQ(shown.size(), 3u) << "the stale child is gone; two currencies and the cape remain";
  EXPECT_EQ(shown[0]->GetComponent<game::UIInGameCurrency>()->currency.id, "GOLD");
  EXPECT_EQ(shown[0]->GetComponent<game::UIInGameCurrency>()->currency.amount, 1500);
  EXPECT_EQ(shown[1]->GetComponent<game::UIInGameCurrency>()->currency.id, "GEM");
  EXPECT_EQ(shown[2]->GetComponent<game::UIInGameProductData>()->productData.Get(), cape);
  EXPECT_EQ(game::MatchRewardHandler::lastMatchRank(), 0) << "the reward was credited after it was shown";
}

TEST_F(LastMatch, ShowingAgainReplacesTheWidgets) {
  Pend(2);
  // Called directly with no handler in the world, so nothing credits the reward and the second
  // Show finds it still pending. Adding widgets without removing the old ones would give six.
  screen->Show();
  world.Step(0.02);
  screen->Show();
  world.Step(0.02);
  EXPECT_EQ(container->transform().children().size(), 3u);
}
