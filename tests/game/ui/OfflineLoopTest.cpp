// The whole offline loop as a player goes through it: pick a map in the menu, PLAY, fight the match
// (the player's character under the bot loop, as a headless match plays it), leave from the match-over
// panel and land in the menu again, which shows the match's rank and reward.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Preferences.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterEntity.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/DeathMatchNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/MatchRewardHandler.h"
#include "game/match/TeamDeathMatchNetworkGameRule.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/ui/UIBRGameplay.h"
#include "game/ui/UIControlsHelp.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UILastMatchResult.h"
#include "game/ui/UIPlayButton.h"

using menu_test::MenuClient;
using menu_test::MenuTest;

namespace {

constexpr double MATCH_FRAME = 0.02;
constexpr const char* MAP_TITLE = "Canvas/Play/Map/Title";

// A descendant of `from` by a path of child names.
engine::GameObject* Child(engine::GameObject* from, const std::string& path) {
  engine::GameObject* o = from;
  std::string rest = path;
  while (o && !rest.empty()) {
    const auto slash = rest.find('/');
    const std::string name = rest.substr(0, slash);
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    engine::GameObject* next = nullptr;
    for (auto* c : o->transform().children())
      if (c->name() == name) next = c;
    o = next;
  }
  return o;
}

// How many finishing ranks the rule's reward table pays.
int RewardedRanks(const game::BaseNetworkGameRule& rule) {
  if (auto* r = dynamic_cast<const game::DeathMatchNetworkGameRule*>(&rule))
    return static_cast<int>(r->rewards.size());
  if (auto* r = dynamic_cast<const game::TeamDeathMatchNetworkGameRule*>(&rule))
    return static_cast<int>(r->rewards.size());
  if (auto* r = dynamic_cast<const game::BattleRoyaleNetworkGameRule*>(&rule))
    return static_cast<int>(r->rewards.size());
  return 0;
}

struct Mode {
  int nextClicks;     // presses of the map picker's Next from the first map
  const char* title;  // what the picker then reads
  const char* scene;
  const char* rule;
};

}  // namespace

TEST_F(MenuTest, TheMapPickerStepsThroughEveryMapBothWaysAndNamesItsMode) {
  MenuClient& c = Start();
  EXPECT_EQ(c.TextAt(MAP_TITLE), "Arena - Deathmatch");
  c.Click("Canvas/Play/Map/Next");
  EXPECT_EQ(c.TextAt(MAP_TITLE), "Twin Bases - Team Deathmatch");
  c.Click("Canvas/Play/Map/Next");
  EXPECT_EQ(c.TextAt(MAP_TITLE), "Battle Island - Battle Royale");
  c.Click("Canvas/Play/Map/Next");
  EXPECT_EQ(c.TextAt(MAP_TITLE), "Arena - Deathmatch");
  c.Click("Canvas/Play/Map/Back");
  EXPECT_EQ(c.TextAt(MAP_TITLE), "Battle Island - Battle Royale");
  c.Click("Canvas/Play/Map/Back");
  EXPECT_EQ(c.TextAt(MAP_TITLE), "Twin Bases - Team Deathmatch");
  // The pick is the profile's: a restart comes back on it, and a stored position that names no map
  // (an older catalogue) falls back to the first.
  MenuClient& again = Start();
  EXPECT_EQ(again.TextAt(MAP_TITLE), "Twin Bases - Team Deathmatch");
  again.world.Service<engine::Preferences>().SetInt(game::UIPlayButton::PICKED_MAP_KEY, 7);
  MenuClient& third = Start();
  EXPECT_EQ(third.TextAt(MAP_TITLE), "Arena - Deathmatch");
}

class OfflineLoop : public MenuTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(OfflineLoop, MenuToMatchToMenuShowsTheMatchResult) {
  const Mode& mode = GetParam();
  MenuClient& c = Start();
  for (int i = 0; i < mode.nextClicks; ++i) c.Click("Canvas/Play/Map/Next");
  ASSERT_EQ(c.TextAt(MAP_TITLE), mode.title);
  c.Click("Canvas/Play/PlayOffline");

