/*
 * Checks how the player's name, selections and equipment maps are kept in the preferences,
 * including the exact keys and text stored. Values are written or read through static calls, then
 * compared with the raw preferences of the world in scope, so a change of key or format that would
 * lose existing saves fails here. Bad text must cost only the piece it is in, never the whole map.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"
#include "game/data/PlayerSave.h"

using game::PlayerSave;
using Map = std::map<int, int>;

namespace {
// The scope comes after the world, so it is created later and destroyed first. Each new fixture
// begins with nothing saved.
struct Fixture {
  engine::World world;
  engine::WorldScope scope{world};
  engine::Preferences& prefs() { return world.Service<engine::Preferences>(); }
};
}  // namespace

TEST(PlayerSave, FreshInstallDefaults) {
  Fixture f;
  const std::string name = PlayerSave::GetPlayerName();
  EXPECT_TRUE(std::regex_match(name, std::regex("Guest-\\d{4}"))) << name;
  // The number starts after the six characters of "Guest-", and stoi reads the padded "0042" as
  // 42.
  const int n = std::stoi(name.substr(6));
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 9998);
  EXPECT_EQ(PlayerSave::GetPlayerName(), name) << "generated once, then stored";
  EXPECT_EQ(f.prefs().GetString("SavePlayerName"), name);
  EXPECT_EQ(PlayerSave::GetCharacter(), 0);
  EXPECT_EQ(PlayerSave::GetHead(), 0);
  EXPECT_TRUE(PlayerSave::GetWeapons().empty());
  EXPECT_TRUE(PlayerSave::GetCustomEquipments().empty());
}

TEST(PlayerSave, GuestNumberIsZeroPaddedFromTheSeededSource) {
  // Different seeds give different guests; each is four digits.
  std::set<std::string> names;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Fixture f;
    f.world.random().Seed(seed);
    names.insert(PlayerSave::GetPlayerName());
  }
  // Two seeds may land on the same number, so the test asks for variety and not for twenty
  // different names.
  EXPECT_GT(names.size(), 10u);
  for (auto& n : names) EXPECT_EQ(n.size(), 10u) << n;
}

// An empty name that was saved differs from no name at all; only the second gets a generated guest
// name.
TEST(PlayerSave, AnEmptyNameStaysEmpty) {
  Fixture f;
  PlayerSave::SetPlayerName("");
  EXPECT_EQ(PlayerSave::GetPlayerName(), "");
}

TEST(PlayerSave, MapsAreStoredInTheTextFormat) {
  Fixture f;
  struct Case {
    Map map;
    const char* text;
  };
  for (const Case& c : {Case{{}, ""}, Case{{{3, 7}}, "3:7"}, Case{{{0, 2}, {1, 5}}, "0:2|1:5"},
                        Case{{{-1, 4}}, "-1:4"}, Case{{{2, -9}, {-3, -3}}, "-3:-3|2:-9"}}) {
    PlayerSave::SetWeapons(c.map);
    // The fallback "missing" proves that an empty map is really stored as empty text. Keys come
    // out in ascending order because the map is sorted, so -3 is written before 2.
    EXPECT_EQ(f.prefs().GetString("SaveSelectWeapons", "missing"), c.text);
    EXPECT_EQ(PlayerSave::GetWeapons(), c.map);
    PlayerSave::SetCustomEquipments(c.map);
    EXPECT_EQ(f.prefs().GetString("SaveCustomEquipments", "missing"), c.text);
    EXPECT_EQ(PlayerSave::GetCustomEquipments(), c.map);
  }
}

TEST(PlayerSave, MalformedPiecesAreSkipped) {
  struct Case {
    const char* text;
    Map expected;
  };
  // A piece needs exactly two whole numbers that fit an int, so "1:2:3", a leading space and
  // 99999999999 are dropped. For a repeated key the later value wins.
  for (const Case& c : {Case{"0:2||1:5", {{0, 2}, {1, 5}}}, Case{"0:2|x|1:5", {{0, 2}, {1, 5}}},
                        Case{"1:2:3", {}}, Case{"|", {}}, Case{":", {}}, Case{"a:1|2:b|3:4", {{3, 4}}},
                        Case{"1:1|1:2", {{1, 2}}}, Case{" 1:2", {}}, Case{"99999999999:1|4:4", {{4, 4}}}}) {
    EXPECT_EQ(PlayerSave::ParseMap(c.text), c.expected) << c.text;
  }
}

TEST(PlayerSave, SelectionsAreIntegersWithDefaultZero) {
  Fixture f;
  PlayerSave::SetCharacter(3);
  PlayerSave::SetHead(-2);
  EXPECT_EQ(PlayerSave::GetCharacter(), 3);
  EXPECT_EQ(PlayerSave::GetHead(), -2);
  EXPECT_EQ(f.prefs().GetInt("SaveSelectCharacter"), 3);
  // The text "7" is not converted to a number.
  f.prefs().SetString("SaveSelectHead", "7");
  EXPECT_EQ(PlayerSave::GetHead(), 0) << "a value of another kind reads as the default";
}
