// The in-match screen over a running offline match, drawn by the real renderer in a window: the
// practice scene as the game ships it, a deathmatch against its bots, and pictures taken on a desktop
// window and on a phone held upright. Without a display the test runs itself again under Xvfb (or,
// without xvfb-run, through SDL's offscreen driver). Set ARENA_SHOT_DIR to keep the pictures.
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
#include "engine/ui/Text.h"
#include "game/GameRuntime.h"
#include "game/character/CharacterEntity.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/BaseNetworkGameRule.h"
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

struct Pixel {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
  Pixel At(int x, int y) const {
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

bool Grass(Pixel p) {
  return p.g > p.r + 20 && p.g > p.b + 20;
}
bool Panel(Pixel p) {
  return p.r < 45 && p.g < 55 && p.b > p.r + 15 && p.b < 110;
}  // the theme's dark navy
bool Bright(Pixel p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}
bool Amber(Pixel p) {
  return p.r > 220 && p.g > 150 && p.g < 200 && p.b < 80;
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
                   const std::function<void(game::CharacterEntity&)>& before = {}) {
    engine::WorldScope scope(world);
    game::ClientOptions options;
    options.headless = false;
    options.inMemoryPreferences = true;
    if (!game::SetUpClient(world, options)) {
      error = "the client could not start";
      return;
    }
    engine::WindowSettings settings;
    settings.width = width;
    settings.height = height;
    settings.hidden = true;
    settings.vsync = false;
    if (!world.Service<engine::Window>().Open(settings, error)) return;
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
    const std::string cmd = std::string(CHILD_FLAG) + "=1 xvfb-run -a -s '-screen 0 1920x1920x24' " +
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
  const auto dimGrass = [](Pixel px) { return px.g > px.r + 8 && px.g > px.b + 8; };
  EXPECT_GT(p.Share(60, 480, 400, 600, dimGrass), 0.3) << "the arena still shows through the dimmed backdrop";
}
