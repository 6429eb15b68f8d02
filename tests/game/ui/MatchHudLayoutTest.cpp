// The match screens on the shipped maps, laid out for a desktop window and for a phone held upright or
// sideways with its touch controls, through a match as a new player meets it: the start with the controls
// card open, the middle with boosts on offer and kills in the feed (in a battle royale the flight first),
// death and the end. At every step no two parts a player reads or presses cover each other, and each
// lies on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MenuFixture.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/OfflineMatch.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterEntity.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/IBattleRoyaleCharacter.h"
#include "game/match/PickupEntity.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/network/RoomState.h"
#include "game/ui/HudText.h"
#include "game/ui/UIBRGameplay.h"
#include "game/ui/UIControlsHelp.h"
#include "game/ui/UIGameplay.h"

namespace {

namespace fs = std::filesystem;

constexpr double HUD_FRAME = 1.0 / 60;

// Everything a player reads or presses during a match, when it is shown.
const char* const PARTS[] = {
    "GameplayHud/Player",
    "GameplayHud/Clock",
    "GameplayHud/Limits",
    "GameplayHud/TeamA",
    "GameplayHud/TeamB",
    "GameplayHud/Ranking",
    "GameplayHud/KillFeed/Lines",
    "GameplayHud/Pickups",
    "GameplayHud/WeaponBar",
    "GameplayHud/Reload",
    "GameplayHud/Offers",
    "GameplayHud/Leave",
    "GameplayHud/Help",
    "GameplayHud/ControlsHelp",
    "BattleRoyaleHud/Timer",
    "BattleRoyaleHud/State",
    "BattleRoyaleHud/Alive",
    "BattleRoyaleHud/Minimap",
    "BattleRoyaleHud/Drop",
    "MobileControls/MoveStick/Ring",
    "MobileControls/AimStick/Ring",
    "MobileControls/JumpButton",
    "MobileControls/DashButton",
    "MobileControls/ReloadButton",
};

// Laid over one another on purpose: a first match's controls card keeps clear of the player's fighter
// in the middle of the screen, so on a phone it stands over what a first read can spare: upright the
// ranking and the kill feed, sideways the kill feed. (A battle royale's screen is drawn over the match
// screen, so nothing of it may stand over the card.)
using Pairs = std::set<std::pair<std::string, std::string>>;
const Pairs MEANT_TO_OVERLAP_UPRIGHT = {
    {"GameplayHud/ControlsHelp", "GameplayHud/Ranking"},
    {"GameplayHud/ControlsHelp", "GameplayHud/KillFeed/Lines"},
};
const Pairs MEANT_TO_OVERLAP_SIDEWAYS_TOUCH = {
    {"GameplayHud/ControlsHelp", "GameplayHud/KillFeed/Lines"},
};

struct Screen {
  const char* name;
  int width, height;
  bool touch;
};

struct HudMode {
  const char* map;
  const char* rule;
};

struct Case {
  HudMode mode;
  Screen screen;
};

class MatchHudLayout : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("arena-hud-layout-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    client_ =
        std::make_unique<menu_test::MenuClient>(dir_, GetParam().screen.width, GetParam().screen.height);
    ASSERT_TRUE(client_->ok);
    client_->world.Service<engine::Platform>().mobile = GetParam().screen.touch;
    const game::OfflineMatchChoice choice =
        game::ChooseOfflineMatch(GetParam().mode.map, GetParam().mode.rule);
    ASSERT_TRUE(choice.ok()) << choice.error;
    ASSERT_NE(game::StartOfflineMatch(client_->world, choice, 5, 11u), nullptr);
    ASSERT_TRUE(StepUntil([] { return Local() != nullptr; }, 600)) << "the player's character never came";
    Seconds(2);
  }
  void TearDown() override {
    client_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static game::CharacterEntity* Local() {
    return dynamic_cast<game::CharacterEntity*>(game::BaseNetworkGameCharacter::Local());
  }
  engine::World& world() { return client_->world; }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s / HUD_FRAME + 0.5); ++i) world().Step(HUD_FRAME);
  }
  template <typename F>
  bool StepUntil(F until, int maxFrames) {
    for (int i = 0; i < maxFrames && !until(); ++i) world().Step(HUD_FRAME);
    return until();
  }
  bool Shown(const std::string& path) {
    engine::GameObject* o = world().Find(path);
    return o && o->activeInHierarchy();
  }

  // Every shown part lies on the screen and covers no other (`moment` names the step in a failure).
  void ExpectClearLayout(const std::string& moment) {
    const float w = static_cast<float>(GetParam().screen.width),
                h = static_cast<float>(GetParam().screen.height);
    std::vector<std::pair<std::string, engine::Rect>> shown;
    for (const char* path : PARTS) {
      engine::GameObject* o = world().Find(path);
      auto* rect = o && o->activeInHierarchy() ? o->GetComponent<engine::RectTransform>() : nullptr;
      if (!rect) continue;
      const engine::Rect r = rect->screenRect();
      if (r.width < 1 || r.height < 1) continue;  // an empty kill feed takes no room
      EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= w + 0.5f && r.y + r.height <= h + 0.5f)
          << moment << ": " << path << " reaches off the screen (" << r.x << ", " << r.y << ", " << r.width
          << " x " << r.height << ")";
      shown.emplace_back(path, r);
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const engine::Rect both = shown[i].second.Intersect(shown[j].second);
        if (both.width <= 1 || both.height <= 1) continue;
        const Pairs* meant = h > w                     ? &MEANT_TO_OVERLAP_UPRIGHT
                             : GetParam().screen.touch ? &MEANT_TO_OVERLAP_SIDEWAYS_TOUCH
                                                       : nullptr;
        if (meant && (meant->count({shown[i].first, shown[j].first}) ||
                      meant->count({shown[j].first, shown[i].first})))
          continue;
        ADD_FAILURE() << moment << ": " << shown[i].first << " and " << shown[j].first << " overlap by "
                      << both.width << " x " << both.height << " pixels";
      }
  }
  // The controls card shows this device's page, every row of it inside the card and clear of GOT IT.
  void ExpectControlsCardReadable() {
    const bool touch = GetParam().screen.touch;
    ASSERT_EQ(Shown("GameplayHud/ControlsHelp/Touch"), touch);
    ASSERT_EQ(Shown("GameplayHud/ControlsHelp/Keys"), !touch);
    const std::string page = std::string("GameplayHud/ControlsHelp/") + (touch ? "Touch" : "Keys");
    const auto rectOf = [&](const std::string& path) {
      return world().Find(path)->GetComponent<engine::RectTransform>()->screenRect();
    };
    const engine::Rect card = rectOf("GameplayHud/ControlsHelp"),
                       close = rectOf("GameplayHud/ControlsHelp/Close");
    int rows = 0;
    for (; world().Find(page + "/Row" + std::to_string(rows + 1)); ++rows) {
      const engine::Rect row = rectOf(page + "/Row" + std::to_string(rows + 1));
      EXPECT_TRUE(row.x >= card.x && row.y >= card.y && row.x + row.width <= card.x + card.width &&
                  row.y + row.height <= card.y + card.height)
          << page << " row " << rows + 1 << " reaches out of the card";
      const engine::Rect both = row.Intersect(close);
      EXPECT_FALSE(both.width > 0 && both.height > 0) << page << " row " << rows + 1 << " covers GOT IT";
    }
    EXPECT_GE(rows, 6);
  }
  // The player's fighter, from its feet to the name over its head, is not under `path`.
  void ExpectFighterVisible(const std::string& moment, const std::string& path) {
    engine::Camera* camera = engine::Camera::Main(world());
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(Local(), nullptr);
    const engine::Rect panel = world().Find(path)->GetComponent<engine::RectTransform>()->screenRect();
    const engine::Vec3 feet = Local()->transform().position();
    for (float up : {0.f, 0.6f, 1.2f, 1.8f, 2.4f})
      for (float side : {-0.4f, 0.f, 0.4f}) {
        const engine::Vec3 p = camera->WorldToScreenPoint(feet + engine::Vec3(side, up, 0));
        EXPECT_FALSE(p.x > panel.x && p.x < panel.x + panel.width && p.y > panel.y &&
                     p.y < panel.y + panel.height)
            << moment << ": " << path << " covers the player's fighter at (" << p.x << ", " << p.y << ")";
      }
  }
  // A full-screen panel's dialog fits the screen.
  void ExpectOnScreen(const std::string& moment, const std::string& path) {
    engine::GameObject* o = world().Find(path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << moment << ": " << path << " is not shown";
    const engine::Rect r = o->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= GetParam().screen.width &&
                r.y + r.height <= GetParam().screen.height)
        << moment << ": " << path << " reaches off the screen (" << r.x << ", " << r.y << ", " << r.width
        << " x " << r.height << ")";
  }

  void ExpectClearOfTouchControls(const std::string& moment, const std::string& path) {
    const engine::Rect panel = world().Find(path)->GetComponent<engine::RectTransform>()->screenRect();
    for (const char* part : PARTS) {
      if (std::string(part).rfind("MobileControls/", 0) != 0 || !Shown(part)) continue;
      const engine::Rect both =
          panel.Intersect(world().Find(part)->GetComponent<engine::RectTransform>()->screenRect());
      EXPECT_FALSE(both.width > 1 && both.height > 1) << moment << ": " << part << " covers " << path;
    }
  }

  fs::path dir_;
  std::unique_ptr<menu_test::MenuClient> client_;
};

