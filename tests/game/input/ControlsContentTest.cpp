// The shipped touch controls and their layout screen: the template a match scene includes shows only on
// touch devices and writes the names the character reads; a layout edited and saved on the screen comes
// back after the game restarts, on the screen and in the match controls.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Preferences.h"
#include "engine/prefs/ProfileStore.h"
#include "engine/ui/RectTransform.h"
#include "game/input/InputManager.h"
#include "game/input/MobileInputConfig.h"
#include "game/input/MobileInputConfigManager.h"
#include "game/input/MobileMovementJoystick.h"

namespace {

using engine::Vec2;
using game::InputManager;

// A whole game runtime with the shipped content attached. The members are built in this order for
// a reason: the scope needs the world, and the script reference points into a service of that
// world, so it is valid only while the world lives.
struct ShippedControls {
  engine::World world;
  engine::WorldScope scope{world};
  engine::ScriptedInputDevice& script = world.Service<engine::Input>().Scripted();

  explicit ShippedControls(bool mobile, const std::string& storeDir = {}) {
    // The device kind and the store are settled before a test creates a scene or template, because
    // the controls depend on both: they hide on a desktop and come up at their stored places.
    world.Service<engine::Platform>().mobile = mobile;
    if (!storeDir.empty()) {
      EXPECT_TRUE(engine::AttachProfileStore(world.Service<engine::Preferences>(), storeDir));
    }
    auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
    EXPECT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
    std::vector<engine::ContentError> errors;
    EXPECT_TRUE(world.Service<engine::Content>().Attach(world, library, &errors))
        << engine::JoinContentErrors(errors);
  }
  void Frame() { world.Step(1.0 / 60); }
  // A missing object fails the test and yields the origin, so the caller carries on instead of
  // crashing. An object that is found must have a RectTransform.
  Vec2 Centre(const char* path) {
    engine::GameObject* o = world.Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<engine::RectTransform>()->screenRect().center() : Vec2(0, 0);
  }
  // A frame runs after the press and another after the release, so the game sees the finger down
  // in one frame and up in the next.
  void Tap(Vec2 at) {
    script.TouchBegin(1, at);
    Frame();
    script.TouchEnd(1, at);
    Frame();
  }
};

TEST(MobileControlsTemplate, StaysHiddenOnADesktop) {
  ShippedControls game(false);
  engine::GameObject* controls = game.world.InstantiateTemplate("MobileControls");
  ASSERT_NE(controls, nullptr);
  EXPECT_FALSE(controls->activeSelf());
}

TEST(MobileControlsTemplate, OnATouchDeviceItsSticksAndButtonsWriteWhatTheCharacterReads) {
  ShippedControls game(true);
  ASSERT_NE(game.world.InstantiateTemplate("MobileControls"), nullptr);
  game.Frame();
  for (const char* button : {"Jump", "Dash", "Reload"}) {
    const std::string path = std::string("MobileControls/") + button + "Button";
    const Vec2 at = game.Centre(path.c_str());
    game.script.TouchBegin(1, at);
    game.Frame();
    EXPECT_TRUE(InputManager::GetButton(button)) << button;
    game.script.TouchEnd(1, at);
    game.Frame();
    EXPECT_FALSE(InputManager::GetButton(button)) << button;
  }
  const Vec2 move = game.Centre("MobileControls/MoveStick");
  game.script.TouchBegin(1, move);
  const Vec2 aim = game.Centre("MobileControls/AimStick");
  game.script.TouchBegin(2, aim);
  game.Frame();
  // Each finger is dragged 200 along one axis, and the sticks answer with exactly 1 or -1 instead
  // of a value that grows with the drag. Horizontal stays 0 because the first finger moves
  // straight up.
  game.script.TouchMove(1, move + Vec2(0, 200));
  game.script.TouchMove(2, aim + Vec2(-200, 0));
  game.Frame();
  EXPECT_FLOAT_EQ(InputManager::GetAxis("Vertical", false), 1);
  EXPECT_FLOAT_EQ(InputManager::GetAxis("Mouse X", false), -1);
  EXPECT_FLOAT_EQ(InputManager::GetAxis("Horizontal", false), 0);
}

// Clears the store folder before the test as well as after it, so a run that was cut short leaves
// no saved layout for the next one.
struct LayoutScreenRestart : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "arena-controls-layout-screen";
  LayoutScreenRestart() { std::filesystem::remove_all(dir); }
  ~LayoutScreenRestart() override { std::filesystem::remove_all(dir); }
};

