// The economy's authored content (the monetization template and the economy's assets), read from the
// repository's content/ into a one-scene project whose first scene holds the template, as the game's does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/World.h"
#include "game/GameRuntime.h"
#include "game/economy/AesPreferencesMonetizationSave.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/EncryptionUtility.h"
#include "game/economy/InGamePackageData.h"
#include "game/economy/MonetizationManager.h"
#include "game/economy/ScriptedAdProvider.h"
#include "game/economy/TimeSystem.h"

using game::MonetizationManager;

namespace {

// Assembles a small project in memory from the real economy files, so these tests load the
// authored data without the rest of the game. Every test gets a new world with its first scene
// loaded and one step run.
class ContentWorld : public ::testing::Test {
 protected:
  engine::World world;
  engine::WorldScope scope{world};
  void SetUp() override {
    const std::filesystem::path root = std::filesystem::path(ARENA_SOURCE_DIR) / "content";
    // A file that can't be opened yields empty text instead of an error here, so a missing
    // template has to be caught when the content is attached or used.
    auto read = [](const std::filesystem::path& file) {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    std::map<std::string, std::string> files{
        {"project.json", R"({"name": "EconomyTest", "scenes": ["Menu"]})"},
        {"scenes/Menu.json", R"({"objects": [{"template": "Monetization"}]})"},
        {"templates/Monetization.json", read(root / "templates" / "Monetization.json")},
    };
    // Subfolders are flattened into assets/economy/, so file names must be unique across them:
    // with a/Gold.json and b/Gold.json, the one read last would replace the other.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "assets" / "economy"))
      if (entry.is_regular_file() && entry.path().extension() == ".json")
        files["assets/economy/" + entry.path().filename().string()] = read(entry.path());
    // The products name their pictures; only the names matter here.
    for (const auto& entry : std::filesystem::directory_iterator(root / "textures"))
      if (entry.path().extension() == ".png") files["textures/" + entry.path().filename().string()] = "";
    std::vector<engine::ContentError> errors;
    // On failure the collected errors are printed, and the fatal result keeps the test bodies from
    // running against half-loaded content.
    ASSERT_TRUE(
        world.Service<engine::Content>().Attach(world, engine::ContentLibrary::FromFiles(files), &errors))
        << engine::JoinContentErrors(errors);
    ASSERT_TRUE(world.LoadScene(world.FirstScene()));
    world.Step(0.02);
  }
  engine::Content& content() { return world.Service<engine::Content>(); }
};

}  // namespace

TEST_F(ContentWorld, TheMonetizationTemplateBringsTheManagerSaveAndTimedBonuses) {
  MonetizationManager* manager = MonetizationManager::Singleton();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(game::TimeSystem::Instance(), nullptr);
  EXPECT_EQ(&game::TimeSystem::Instance()->gameObject(), &manager->gameObject())
      << "kept across scene loads with it";

  const auto* gold = MonetizationManager::Currencies()->Find("GOLD");
  ASSERT_NE(gold, nullptr);
  EXPECT_GT(gold->startAmount, 0);
  EXPECT_FALSE(gold->symbol.empty());
  EXPECT_GE(MonetizationManager::Currencies()->size(), 2u);

  // Save() hands back a more general type, so the cast both checks that the template uses the AES
  // save and gives access to its salt.
  auto* save = dynamic_cast<game::AesPreferencesMonetizationSave*>(MonetizationManager::Save());
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(game::EncryptionUtility::IsValidKeyLength(save->salt.size()));
  // Nothing has been stored in this new world, so the balance read is the currency's start amount.
  EXPECT_EQ(save->GetCurrency("GOLD"), gold->startAmount);

  ASSERT_FALSE(MonetizationManager::AdsRewards()->empty());
  // Each reward needs a weight above 0, and may only pay out currencies the manager has
  // registered.
  for (const auto& [reward, weight] : *MonetizationManager::AdsRewards()) {
    EXPECT_GT(weight, 0);
    for (const auto& c : reward.currencies)
      EXPECT_TRUE(MonetizationManager::Currencies()->Contains(c.id)) << c.id;
  }
  EXPECT_TRUE(manager->localAds.readyDelay >= 0);
}

TEST_F(ContentWorld, PackagesArePricedInRegisteredCurrenciesAndOneContainsAnother) {
  auto packages = content().All<game::InGamePackageData>();
  ASSERT_GE(packages.size(), 2u);
  bool nested = false;
  for (auto* p : packages) {
    EXPECT_NE(p->GetPriceText(), "N/A") << p->GetId();
    // The result is accumulated over all packages, so one package holding another is enough. An
    // item that resolves to null counts as not nested.
    for (auto& item : p->items) nested |= dynamic_cast<game::InGamePackageData*>(item.Get()) != nullptr;
  }
  EXPECT_TRUE(nested);

  auto* mega = content().Find<game::InGamePackageData>("MegaPack");
  ASSERT_NE(mega, nullptr);
  auto& save = *MonetizationManager::Save();
  // Fixed balances make the result independent of the authored start amounts. The purchase takes
  // GEM from 60 to 25, a net cost of 35, and GOLD from 0 to 4000.
  save.SetCurrency("GEM", 60);
  save.SetCurrency("GOLD", 0);
  bool ok = false;
  mega->Buy([&](bool success, const std::string&) { ok = success; });
  // The callback must have run by the time Buy returns, since no step is made before this check.
  ASSERT_TRUE(ok);
  EXPECT_EQ(save.GetCurrency("GOLD"), 4000);
  EXPECT_EQ(save.GetCurrency("GEM"), 25);
  // Only MegaPack was bought directly, yet StarterPack must count as bought as well.
  EXPECT_TRUE(content().Find<game::InGamePackageData>("StarterPack")->IsBought());
}

// The whole game's content: every product's prices are in currencies the first scene registers, so no
// locked item reads "N/A" or can never be bought.
TEST(GameContent, EveryProductIsPricedInARegisteredCurrency) {
  engine::World world;
  engine::WorldScope scope(world);
  std::vector<engine::ContentError> errors;
  ASSERT_TRUE(world.Service<engine::Content>().Attach(
      world, engine::ContentLibrary::Load(std::string(ARENA_SOURCE_DIR) + "/content"), &errors))
      << engine::JoinContentErrors(errors);
  ASSERT_TRUE(world.LoadScene(world.FirstScene()));
  world.Step(0.02);
  ASSERT_NE(MonetizationManager::Singleton(), nullptr) << "the first scene holds the monetization manager";
  const auto* registry = MonetizationManager::Currencies();
  int priced = 0;
  for (auto* product : world.Service<engine::Content>().All<game::InGameProductData>()) {
    // A product without prices adds nothing here and passes.
    for (const auto& [id, amount] : product->Prices()) {
      EXPECT_TRUE(registry->Contains(id)) << product->GetId() << " is priced in unknown currency " << id;
      EXPECT_GT(amount, 0) << product->GetId();
      ++priced;
    }
  }
  // Keeps the loops from passing on empty data: at least 3 prices must have been examined.
  EXPECT_GT(priced, 2);
}

// A client set up as the app does, with scripted ads as `arena --headless --ads finished` selects them:
// a rewarded video in the first scene grants one of the authored rewards.
TEST(GameContent, AClientWithScriptedAdsEarnsAnAuthoredRewardForAFinishedVideo) {
  engine::World world;
  engine::WorldScope scope(world);
  game::ClientOptions options;
  // Keeps the balances in memory, so the run neither reads nor changes preferences stored on the
  // machine.
  options.inMemoryPreferences = true;
  ASSERT_TRUE(game::SetUpClient(world, options));
  ASSERT_NE(game::UseScriptedAds(world, "finished"), nullptr);
  ASSERT_TRUE(world.LoadScene(world.FirstScene()));
  world.Step(0.02);
  auto& save = *MonetizationManager::Save();
  // Snapshot of every registered currency, taken before the ad so that the gain can be worked out
  // afterwards.
  std::map<std::string, int> before;
  for (const auto& [id, setting] : MonetizationManager::Currencies()->all())
    before[id] = save.GetCurrency(id);
  std::vector<MonetizationManager::RemakeShowResult> results;
  MonetizationManager::ShowRewardedAd([&](MonetizationManager::RemakeShowResult r) { results.push_back(r); });
  // The scripted provider reports on the frame after Show. Comparing the whole vector below also
  // proves that the callback ran exactly once.
  world.Step(0.02);
  ASSERT_EQ(results, std::vector<MonetizationManager::RemakeShowResult>{
                         MonetizationManager::RemakeShowResult::Finished});
  // The test doesn't know which reward was granted, so it tries each one. From a balance of 100, a
  // reward of 50 expects 150, with all other currencies unchanged.
  bool matched = false;
  for (const auto& [reward, weight] : *MonetizationManager::AdsRewards()) {
    std::map<std::string, int> expected = before;
    // A reward in an unregistered currency adds a key that `now` never has, so it can't match.
    for (const auto& c : reward.currencies) expected[c.id] += c.amount;
    std::map<std::string, int> now;
    for (const auto& [id, amount] : before) now[id] = save.GetCurrency(id);
    matched |= now == expected;
  }
  EXPECT_TRUE(matched) << "the balances grew by exactly one authored reward";
}
