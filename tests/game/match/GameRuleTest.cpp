/*
 * Checks the game's own rule assets against the options each mode is meant to offer. The content
 * library is loaded from the source tree and attached to a World, the Monetization and
 * GameInstance templates are created from it, and one step lets the catalogue index its rules.
 * Each rule is then found by asset name and compared with its row in a table. The lookups take no
 * World, so the WorldScope has to be open before them.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "game/data/GameInstance.h"
#include "game/economy/MonetizationManager.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/DeathMatchNetworkGameRule.h"
#include "game/match/IONetworkGameRule.h"
#include "game/match/TeamDeathMatchNetworkGameRule.h"

namespace {

// One row of expectations. zeroWhenDead covers two queries, the score and the die count, which
// agree in all four rules.
struct RuleOptions {
  const char* asset;
  bool botCount, matchTime, matchKill, matchScore, teams, zeroWhenDead;
};

// The game's rules, as the catalogue indexes them and a match looks them up by the room's rule name.
TEST(GameRule, TheCataloguesRulesPlayAsTheirClassesWithTheirOptions) {
  auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
  ASSERT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
  engine::World world;
  engine::WorldScope scope(world);
  ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library, nullptr));
  ASSERT_NE(world.InstantiateTemplate("Monetization"), nullptr);
  ASSERT_NE(world.InstantiateTemplate("GameInstance"), nullptr);
  world.Step(1.0 / 60);

  const RuleOptions table[] = {
      {"FreeForAll", true, false, false, false, false, true},
      {"DeathMatch", true, true, true, false, false, false},
      {"TeamDeathMatch", true, true, true, false, true, false},
      {"BattleRoyale", false, false, false, false, false, false},
  };
  for (const RuleOptions& c : table) {
    SCOPED_TRACE(c.asset);
    game::BaseNetworkGameRule* rule = game::BaseNetworkGameRule::Find(c.asset);
    ASSERT_NE(rule, nullptr);
    // The lookup must return the catalogue's own object, not a copy, so that limits set through
    // one are seen through the other.
    EXPECT_EQ(rule, game::GameInstance::GameRules().at(c.asset));
    EXPECT_EQ(rule->HasOptionBotCount(), c.botCount);
    EXPECT_EQ(rule->HasOptionMatchTime(), c.matchTime);
    EXPECT_EQ(rule->HasOptionMatchKill(), c.matchKill);
    EXPECT_EQ(rule->HasOptionMatchScore(), c.matchScore);
    EXPECT_EQ(rule->IsTeamGameplay(), c.teams);
    EXPECT_EQ(rule->ShowZeroScoreWhenDead(), c.zeroWhenDead);
    EXPECT_EQ(rule->ShowZeroDieCountWhenDead(), c.zeroWhenDead);
    EXPECT_EQ(rule->botCount, rule->defaultBotCount) << "indexed rules start from their defaults";
  }
  // Every flag in the BattleRoyale row is false, so the class is checked as well to show that the
  // right rule was loaded.
  EXPECT_NE(dynamic_cast<game::BattleRoyaleNetworkGameRule*>(game::BaseNetworkGameRule::Find("BattleRoyale")),
            nullptr);
  EXPECT_EQ(game::BaseNetworkGameRule::Find("NoSuchRule"), nullptr);
}

}  // namespace