TEST_F(LayoutScreenRestart, AControlMovedAndSavedOnTheScreenIsThereAfterARestart) {
  Vec2 moved;
  {
    // Each runtime lives in its own block and is gone before the next one opens the same folder.
    // What the next one shows can therefore only have come through the store.
    ShippedControls game(true, dir.string());
    ASSERT_TRUE(game.world.LoadScene("ControlsLayout"));
    game.Frame();
    const Vec2 from = game.Centre("Canvas/Layout/Controls/JumpButton");
    game.script.TouchBegin(1, from);
    game.Frame();
    for (int i = 1; i <= 4; ++i) {
      // Four steps of (-15, 10) end at (-60, 40), the same point where the finger is lifted below.
      game.script.TouchMove(1, from + Vec2(-15.f * i, 10.f * i));
      game.Frame();
    }
    game.script.TouchEnd(1, from + Vec2(-60, 40));
    game.Frame();
    moved = game.Centre("Canvas/Layout/Controls/JumpButton");
    EXPECT_NEAR(moved.x, from.x - 60, 0.5f);
    EXPECT_NEAR(moved.y, from.y + 40, 0.5f);
    EXPECT_TRUE(game.world.Find("Canvas/Panel")->activeSelf()) << "the touched control has the sliders";
    EXPECT_FALSE(InputManager::GetButton("Jump")) << "placing a control does not press it";
    game.Tap(game.Centre("Canvas/Bar/SaveButton"));
  }
  {
    ShippedControls game(true, dir.string());
    ASSERT_TRUE(game.world.LoadScene("ControlsLayout"));
    game.Frame();
    const Vec2 at = game.Centre("Canvas/Layout/Controls/JumpButton");
    EXPECT_NEAR(at.x, moved.x, 0.5f);
    EXPECT_NEAR(at.y, moved.y, 0.5f);
    // Reset shows the defaults; going back without saving keeps the stored place for next time.
    game.Tap(game.Centre("Canvas/Bar/ResetButton"));
    // The saved place is about 60 to the left of the default, so after a reset the button must be
    // clearly further right; 30 is half of that way. No save follows, which leaves the stored
    // place for the match below.
    EXPECT_GT(game.Centre("Canvas/Layout/Controls/JumpButton").x, moved.x + 30);
  }
  ShippedControls match(true, dir.string());
  engine::GameObject* controls = match.world.InstantiateTemplate("MobileControls");
  ASSERT_NE(controls, nullptr);
  match.Frame();
  const Vec2 inMatch = match.Centre("MobileControls/JumpButton");
  EXPECT_NEAR(inMatch.x, moved.x, 0.5f);
  EXPECT_NEAR(inMatch.y, moved.y, 0.5f);
}

TEST(ControlsLayoutScreen, BackLeavesForTheMenuWithoutStoringAnything) {
  ShippedControls game(true);
  ASSERT_TRUE(game.world.LoadScene("ControlsLayout"));
  game.Frame();
  const Vec2 from = game.Centre("Canvas/Layout/Controls/DashButton");
  game.script.TouchBegin(1, from);
  game.Frame();
  game.script.TouchMove(1, from + Vec2(-50, 0));
  game.Frame();
  game.script.TouchEnd(1, from + Vec2(-50, 0));
  game.Frame();
  game.Tap(game.Centre("Canvas/Bar/BackButton"));
  // Tap has already run the frame of the release; this extra one gives the change of scene time to
  // happen before the active scene is read.
  game.Frame();
  EXPECT_EQ(game.world.activeScene(), "Menu");
  EXPECT_FALSE(game.world.Service<engine::Preferences>().HasKey("DASH_BUTTON_X"));
}

}  // namespace
