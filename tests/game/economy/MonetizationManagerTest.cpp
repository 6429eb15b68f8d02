/*
 * Builds small worlds around a MonetizationManager and checks what its static accessors return:
 * the singleton, the chosen save and the currency registry. A setup callback fills in the
 * manager's authored fields while the world is built, and the expectations then read the result
 * through the statics or through the fixture's save. Most cases build their own world, so nothing
 * chosen or registered in one carries over to the next.
 */
#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/MonetizationManager.h"

using economy_test::ManagerWorld;
using economy_test::SaveKind;
using game::MonetizationManager;

TEST(MonetizationManager, RegistersItsCurrenciesLaterEntriesWinning) {
  ManagerWorld env([](MonetizationManager& m) {
    // GOLD is listed twice. The later entry replaces the earlier one whole, so two currencies
    // remain and GOLD starts at 25 with the symbol "g".
    m.currencies = {{"GOLD", 10, "Gold", "G"}, {"GEM", 3, "Gem", "D"}, {"GOLD", 25, "Gold coins", "g"}};
  });
  auto* registry = MonetizationManager::Currencies();
  ASSERT_EQ(registry->size(), 2u);
  EXPECT_EQ(registry->Find("GOLD")->startAmount, 25);
  EXPECT_EQ(registry->Find("GOLD")->symbol, "g");
  EXPECT_EQ(env.save().GetCurrency("GOLD"), 25);
  EXPECT_EQ(env.save().GetCurrency("GEM"), 3);
}

TEST(MonetizationManager, TheSaveIsTheAuthoredOneElseTheObjectsElseANewPlainOne) {
  {
    ManagerWorld env;
    auto* save = MonetizationManager::Save();
    ASSERT_NE(save, nullptr);
    EXPECT_NE(dynamic_cast<game::PreferencesMonetizationSave*>(save), nullptr);
    EXPECT_EQ(save, env.manager->GetComponent<game::BaseMonetizationSave>());
    EXPECT_EQ(MonetizationManager::Save(), save) << "chosen once";
  }
  {
    ManagerWorld env({}, SaveKind::Aes);
    EXPECT_NE(dynamic_cast<game::AesPreferencesMonetizationSave*>(MonetizationManager::Save()), nullptr);
  }
  {
    game::AesPreferencesMonetizationSave* elsewhere = nullptr;
    ManagerWorld env([&](MonetizationManager& m) {
      auto* o = m.world().CreateObject("SaveHolder");
      elsewhere = o->AddComponent<game::AesPreferencesMonetizationSave>();
      elsewhere->salt = economy_test::TEST_SALT;
      m.save = elsewhere;
    });
    EXPECT_EQ(MonetizationManager::Save(), elsewhere);
    // An authored save suppresses the fallback: no second save is added to the manager's own
    // object.
    EXPECT_EQ(env.manager->GetComponent<game::BaseMonetizationSave>(), nullptr);
  }
}

TEST(MonetizationManager, ADuplicateDestroysItsObjectAndTheFirstSurvivesSceneLoads) {
  ManagerWorld env;
  env.world.RegisterScene("Menu", [](engine::World& w, std::string&) {
    engine::World::ConstructionScope c(w);
    auto* m = w.CreateObject("Monetization")->AddComponent<MonetizationManager>();
    // These currencies belong to the duplicate and must not reach the registry that the first
    // manager filled.
    m->currencies = {{"OTHER", 1, "Other", "O"}};
    return true;
  });
  env.world.LoadScene("Menu");
  env.world.Step(0.02);
  EXPECT_EQ(MonetizationManager::Singleton(), env.manager);
  EXPECT_EQ(env.world.FindObjectsOfType<MonetizationManager>().size(), 1u);
  EXPECT_FALSE(MonetizationManager::Currencies()->Contains("OTHER"));
}

TEST(MonetizationManager, NothingWithoutAManager) {
  engine::World world;
  engine::WorldScope scope(world);
  EXPECT_EQ(MonetizationManager::Singleton(), nullptr);
  EXPECT_EQ(MonetizationManager::Save(), nullptr);
  // The registry is non-null even here, so it can be dereferenced where the singleton and the save
  // cannot.
  EXPECT_EQ(MonetizationManager::Currencies()->size(), 0u) << "an empty registry";
}

TEST(MonetizationManager, FreshInstallWithTheAesSave) {
  ManagerWorld env(
      [](MonetizationManager& m) {
        m.currencies = {{"GOLD", 300, "Gold", "G"}};
      },
      SaveKind::Aes);
  EXPECT_EQ(env.save().GetCurrency("GOLD"), 300);
  // Spending down to exactly 0 is allowed (300 - 300); the next -1 is refused.
  EXPECT_TRUE(env.save().AddCurrency("GOLD", -300));
  EXPECT_EQ(env.save().GetCurrency("GOLD"), 0);
  EXPECT_FALSE(env.save().AddCurrency("GOLD", -1));
  EXPECT_TRUE(env.prefs().HasKey("AesSaveCurrency_GOLD"));
}
