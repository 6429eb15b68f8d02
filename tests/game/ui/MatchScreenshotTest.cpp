// The in-match screen over a running offline match, drawn by the real renderer in a window: the
// practice scene as the game ships it, a deathmatch against its bots, and pictures taken on a desktop
// window and on a phone held upright or sideways. Without a display the test runs itself again under Xvfb
// (or, without xvfb-run, through SDL's offscreen driver). Set ARENA_SHOT_DIR to keep the pictures.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameRuntime.h"
#include "game/OfflineMatch.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterEntity.h"
#include "game/match/BRCharacterEntityExtra.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/IBattleRoyaleCharacter.h"
#include "game/match/PickupEntity.h"
#include "game/ui/UIBRGameplay.h"
#include "game/ui/UIControlsHelp.h"
#include "game/ui/UIGameplay.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* CHILD_FLAG = "ARENA_MATCH_SHOT_CHILD";

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

bool HasDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

struct Rgb {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // The share of a rectangle's pixels for which `test` holds.
  template <typename Test>
  double Share(int x0, int y0, int x1, int y1, Test test) const {
    int hit = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2, ++all) hit += test(At(x, y)) ? 1 : 0;
    return all ? static_cast<double>(hit) / all : 0;
  }
};

bool Grass(Rgb p) {
  return p.g > p.r + 20 && p.g > p.b + 20;
}
bool Panel(Rgb p) {
  return p.r < 45 && p.g < 55 && p.b > p.r + 15 && p.b < 110;
}  // the theme's dark navy
bool Bright(Rgb p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}
bool Amber(Rgb p) {
  return p.r > 220 && p.g > 150 && p.g < 200 && p.b < 80;
}

// The game's client in a hidden window of that size, on a phone's touch controls or not; false with
// `error` said when it cannot start.
bool OpenClient(engine::World& world, int width, int height, bool touch, std::string& error) {
  game::ClientOptions options;
  options.headless = false;
  options.inMemoryPreferences = true;
  if (!game::SetUpClient(world, options)) {
    error = "the client could not start";
    return false;
  }
  world.Service<engine::Platform>().mobile = touch;
  engine::WindowSettings settings;
  settings.width = width;
  settings.height = height;
  settings.hidden = true;
  settings.vsync = false;
  return world.Service<engine::Window>().Open(settings, error);
}

// A match in the practice scene, played until the local character has spawned, then `frames` more.
class OfflineMatchShot {
 public:
  bool ok = false;
  std::string error;
  Picture picture;
  engine::World world;

  // `before` runs on the spawned match just before the last frames (nothing when empty).
  OfflineMatchShot(int width, int height, int frames,
                   const std::function<void(game::CharacterEntity&)>& before = {}, bool touch = false) {
    engine::WorldScope scope(world);
    if (!OpenClient(world, width, height, touch, error)) return;
    if (!world.LoadScene("Playground")) {
      error = "no Playground scene";
      return;
    }
    Frames(2);
    auto* manager = game::BaseNetworkGameManager::Singleton();
    auto* rule = world.Service<engine::Content>().Find<game::BaseNetworkGameRule>("DeathMatch");
    if (!manager || !rule) {
      error = "the scene has no network game manager, or the content no DeathMatch rule";
      return;
    }
    manager->SetGameRule(rule);
    manager->onlineScene.sceneName = "Playground";
    manager->PlayOffline();
    manager->CreateRoom();
    for (int i = 0; i < 300 && !(Local() && Local()->isReady()); ++i) Frames(1);
    game::CharacterEntity* me = Local();
    if (!me || !me->isReady()) {
      error = "the local character never spawned";
      return;
    }
    // Something for every part of the screen: points to spend and a kill in the feed.
    me->SetStatPoint(2);
    if (before) before(*me);
    Frames(frames);
    if (auto* hud = world.FindObjectOfType<game::UIGameplay>()) hud->KillNotify("Rex", "Nova", "Rifle");
    Frames(2);
    picture.width = world.Service<engine::Window>().width();
    picture.height = world.Service<engine::Window>().height();
    ok = world.Service<engine::Window>().ReadPixels(picture.rgba);
    if (!ok) error = "the window could not be read";
  }
  game::CharacterEntity* Local() {
    return dynamic_cast<game::CharacterEntity*>(game::BaseNetworkGameCharacter::Local());
  }
  void Frames(int n) {
    engine::WorldScope scope(world);
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60);
  }
  std::string Text(const std::string& path) {
    engine::GameObject* o = world.Find(path);
    auto* t = o && o->activeInHierarchy() ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : std::string();
  }
  void Save(const std::string& name) const {
    const char* dir = std::getenv("ARENA_SHOT_DIR");
    const fs::path out = fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) / (name + ".png");
    engine::WritePngTopDown(out.string(), picture.width, picture.height, picture.rgba);
  }
};

