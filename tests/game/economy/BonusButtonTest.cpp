/*
 * Checks how a bonus button turns gold or an ad into bonus time, and when it can be clicked.
 * BonusShop builds a game with a monetization manager and one button, and the tests press the
 * widget or call the button's methods directly. They then read the gold balance, the remaining
 * time and the active flags from the time system, which Seconds moves forward.
 */
#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "TimeSystemFixture.h"
#include "engine/ui/Button.h"
#include "game/economy/BonusButton.h"

using economy_test::BonusGame;
using economy_test::SharedPreferences;
using game::BonusButton;
using game::BonusType;

namespace {

// The bonus game with a monetization manager on the kept object and a bonus button in the menu.
class BonusShop {
 public:
  // Declared before the game that is built on it, so the stored values outlive the game. The two
  // raw pointers below refer to components owned by the game's world.
  SharedPreferences prefs;
  std::unique_ptr<BonusGame> game;
  BonusButton* button = nullptr;
  engine::Button* widget = nullptr;

  explicit BonusShop(int gold, BonusType type = BonusType::Laser, bool adToUnlock = false) {
    // The callback captures the constructor's parameters by reference, so it has to run before the
    // constructor returns. It works through `g` because `game` is not assigned until make_unique
    // has finished.
    game = std::make_unique<BonusGame>(prefs, economy_test::BaseTime(), [&](BonusGame& g) {
      engine::World::ConstructionScope c(g.world);
      auto* manager = g.world.Find("Systems")->AddComponent<game::MonetizationManager>();
      manager->currencies = {{"GOLD", gold, "Gold", "G"}};
      engine::GameObject* o = g.world.CreateObject("LaserButton");
      widget = o->AddComponent<engine::Button>();
      button = o->AddComponent<BonusButton>();
      button->bonusType = type;
      button->TimeToAdd = 600;
      button->PriceInGold = 100;
      button->adToUnlock = adToUnlock;
    });
  }
  int Gold() { return game::MonetizationManager::Save()->GetCurrency("GOLD"); }
};

}  // namespace

TEST(BonusButton, ClickableOnAFreshStart) {
  BonusShop shop(150);
  EXPECT_TRUE(shop.button->interactable);
  EXPECT_FALSE(shop.game->ts().LaserBonus);
}

TEST(BonusButton, BuyingWithGoldAddsTimeAndLocksTheButtonUntilItRunsOut) {
  BonusShop shop(150);
  EXPECT_TRUE(shop.widget->interactable);
  shop.widget->Press();
  EXPECT_EQ(shop.Gold(), 50);
  EXPECT_EQ(shop.game->ts().LaserBonusRemainTime, 600);
  EXPECT_TRUE(shop.game->ts().LaserBonus) << "active at once";
  EXPECT_FALSE(shop.button->interactable);
  EXPECT_FALSE(shop.widget->interactable) << "its button follows";
  shop.widget->Press();
  EXPECT_EQ(shop.Gold(), 50) << "a locked button takes no clicks";
  // After 600 seconds the remaining time is 0 but the button is still locked. It opens on the next
  // tick, so the lock lasts 601 seconds in all.
  shop.game->Seconds(600);
  EXPECT_EQ(shop.game->ts().LaserBonusRemainTime, 0);
  EXPECT_FALSE(shop.button->interactable) << "still active during the tick that ends it";
  shop.game->Seconds(1);
  EXPECT_TRUE(shop.button->interactable);
  EXPECT_FALSE(shop.game->ts().LaserBonus);
}

TEST(BonusButton, TooLittleGoldChangesNothing) {
  BonusShop shop(99);
  shop.button->OnClick();
  EXPECT_EQ(shop.Gold(), 99);
  EXPECT_EQ(shop.game->ts().LaserBonusRemainTime, 0);
  EXPECT_TRUE(shop.button->interactable);
  // A price of 100 is refused at a balance of 99, while a price of exactly 99 is accepted and
  // leaves 0.
  EXPECT_FALSE(shop.button->TryBuyForGold(100));
  EXPECT_TRUE(shop.button->TryBuyForGold(99));
  EXPECT_EQ(shop.Gold(), 0);
}

TEST(BonusButton, AdButtonsGrantTimeOnlyThroughTheAd) {
  BonusShop shop(1000, BonusType::Speed, true);
  // Neither route may spend gold or grant time on an ad button, although 1000 gold would cover the
  // price of 100.
  shop.button->OnClick();
  shop.widget->Press();
  EXPECT_EQ(shop.game->ts().SpeedBonusRemainTime, 0);
  EXPECT_EQ(shop.Gold(), 1000);
  shop.button->BuyForAd();
  EXPECT_EQ(shop.game->ts().SpeedBonusRemainTime, 600);
  EXPECT_TRUE(shop.game->ts().SpeedBonus);
  EXPECT_EQ(shop.Gold(), 1000);
  EXPECT_FALSE(shop.button->interactable);
}

TEST(BonusButton, ANoneButtonAddsNothingButRefreshesTheFlags) {
  BonusShop shop(1000, BonusType::None);
  int ticks = 0;
  engine::Subscription sub = shop.game->ts().OnTick.Subscribe([&] { ++ticks; });
  // The time is written directly, without going through a purchase. BuyForAd then has to raise the
  // flag and fire OnTick once, though no second has passed.
  shop.game->ts().HealthBonusRemainTime = 5;
  shop.button->BuyForAd();
  EXPECT_TRUE(shop.game->ts().HealthBonus);
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(shop.button->interactable);
}
