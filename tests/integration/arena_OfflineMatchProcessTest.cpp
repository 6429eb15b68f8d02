// The real arena binary playing whole offline matches headless: each mode on its map ends by its rule
// with a winner and a score table in ranking order, the same seed gives the same result, --json keeps
// standard output for the JSON alone, and unknown maps or rules are refused naming the choices.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct OfflineRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OfflineMatchProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("arena-offline-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The arena binary with `args`, a profile of its own under the test's directory.
  OfflineRun Arena(const std::string& args) {
    const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
    const std::string command = std::string(ARENA_BINARY_DIR) + "/apps/arena/arena --data-dir " +
                                (dir_ / "profile").string() + " " + args + " > " + out.string() + " 2> " +
                                err.string();
    const int raw = std::system(command.c_str());
    OfflineRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadWhole(out);
    run.err = ReadWhole(err);
    return run;
  }

  fs::path dir_;
};

struct OfflineModeCase {
  const char* map;
  const char* rule;
  int bots;
};

class OfflineMatchModes : public OfflineMatchProcess,
                          public ::testing::WithParamInterface<OfflineModeCase> {};

TEST_P(OfflineMatchModes, EndsByItsRuleWithAWinnerAndARankedTable) {
  const OfflineModeCase& mode = GetParam();
  const OfflineRun run = Arena(std::string("--headless --offline --map ") + mode.map + " --rule " +
                               mode.rule + " --bots " + std::to_string(mode.bots) + " --seed 7 --json");
  ASSERT_EQ(run.status, 0) << run.err;
  // Standard output holds the JSON alone; the progress lines are on standard error.
  nlohmann::json result;
  ASSERT_NO_THROW(result = nlohmann::json::parse(run.out)) << run.out;
  EXPECT_NE(run.err.find("match 1:00 alive "), std::string::npos) << run.err;
  EXPECT_EQ(result["map"], mode.map);
  EXPECT_EQ(result["rule"], mode.rule);
  EXPECT_EQ(result["seed"], 7);
  EXPECT_TRUE(result["ended"].get<bool>()) << run.err;
  EXPECT_GT(result["gameSeconds"].get<int>(), 0);
  const auto& scores = result["scores"];
  ASSERT_EQ(scores.size(), static_cast<size_t>(mode.bots + 1));
  int players = 0, kills = 0;
  for (size_t i = 0; i < scores.size(); ++i) {
    kills += scores[i]["kills"].get<int>();
    EXPECT_EQ(scores[i]["rank"], i + 1);
    for (const char* key : {"name", "team", "score", "kills", "assists", "deaths", "bot"})
      EXPECT_TRUE(scores[i].contains(key)) << key;
    EXPECT_FALSE(scores[i]["name"].get<std::string>().empty());
    players += scores[i]["bot"].get<bool>() ? 0 : 1;
  }
  EXPECT_EQ(players, 1);
  // The bots, and the player's character under the bot loop, fight.
  EXPECT_GT(kills, 0);
  const std::string winner = result["winner"];
  ASSERT_FALSE(winner.empty());
  if (std::string(mode.rule) == "TeamDeathMatch")
    EXPECT_TRUE(winner == "Team A" || winner == "Team B" || winner == "draw") << winner;
  else if (std::string(mode.rule) == "DeathMatch" && scores[0]["score"] == scores[1]["score"])
    EXPECT_EQ(winner, "draw") << "the best score is shared";
  else
    EXPECT_EQ(winner, scores[0]["name"]);
}

INSTANTIATE_TEST_SUITE_P(Modes, OfflineMatchModes,
                         ::testing::Values(OfflineModeCase{"Arena01", "DeathMatch", 3},
                                           OfflineModeCase{"Team01", "TeamDeathMatch", 3},
                                           OfflineModeCase{"BRMap01", "BattleRoyale", 7}),
                         [](const auto& info) { return std::string(info.param.rule); });

