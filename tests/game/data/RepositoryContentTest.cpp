#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ContentValidator.h"
#include "engine/core/Log.h"
#include "game/data/GameInstance.h"
#include "game/data/GameRuleData.h"
#include "game/economy/MonetizationManager.h"

// The validator knows the game's component and asset types: every scene the catalogue's maps name is
// authored, so nothing at all may be reported.
TEST(ContentValidation, TheRepositoryContentIsClean) {
  const auto errors = engine::ValidateContentDirectory(std::string(ARENA_SOURCE_DIR) + "/content");
  EXPECT_TRUE(errors.empty()) << engine::JoinContentErrors(errors);
}

// The game's own item set, as the catalogue indexes it at start-up.
TEST(RepositoryContent, CatalogueIndexesTheGamesItems) {
  auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
  ASSERT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
  engine::World world;
  engine::WorldScope scope(world);
  std::vector<engine::ContentError> errors;
  ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library, &errors))
      << engine::JoinContentErrors(errors);
  engine::LogCapture log;
  ASSERT_NE(world.InstantiateTemplate("Monetization"), nullptr);
  ASSERT_NE(world.InstantiateTemplate("GameInstance"), nullptr);
  world.Step(1.0 / 60);

  auto* catalogue = game::GameInstance::Singleton();
  ASSERT_NE(catalogue, nullptr);
  EXPECT_TRUE(catalogue->indexed());
  EXPECT_EQ(log.Count("[GameInstance]"), 0u);
  EXPECT_EQ(game::GameInstance::Characters().size(), 4u);
  EXPECT_EQ(game::GameInstance::Heads().size(), 5u);
  EXPECT_EQ(game::GameInstance::Weapons().size(), 8u);
  EXPECT_EQ(game::GameInstance::CustomEquipments().size(), 6u);
  EXPECT_EQ(catalogue->bots.size(), 12u);
  EXPECT_EQ(game::GameInstance::MapListBySceneNames().size(), 3u);
  EXPECT_EQ(game::GameInstance::GetMapNameByScene("BRMap01"), "Battle Island");
  EXPECT_EQ(game::GameInstance::GameRules().size(), 4u);

  // Locked items are indexed but not available until bought.
  size_t locked = 0;
  for (auto* item : catalogue->GetAllItems()) {
    if (!item->isLock) continue;
    ++locked;
    EXPECT_FALSE(item->Prices().empty()) << item->name() << " is locked without a price";
  }
  EXPECT_GT(locked, 0u);
  EXPECT_EQ(game::GameInstance::AvailableWeapons().size() + 4, game::GameInstance::Weapons().size());

  // Every equip position the game rules rely on is covered by an available weapon.
  std::set<int> positions;
  for (auto* w : game::GameInstance::AvailableWeapons()) positions.insert(w->equipPosition);
  EXPECT_EQ(positions, (std::set<int>{0, 1, 2}));
  auto* shotgun = world.Service<engine::Content>().Find<game::WeaponData>("Shotgun");
  ASSERT_NE(shotgun, nullptr);
  EXPECT_EQ(shotgun->spread, 6);
  for (auto& bot : catalogue->bots) {
    EXPECT_NE(bot.GetSelectHead(), 0) << bot.name;
    EXPECT_NE(bot.GetSelectCharacter(), 0) << bot.name;
    EXPECT_FALSE(bot.GetSelectWeapons().empty()) << bot.name;
  }
}