  auto step = [&] { c.world.Step(MATCH_FRAME); };
  auto* manager = game::GameNetworkManager::Singleton();
  ASSERT_NE(manager, nullptr);
  for (int i = 0; i < 500 && !(c.world.activeScene() == mode.scene && manager->MasterStarted() &&
                               game::BaseNetworkGameCharacter::Local());
       ++i)
    step();
  ASSERT_EQ(c.world.activeScene(), mode.scene);
  auto* rule = dynamic_cast<game::BaseNetworkGameRule*>(manager->gameRule());
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->name(), mode.rule);
  // A timed match is cut to a minute and a half of its clock so the loop stays short.
  if (rule->MatchTime() > 0) rule->SetMatchTimeCountdown(90);

  // Nobody is at the controls: the player's character fights under the bot loop, tuned like the bots.
  int32_t driven = 0;
  auto drive = [&] {
    auto* local = dynamic_cast<game::CharacterEntity*>(game::BaseNetworkGameCharacter::Local());
    if (!local || local->ViewId() == driven) return;
    driven = local->ViewId();
    if (const game::BotEntity* bot = c.world.FindObjectOfType<game::BotEntity>())
      local->EnableBotControl(static_cast<const game::BotSettings&>(*bot));
    else
      local->EnableBotControl();
  };
  const int maxFrames = static_cast<int>(15 * 60 / MATCH_FRAME);
  int frames = 0;
  for (; frames < maxFrames && !manager->IsMatchEnded(); ++frames) {
    drive();
    step();
    ASSERT_EQ(c.world.activeScene(), mode.scene) << "the match left its scene before it ended";
  }
  ASSERT_TRUE(manager->IsMatchEnded()) << "no end after " << frames * MATCH_FRAME << " game seconds";

  int kills = 0;
  const std::vector<game::NetworkGameScore> table = manager->GetSortedScores();
  for (const auto& row : table) kills += row.killCount;
  EXPECT_GT(kills, 0) << "nobody was killed";
  // A deathmatch ranks the player by the final table; a battle royale by the order in which the
  // fighters fell, handed over as the player fell (or won).
  int32_t rank = game::BaseNetworkGameCharacter::LocalRank();
  if (auto* royale = dynamic_cast<game::BattleRoyaleNetworkGameRule*>(rule)) {
    rank = game::MatchRewardHandler::lastMatchRank();
    const auto* local = game::BaseNetworkGameCharacter::Local();
    if (local && !local->IsDead())
      EXPECT_EQ(rank, 1) << "the survivor wins";
    else
      EXPECT_GT(rank, 1) << "a fallen player does not win";
    EXPECT_LE(rank, royale->fillBots + 1);
  }
  ASSERT_GE(rank, 1);

  // The match-over panel offers the way back.
  step();
  auto* hud = c.world.FindObjectOfType<game::UIGameplay>();
  engine::GameObject* leave = nullptr;
  if (hud && hud->matchEndUi.Get() && hud->matchEndUi.Get()->activeInHierarchy())
    leave = Child(hud->matchEndUi.Get(), "Panel/Leave");
  // A battle royale ends on its rank result, over the final table.
  auto* br = c.world.FindObjectOfType<game::UIBRGameplay>();
  if (br && br->uiRankResult.Get() && br->uiRankResult.Get()->activeInHierarchy())
    leave = Child(br->uiRankResult.Get(), "Panel/Leave");
  ASSERT_NE(leave, nullptr) << "no match-over panel with its Leave button";
  c.Click(leave);
  for (int i = 0; i < 500 && c.world.activeScene() != "Menu"; ++i) step();
  ASSERT_EQ(c.world.activeScene(), "Menu");
  c.Frames(3);

  // The rule's reward table pays the first ranks; the card shows whenever the rank earned one.
  auto* card = c.world.FindObjectOfType<game::UILastMatchResult>(true);
  ASSERT_NE(card, nullptr);
  const bool rewarded = rank <= RewardedRanks(*rule);
  EXPECT_EQ(card->gameObject().activeInHierarchy(), rewarded) << "rank " << rank;
  if (rewarded) {
    EXPECT_EQ(c.TextAt("Canvas/LastMatchResult/Panel/Rank"), std::to_string(rank));
    c.Click("Canvas/LastMatchResult/Panel/Continue");
    EXPECT_FALSE(card->gameObject().activeInHierarchy());
  }
  // The menu is usable again, still on the map just played: the next match starts from it.
  EXPECT_EQ(c.TextAt(MAP_TITLE), mode.title);
  c.Click("Canvas/Play/PlayOffline");
  for (int i = 0; i < 500 && c.world.activeScene() == "Menu"; ++i) step();
  EXPECT_EQ(c.world.activeScene(), mode.scene);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OfflineLoop,
    ::testing::Values(Mode{0, "Arena - Deathmatch", "Arena01", "DeathMatch"},
                      Mode{1, "Twin Bases - Team Deathmatch", "Team01", "TeamDeathMatch"},
                      Mode{2, "Battle Island - Battle Royale", "BRMap01", "BattleRoyale"}),
    [](const auto& info) { return std::string(info.param.rule); });