// The first run makes the profile (drawing its guest name), the second finds it: the match repeats all
// the same.
TEST_F(OfflineMatchProcess, TheSameSeedPlaysTheSameMatch) {
  const std::string args = "--headless --offline --map Arena --rule deathmatch --bots 4 --seconds 90 --json";
  const OfflineRun a = Arena(args + " --seed 11");
  const OfflineRun b = Arena(args + " --seed 11");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  const auto result = nlohmann::json::parse(a.out);
  // The map and rule are named by the map's name and in any letter case, and reported by their own.
  EXPECT_EQ(result["map"], "Arena01");
  EXPECT_EQ(result["rule"], "DeathMatch");
  EXPECT_EQ(result["gameSeconds"], 90);
  EXPECT_FALSE(result["ended"].get<bool>());
}

// Two fresh installs started without --seed must not meet online under one guest name: each run draws
// its own seed, says which, and that seed repeats it.
TEST_F(OfflineMatchProcess, WithoutASeedEachRunDrawsOneAndNamesIt) {
  const std::string args = "--headless --offline --map Arena01 --bots 2 --seconds 30 --json";
  const OfflineRun a = Arena(args), b = Arena(args);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const auto first = nlohmann::json::parse(a.out), second = nlohmann::json::parse(b.out);
  EXPECT_NE(first["seed"], second["seed"]);
  std::smatch said;
  ASSERT_TRUE(
      std::regex_search(a.err, said, std::regex(R"(random seed (\d+) \(--seed \d+ repeats this run\))")))
      << a.err;
  EXPECT_EQ(said[1].str(), std::to_string(first["seed"].get<unsigned>()));
  const OfflineRun again = Arena(args + " --seed " + said[1].str());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(nlohmann::json::parse(again.out)["scores"], first["scores"]);
}

TEST_F(OfflineMatchProcess, WithoutJsonTheTableIsPrintedInRankingOrder) {
  const OfflineRun run = Arena("--headless --offline --map Team01 --bots 3 --seconds 61");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex(R"(TeamDeathMatch on Team01 \(Twin Bases\), seed \d+: stopped after 1:01)")))
      << run.out;
  EXPECT_NE(run.out.find("rank  name"), std::string::npos) << run.out;
  for (const char* rank : {"\n   1  ", "\n   2  ", "\n   3  ", "\n   4  "})
    EXPECT_NE(run.out.find(rank), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\n   5  "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nwinner: "), std::string::npos) << run.out;
  EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(match 1:00 alive [0-4]/4 kills \d+\n)"))) << run.err;
}

TEST_F(OfflineMatchProcess, UnknownMapsAndRulesAreRefusedNamingTheChoices) {
  struct Case {
    const char* args;
    std::vector<const char*> named;
  } cases[] = {
      {"--map Nowhere",
       {"no map \"Nowhere\"", "Arena01 (Arena)", "Team01 (Twin Bases)", "BRMap01 (Battle Island)"}},
      {"--map Arena01 --rule Nothing", {"no rule \"Nothing\"", "DeathMatch", "FreeForAll"}},
      {"--map Arena01 --rule BattleRoyale", {"does not offer the rule \"BattleRoyale\"", "DeathMatch"}},
  };
  for (const auto& c : cases) {
    const OfflineRun run = Arena(std::string("--headless --offline ") + c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_TRUE(run.out.empty()) << run.out;
    for (const char* name : c.named)
      EXPECT_NE(run.err.find(name), std::string::npos) << c.args << "\n" << run.err;
  }
}

TEST_F(OfflineMatchProcess, MatchOptionsOutsideAnOfflineMatchAreCommandLineErrors) {
  for (const char* args : {"--headless --map Arena01", "--headless --offline --bots 300",
                           "--headless --offline --seconds 0", "--offline --json"}) {
    const OfflineRun run = Arena(args);
    EXPECT_EQ(run.status, 2) << args << "\n" << run.err;
    EXPECT_FALSE(run.err.empty()) << args;
  }
}

}  // namespace