class MatchScreenshot : public ::testing::Test {
 protected:
  // True when this process should take the pictures itself; otherwise the test ran in a child.
  bool TakeHere() {
    if (HasDisplay() || std::getenv(CHILD_FLAG)) return true;
    if (!OnPath("xvfb-run")) {
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
      return true;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const fs::path log =
        fs::temp_directory_path() / ("arena-match-shot-" + std::to_string(getpid()) + ".log");
    const std::string cmd = std::string(CHILD_FLAG) + "=1 xvfb-run -a -s '-screen 0 2400x1920x24' " +
                            fs::read_symlink("/proc/self/exe").string() + " --gtest_filter=" + filter +
                            " > " + log.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream f(log);
    const std::string output((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    fs::remove(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return false;
  }
};

}  // namespace

TEST_F(MatchScreenshot, ADesktopWindowShowsTheArenaUnderTheThemedScreen) {
  if (!TakeHere()) return;
  OfflineMatchShot shot(1280, 720, 90);
  if (!shot.ok && shot.error.find("window") != std::string::npos) GTEST_SKIP() << shot.error;
  ASSERT_TRUE(shot.ok) << shot.error;
  shot.Save("match-hud-desktop");
  const Picture& p = shot.picture;
  ASSERT_EQ(p.width, 1280);
  // The 3D view: the arena's grass fills the middle of the window.
  EXPECT_GT(p.Share(400, 300, 880, 500, Grass), 0.5) << "no arena drawn";
  // The screen over it: the player panel top left with its level, the clock top centre, the weapon
  // bar at the bottom, and the offers for the two stat points.
  EXPECT_GT(p.Share(20, 20, 330, 50, Panel), 0.5) << "no player panel";
  EXPECT_GT(p.Share(20, 20, 130, 60, Bright), 0.02) << "no level text";
  EXPECT_EQ(shot.Text("GameplayHud/Player/Level"), "LV1");
  EXPECT_GT(p.Share(580, 20, 700, 56, Panel), 0.4) << "no clock";
  EXPECT_FALSE(shot.Text("GameplayHud/Clock/Time").empty()) << "the deathmatch clock runs";
  EXPECT_GT(p.Share(390, 640, 890, 700, Panel), 0.3) << "no weapon bar";
  EXPECT_GT(p.Share(20, 436, 256, 456, Amber), 0.02) << "no offer caption";
  EXPECT_FALSE(shot.Text("GameplayHud/Offers/Offer1/Title").empty()) << "no offers shown";
  EXPECT_EQ(shot.Text("GameplayHud/Player/Stats/StatPoint/Value"), "2");
  EXPECT_EQ(shot.Text("GameplayHud/KillFeed/Lines/KillNotifyEntry/Killer"), "Rex");
}

TEST_F(MatchScreenshot, APhoneHeldUprightKeepsTheScreenReadable) {
  if (!TakeHere()) return;
  // With the first match's controls card closed: it stands over the middle until then.
  OfflineMatchShot shot(1080, 1920, 60, [](game::CharacterEntity& me) {
    if (auto* help = me.world().FindObjectOfType<game::UIControlsHelp>()) help->Hide();
  });
  if (!shot.ok && shot.error.find("window") != std::string::npos) GTEST_SKIP() << shot.error;
  ASSERT_TRUE(shot.ok) << shot.error;
  shot.Save("match-hud-phone");
  const Picture& p = shot.picture;
  ASSERT_EQ(p.height, 1920);
  EXPECT_GT(p.Share(300, 800, 780, 1100, Grass), 0.4) << "no arena drawn";
  EXPECT_GT(p.Share(30, 30, 400, 80, Panel), 0.5) << "no player panel";
}

TEST_F(MatchScreenshot, APhoneHeldSidewaysKeepsTheOffersAndFeedClearOfTheTouchControls) {
  if (!TakeHere()) return;
  OfflineMatchShot shot(
      1280, 720, 90,
      [](game::CharacterEntity& me) {
        if (auto* help = me.world().FindObjectOfType<game::UIControlsHelp>()) help->Hide();
      },
      true);
  if (!shot.ok && shot.error.find("window") != std::string::npos) GTEST_SKIP() << shot.error;
  ASSERT_TRUE(shot.ok) << shot.error;
  shot.Save("match-hud-sideways");
  const Picture& p = shot.picture;
  EXPECT_FALSE(shot.Text("GameplayHud/Offers/Offer1/Title").empty()) << "no offers shown";
  // The offers' caption and cards stand above the weapon bar, between the sticks (the move stick's
  // ring is pale where the offers' column stands on a desktop).
  const engine::Rect caption =
      shot.world.Find("GameplayHud/Offers/Caption")->GetComponent<engine::RectTransform>()->screenRect();
  const int top = p.height - static_cast<int>(caption.y + caption.height);
  EXPECT_GT(
      p.Share(static_cast<int>(caption.x) + 20, top + 6, static_cast<int>(caption.x + caption.width) - 20,
              top + static_cast<int>(caption.height) - 6, Amber),
      0.02)
      << "no offer caption";
  EXPECT_GT(p.Share(480, 490, 800, 560, Panel), 0.5) << "no offer cards above the weapon bar";
  EXPECT_EQ(shot.Text("GameplayHud/KillFeed/Lines/KillNotifyEntry/Killer"), "Rex");
}

TEST_F(MatchScreenshot, ADeadPlayerSeesTheRespawnPanelWithItsButtons) {
  if (!TakeHere()) return;
  OfflineMatchShot shot(1280, 720, 6 * 60, [](game::CharacterEntity& me) { me.SetHp(0); });
  if (!shot.ok && shot.error.find("window") != std::string::npos) GTEST_SKIP() << shot.error;
  ASSERT_TRUE(shot.ok) << shot.error;
  shot.Save("match-hud-respawn");
  const Picture& p = shot.picture;
  EXPECT_EQ(shot.Text("GameplayHud/Respawn/Panel/Countdown"), "0");
  // The dialog in the middle, its amber respawn button on the left half of its foot.
  EXPECT_GT(p.Share(460, 250, 820, 300, Panel), 0.5) << "no respawn dialog";
  EXPECT_GT(p.Share(470, 405, 630, 450, Amber), 0.5) << "no respawn button";
  const auto dimGrass = [](Rgb px) { return px.g > px.r + 8 && px.g > px.b + 8; };
  EXPECT_GT(p.Share(60, 480, 400, 600, dimGrass), 0.3) << "the arena still shows through the dimmed backdrop";
}

namespace {

// A match on a shipped map, started as the menu starts one, in a hidden window whose picture is taken
// on demand; the fixture of the end-of-match pictures below.
class MapMatch {
 public:
  bool ok = false;
  std::string error;
  engine::World world;
  engine::WorldScope scope{world};  // the test's own calls reach this match's single instances

  MapMatch(int width, int height, bool touch, const char* map, const char* rule) {
    if (!OpenClient(world, width, height, touch, error)) return;
    if (!world.LoadScene("Menu")) {
      error = "no Menu scene";
      return;
    }
    Frames(2);
    const game::OfflineMatchChoice choice = game::ChooseOfflineMatch(map, rule);
    if (!choice.ok() || !game::StartOfflineMatch(world, choice, 5, 7u)) {
      error = "the match could not start: " + choice.error;
      return;
    }
    for (int i = 0; i < 600 && !Local(); ++i) Frames(1);
    ok = Local() != nullptr;
    if (!ok) error = "the local character never spawned";
  }
  static game::CharacterEntity* Local() {
    return dynamic_cast<game::CharacterEntity*>(game::BaseNetworkGameCharacter::Local());
  }
  void Frames(int n) {
    engine::WorldScope scope(world);
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60);
  }
  template <typename F>
  bool FramesUntil(F until, int maxFrames) {
    for (int i = 0; i < maxFrames && !until(); ++i) Frames(1);
    return until();
  }
  bool Shown(const std::string& path) {
    engine::GameObject* o = world.Find(path);
    return o && o->activeInHierarchy();
  }
  std::string Text(const std::string& path) {
    engine::GameObject* o = world.Find(path);
    auto* t = o && o->activeInHierarchy() ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : std::string();
  }
  // The window's picture now, kept in ARENA_SHOT_DIR (or the temporary folder) as `name`.png.
  Picture Take(const std::string& name) {
    Frames(1);
    Picture p;
    p.width = world.Service<engine::Window>().width();
    p.height = world.Service<engine::Window>().height();
    world.Service<engine::Window>().ReadPixels(p.rgba);
    const char* dir = std::getenv("ARENA_SHOT_DIR");
    const fs::path out = fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) / (name + ".png");
    engine::WritePngTopDown(out.string(), p.width, p.height, p.rgba);
    return p;
  }
  // The share of the element's rectangle (inset by a quarter of each side) whose pixels pass `test`.
  template <typename Test>
  double ShareIn(const Picture& p, const std::string& path, Test test) {
    engine::GameObject* o = world.Find(path);
    if (!o || !o->activeInHierarchy()) return 0;
    const engine::Rect r = o->GetComponent<engine::RectTransform>()->screenRect();
    const int x0 = static_cast<int>(r.x + r.width / 4), x1 = static_cast<int>(r.x + r.width * 3 / 4);
    const int top = p.height - static_cast<int>(r.y + r.height);
    const int y0 = top + static_cast<int>(r.height / 4), y1 = top + static_cast<int>(r.height * 3 / 4);
    return p.Share(std::max(0, x0), std::max(0, y0), std::min(p.width, x1), std::min(p.height, y1), test);
  }
  // A click at the element's centre, as the window's mouse delivers it.
  void Click(const std::string& path) {
    engine::GameObject* o = world.Find(path);
    if (!o) return;
    const engine::Vec2 centre = o->GetComponent<engine::RectTransform>()->screenRect().center();
    auto& events = world.Service<engine::EventSystem>();
    events.Push(engine::PointerInput::Down(-1, centre));
    events.Push(engine::PointerInput::Up(-1, centre));
    Frames(2);
  }
};

struct EndCase {
  const char* map;
  const char* rule;
  int width, height;
  bool touch;
  const char* name;
};

class MatchEndScreenshot : public MatchScreenshot, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

// The end of a match as the player sees it (the final table, or the rank of a battle royale), the way
// back and the menu's result card, each drawn and readable on its screen.
TEST_P(MatchEndScreenshot, TheEndOfAMatchLeadsBackToTheMenuAndItsResult) {
  if (!TakeHere()) return;
  const EndCase& c = GetParam();
  MapMatch m(c.width, c.height, c.touch, c.map, c.rule);
  if (!m.ok && m.error.find("window") != std::string::npos) GTEST_SKIP() << m.error;
  ASSERT_TRUE(m.ok) << m.error;
  const std::string name = std::string("match-end-") + c.name;
  const Picture start = m.Take(name + "-start");
  // A first match opens the controls card; nothing is drawn over its close button (on a touch screen
  // the sticks and buttons are drawn over every screen).
  ASSERT_TRUE(m.Shown("GameplayHud/ControlsHelp")) << "no controls card in a first match";
  // The card's middle is its own navy (above nine tenths when clear; a stick's ring or a button laid
  // over it leaves well under half).
  EXPECT_GT(m.ShareIn(start, "GameplayHud/ControlsHelp", Panel), 0.8) << "something is drawn over the card";
  EXPECT_GT(m.ShareIn(start, "GameplayHud/ControlsHelp/Close", Amber), 0.5) << "GOT IT is covered";
  std::string leave;
  if (std::string(c.rule) == "BattleRoyale") {
    // Everybody else falls once they are on the island: the player wins.
    const auto landed = [&] {
      const auto bots = m.world.FindObjectsOfType<game::BotEntity>(true);
      for (auto* bot : bots) {
        auto* extension = bot->gameObject().GetComponent<game::BRCharacterEntityExtra>();
        if (!extension || !extension->isSpawned() || !extension->isGroundOnce()) return false;
      }
      const game::IBattleRoyaleCharacter* me = game::UIBRGameplay::LocalExtension();
      return !bots.empty() && me && me->IsSpawned();
    };
    // The player presses DROP as soon as it lights up.
    ASSERT_TRUE(m.FramesUntil([&] { return m.Shown("BattleRoyaleHud/Drop/Jump"); }, 60 * 60)) << "no DROP";
    m.Take(name + "-drop");
    m.Click("BattleRoyaleHud/Drop/Jump");
    ASSERT_TRUE(m.FramesUntil(landed, 60 * 60)) << "not everybody landed";
    m.Frames(60);
    for (auto* bot : m.world.FindObjectsOfType<game::BotEntity>(true)) bot->SetHp(0);
    auto* manager = game::GameNetworkManager::Singleton();
    ASSERT_TRUE(m.FramesUntil([&] { return m.Shown("BattleRoyaleHud/RankResult"); }, 400))
        << "no rank; alive " << manager->CountAliveCharacters() << ", ended " << manager->IsMatchEnded();
    m.Frames(10);
    leave = "BattleRoyaleHud/RankResult/Panel/Leave";
    const Picture over = m.Take(name + "-over");
    EXPECT_EQ(m.Text("BattleRoyaleHud/RankResult/Panel/Rank").rfind("1/", 0), 0u) << "the survivor wins";
    EXPECT_GT(m.ShareIn(over, "BattleRoyaleHud/RankResult/Panel", Panel), 0.5) << "no rank dialog";
    EXPECT_GT(m.ShareIn(over, leave, Amber), 0.5) << "no way back";
  } else {
    // Standing on weapons (each lists itself with the player, as its trigger does), the card closed.
    m.world.FindObjectOfType<game::UIControlsHelp>(true)->Hide();
    for (auto* pickup : m.world.FindObjectsOfType<game::PickupEntity>())
      if (pickup->type == game::PickupType::Weapon) MapMatch::Local()->AddPickableEntity(pickup);
    m.Frames(10);
    const Picture weapons = m.Take(name + "-weapons");
    ASSERT_TRUE(m.Shown("GameplayHud/Pickups/Pickup1")) << "no weapons listed";
    EXPECT_GT(m.ShareIn(weapons, "GameplayHud/Pickups/Pickup1", Panel), 0.6)
        << "something is drawn over the weapons";
    for (auto* pickup : m.world.FindObjectsOfType<game::PickupEntity>())
      MapMatch::Local()->RemovePickableEntity(pickup);
    auto* manager = game::GameNetworkManager::Singleton();
    MapMatch::Local()->SetScore(1000);  // the kills' score, so the player tops the table
    MapMatch::Local()->SetKillCount(manager->gameRule()->MatchKill());
    ASSERT_TRUE(m.FramesUntil([&] { return manager->IsMatchEnded(); }, 300));
    m.Frames(30);
    leave = "GameplayHud/MatchEnd/Panel/Leave";
    const Picture over = m.Take(name + "-over");
    EXPECT_GT(m.ShareIn(over, "GameplayHud/MatchEnd/Panel", Panel), 0.5) << "no final table's dialog";
    EXPECT_GT(m.ShareIn(over, leave, Amber), 0.5) << "no way back";
    EXPECT_FALSE(m.Text("GameplayHud/MatchEnd/Panel/Scores/Row1/Name").empty()) << "an empty final table";
    // The team column names the team in a team match and shows a dash otherwise.
    const std::string team = m.Text("GameplayHud/MatchEnd/Panel/Scores/Row1/Team");
    if (std::string(c.rule) == "TeamDeathMatch")
      EXPECT_TRUE(team == "Team A" || team == "Team B") << team;
    else
      EXPECT_EQ(team, "\u2014");
  }
  if (!leave.empty()) {
    m.Click(leave);
    ASSERT_TRUE(m.FramesUntil([&] { return m.world.activeScene() == "Menu"; }, 300));
    m.Frames(10);
    const Picture menu = m.Take(name + "-menu");
    ASSERT_TRUE(m.Shown("Canvas/LastMatchResult")) << "the winner's reward is not shown";
    EXPECT_EQ(m.Text("Canvas/LastMatchResult/Panel/Rank"), "1");
    EXPECT_GT(m.ShareIn(menu, "Canvas/LastMatchResult/Panel/Continue", Amber), 0.5) << "no CONTINUE";
  }
}

// A battle royale's flight on a phone held sideways: the drop control lights up under the first
// match's controls card, neither covering the other nor covered by the touch controls.
TEST_F(MatchScreenshot, APhoneHeldSidewaysShowsTheDropControlUnderTheControlsCard) {
  if (!TakeHere()) return;
  MapMatch m(1280, 720, true, "BRMap01", "BattleRoyale");
  if (!m.ok && m.error.find("window") != std::string::npos) GTEST_SKIP() << m.error;
  ASSERT_TRUE(m.ok) << m.error;
  ASSERT_TRUE(m.FramesUntil([&] { return m.Shown("BattleRoyaleHud/Drop/Jump"); }, 60 * 60)) << "no DROP";
  const Picture p = m.Take("match-hud-sideways-drop");
  ASSERT_TRUE(m.Shown("GameplayHud/ControlsHelp"));
  EXPECT_GT(m.ShareIn(p, "GameplayHud/ControlsHelp", Panel), 0.8) << "something is drawn over the card";
  EXPECT_GT(m.ShareIn(p, "GameplayHud/ControlsHelp/Close", Amber), 0.5) << "GOT IT is covered";
  EXPECT_GT(m.ShareIn(p, "BattleRoyaleHud/Drop/Jump", Amber), 0.5) << "DROP is covered";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MatchEndScreenshot,
    ::testing::Values(EndCase{"Arena01", "DeathMatch", 1280, 720, false, "deathmatch-desktop"},
                      EndCase{"Team01", "TeamDeathMatch", 1080, 1920, true, "teams-phone"},
                      EndCase{"BRMap01", "BattleRoyale", 1280, 720, false, "royale-desktop"},
                      EndCase{"Arena01", "DeathMatch", 1920, 1080, true, "deathmatch-sideways"},
                      EndCase{"Team01", "TeamDeathMatch", 2340, 1080, true, "teams-widephone"}),
    [](const auto& info) {
      return std::string(info.param.name).replace(std::string(info.param.name).find('-'), 1, "_");
    });