namespace {

// Starts the first map's match from the menu and answers its controls help.
game::UIControlsHelp* StartMatch(MenuClient& c) {
  c.Click("Canvas/Play/PlayOffline");
  for (int i = 0; i < 500 && !(c.world.activeScene() == "Arena01" && game::BaseNetworkGameCharacter::Local());
       ++i)
    c.world.Step(MATCH_FRAME);
  c.Frames(2);
  return c.world.FindObjectOfType<game::UIControlsHelp>(true);
}

bool Shown(engine::GameObject* o) {
  return o && o->activeInHierarchy();
}

}  // namespace

TEST_F(MenuTest, TheFirstMatchOpensTheControlsHelpUntilItIsClosedAndTheMatchScreenReopensIt) {
  {
    MenuClient& c = Start();
    game::UIControlsHelp* help = StartMatch(c);
    ASSERT_NE(help, nullptr);
    engine::GameObject* card = &help->gameObject();
    ASSERT_TRUE(Shown(card)) << "a first match starts with the help";
    // A desktop shows the keys, as the input manager binds them.
    EXPECT_TRUE(Shown(help->keysPage.Get()));
    EXPECT_FALSE(Shown(help->touchPage.Get()));
    EXPECT_EQ(c.TextAt("GameplayHud/ControlsHelp/Keys/Row1/Key/Text"), "W A S D");
    EXPECT_EQ(c.TextAt("GameplayHud/ControlsHelp/Keys/Row5/Key/Text"), "SPACE");
    c.Click("GameplayHud/ControlsHelp/Close");
    EXPECT_FALSE(Shown(card));
    EXPECT_TRUE(help->Seen());
    // The match screen's button brings it back, and closing it again keeps it seen.
    c.Click("GameplayHud/Help");
    EXPECT_TRUE(Shown(card));
    c.Click("GameplayHud/ControlsHelp/Close");
    EXPECT_FALSE(Shown(card));
  }
  // The next run of the game on the same profile starts its match without it.
  MenuClient& again = Start();
  game::UIControlsHelp* help = StartMatch(again);
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(Shown(&help->gameObject()));
  EXPECT_TRUE(Shown(again.Find("GameplayHud/Help")));
}

TEST_F(MenuTest, OnATouchScreenTheControlsHelpNamesTheSticksAndButtons) {
  MenuClient& c = Start(1080, 1920);
  c.world.Service<engine::Platform>().mobile = true;
  game::UIControlsHelp* help = StartMatch(c);
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(Shown(&help->gameObject()));
  EXPECT_TRUE(Shown(help->touchPage.Get()));
  EXPECT_FALSE(Shown(help->keysPage.Get()));
  EXPECT_EQ(c.TextAt("GameplayHud/ControlsHelp/Touch/Row2/Key/Text"), "RIGHT STICK");
  // Upright, the card stays on the canvas, above the middle where the player's fighter stands (the
  // layout walk projects the fighter itself) and above the touch buttons it explains.
  const auto at = [&](const char* path) {
    return c.Find(path)->GetComponent<engine::RectTransform>()->screenRect();
  };
  const engine::Rect r = at("GameplayHud/ControlsHelp");
  EXPECT_GE(r.x, 0);
  EXPECT_LE(r.x + r.width, 1080);
  EXPECT_GT(r.height, 0);
  EXPECT_GT(r.y, 1920 / 2) << "clear of the middle of the screen";
  for (const char* button :
       {"MobileControls/JumpButton", "MobileControls/DashButton", "MobileControls/ReloadButton"})
    EXPECT_GE(r.y, at(button).y + at(button).height) << "clear of " << button;
}