TEST_P(MatchHudLayout, NoPartCoversAnotherFromTheStartToTheEnd) {
  const bool royale = std::string(GetParam().mode.rule) == "BattleRoyale";
  ASSERT_TRUE(Shown("GameplayHud/ControlsHelp")) << "a first match opens the controls card";
  ExpectControlsCardReadable();
  ExpectClearLayout("start");
  // Aboard the drop aircraft the fighter is not on the ground yet.
  if (!royale) ExpectFighterVisible("start", "GameplayHud/ControlsHelp");

  auto* br = world().FindObjectOfType<game::UIBRGameplay>();
  if (royale) {
    ASSERT_NE(br, nullptr);
    // Aboard the aircraft, over the drop area, with the card still open.
    ASSERT_TRUE(
        StepUntil([&] { return br->uiCanSpawn.Get() && br->uiCanSpawn->activeInHierarchy(); }, 60 * 60))
        << "the drop control never lit up";
    ExpectClearLayout("over the drop area");
    // The player and five bots: the island counts six fighters, not the room a bigger match would take.
    EXPECT_EQ(client_->TextAt("BattleRoyaleHud/Alive/Count"), "6/6");
  }
  world().FindObjectOfType<game::UIControlsHelp>(true)->Hide();
  if (royale) {
    ASSERT_TRUE(StepUntil(
        [&] {
          auto* extension = game::UIBRGameplay::LocalExtension();
          return extension && extension->IsSpawned();
        },
        60 * 60))
        << "the player was never dropped";
    Seconds(3);
  }

  // The middle: a level's points to spend, three kills in the feed.
  game::CharacterEntity* me = Local();
  ASSERT_NE(me, nullptr);
  me->SetStatPoint(2);
  auto* hud = world().FindObjectOfType<game::UIGameplay>();
  ASSERT_NE(hud, nullptr);
  for (const char* victim : {"Nova", "Bolt", "Mira"}) hud->KillNotify("Rex", victim, "Rifle");
  Seconds(1.5);  // the offers wait out their cooldown
  ASSERT_TRUE(Shown("GameplayHud/Offers")) << "points to spend bring the offers";
  ExpectClearLayout("mid-match");
  // The live ranking marks each row's team in a team match, and names the column only then.
  const bool teams = std::string(GetParam().mode.rule) == "TeamDeathMatch";
  EXPECT_EQ(Shown("GameplayHud/Ranking/Header/Team"), teams);
  for (const char* row : {"Row1", "Row2", "Row3", "You"}) {
    const std::string team = client_->TextAt(std::string("GameplayHud/Ranking/") + row + "/Team");
    if (teams) {
      EXPECT_TRUE(team == "A" || team == "B") << row << " reads \"" << team << "\"";
    } else {
      EXPECT_EQ(team, "") << row;
    }
  }
  if (teams) {
    EXPECT_EQ(client_->TextAt("GameplayHud/Ranking/You/Team"),
              Local()->playerTeam() == game::TEAM_A ? "A" : "B");
  }
  // Standing on weapons: each lists itself with the player as its trigger does.
  int weapons = 0;
  for (auto* pickup : world().FindObjectsOfType<game::PickupEntity>())
    if (pickup->type == game::PickupType::Weapon && weapons < 3) {
      me->AddPickableEntity(pickup);
      ++weapons;
    }
  ASSERT_GT(weapons, 0) << "the map has weapons lying about";
  Seconds(0.2);
  ASSERT_TRUE(Shown("GameplayHud/Pickups")) << "weapons underfoot are listed";
  ExpectClearLayout("on weapons");
  for (auto* pickup : world().FindObjectsOfType<game::PickupEntity>()) me->RemovePickableEntity(pickup);

  if (royale) {
    me->SetHp(0);
    Seconds(3.5);  // the rank comes three seconds after the fall
    ExpectOnScreen("fallen", "BattleRoyaleHud/RankResult/Panel");
    ExpectOnScreen("fallen", "BattleRoyaleHud/RankResult/Panel/Leave");
    return;
  }
  me->SetHp(0);
  Seconds(6);
  ExpectOnScreen("dead", "GameplayHud/Respawn/Panel");
  ExpectOnScreen("dead", "GameplayHud/Respawn/Panel/Buttons");
  hud->Respawn();
  ASSERT_TRUE(StepUntil([] { return Local() && !Local()->IsDead(); }, 300));
  Seconds(1);
  ExpectClearLayout("respawned");

  // A kill of the player's shows in the live ranking with what it scored, as the match counts it.
  game::BotEntity* victim = nullptr;
  for (auto* bot : world().FindObjectsOfType<game::BotEntity>())
    if (!bot->IsDead() &&
        (bot->playerTeam() == game::TEAM_NONE || bot->playerTeam() != Local()->playerTeam()))
      victim = bot;
  ASSERT_NE(victim, nullptr);
  const int32_t before = Local()->score();
  ASSERT_TRUE(victim->ReceiveDamage(Local(), 1000000));
  Seconds(1.2);  // the next score table
  EXPECT_EQ(Local()->killCount(), 1);
  EXPECT_GT(Local()->score(), before) << "a kill scores";
  EXPECT_EQ(client_->TextAt("GameplayHud/Ranking/You/Kills"), "1");
  EXPECT_EQ(client_->TextAt("GameplayHud/Ranking/You/Score"), game::HudText::Grouped(Local()->score()));

  auto* manager = game::GameNetworkManager::Singleton();
  Local()->SetKillCount(manager->gameRule()->MatchKill());
  ASSERT_TRUE(StepUntil([&] { return manager->IsMatchEnded(); }, 300));
  Seconds(0.5);
  ExpectOnScreen("over", "GameplayHud/MatchEnd/Panel");
  ExpectOnScreen("over", "GameplayHud/MatchEnd/Panel/Leave");
  EXPECT_FALSE(client_->TextAt("GameplayHud/MatchEnd/Panel/Result").empty())
      << "the end names a winner or a draw";
  // The touch controls are drawn over the screens: the final table keeps clear of them.
  ExpectClearOfTouchControls("over", "GameplayHud/MatchEnd/Panel");
}

const HudMode MODES[] = {
    {"Arena01", "DeathMatch"}, {"Team01", "TeamDeathMatch"}, {"BRMap01", "BattleRoyale"}};
// A phone held sideways shares the desktop's wide shape but has the sticks and buttons in its lower
// corners; the wide one is shorter than the screens are drawn for.
const Screen SCREENS[] = {{"Desktop", 1280, 720, false},
                          {"Phone", 1080, 1920, true},
                          {"SidewaysPhone", 1280, 720, true},
                          {"SidewaysFullHdPhone", 1920, 1080, true},
                          {"SidewaysWidePhone", 2340, 1080, true},
                          {"SidewaysTallPhone", 2400, 1080, true},
                          {"SidewaysCinemaPhone", 2520, 1080, true}};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const HudMode& m : MODES)
    for (const Screen& s : SCREENS) cases.push_back({m, s});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ModesAndScreens, MatchHudLayout, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                           return std::string(info.param.mode.rule) + info.param.screen.name;
                         });

}  // namespace
