/*
 * Checks how named buttons and axes read through InputManager's static calls, with the engine
 * stepped frame by frame and keys and mouse supplied by a scripted device. The calls work on
 * whichever World is current, so the main fixture opens a WorldScope before anything is read or
 * written. A test writes simulated values or presses scripted keys, steps the world, then reads; a
 * simulated press counts as held at once, but its down edge shows one frame later. Which source a
 * read uses depends on the platform's mobile flag and the override for other platforms. Later
 * tests add an InputSettingManager, whose bindings join the device's own, and finish with no world
 * and with two.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/FieldJson.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/input/InputManager.h"
#include "game/input/InputSettingManager.h"

namespace {

using engine::KeyCode;
using game::InputManager;

// Runs a script inside every frame's Update, with the frame number the game sees.
class FrameProbe : public engine::Component {
 public:
  std::function<void(int)> script;
  void Update() override {
    // Frames stepped without a script are normal here, and calling an empty std::function would
    // throw.
    if (script) script(static_cast<int>(world().time().frameCount()));
  }
};

// Members are built in this order: the scope needs a live world, and the probe is made before any
// object a test creates, so its Update runs ahead of theirs.
struct InputManagerFrames : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};
  FrameProbe* probe = world.CreateObject("Probe")->AddComponent<FrameProbe>();

  // Picks the source that reads use: simulated values when true, the scripted keyboard and mouse
  // when false, unless the override is on.
  void SetMobile(bool mobile) { world.Service<engine::Platform>().mobile = mobile; }
  // Steps until frame `last` has run, calling `script` in each frame's Update.
  void RunThrough(int last, std::function<void(int)> script) {
    probe->script = std::move(script);
    while (world.time().frameCount() <= last) world.Step(1.0 / 60);
    // Test scripts capture locals by reference, so the script is dropped before a later Step could
    // call it again.
    probe->script = nullptr;
  }
};

// A name with no simulated entry reads as 0 or false and needs no registration.
TEST_F(InputManagerFrames, OnATouchDeviceNothingReadsBeforeAControlWrites) {
  SetMobile(true);
  RunThrough(2, [](int) {});
  EXPECT_EQ(InputManager::GetAxis("Horizontal", false), 0.f);
  EXPECT_FALSE(InputManager::GetButton("Fire1"));
  EXPECT_FALSE(InputManager::GetButtonDown("Fire1"));
  EXPECT_FALSE(InputManager::GetButtonUp("Fire1"));
}

TEST_F(InputManagerFrames, ASimulatedPressIsSeenAsDownInTheNextFrameOnly) {
  SetMobile(true);
  std::map<int, std::pair<bool, bool>> seen;  // frame -> (down, held)
  RunThrough(12, [&](int frame) {
    // The write comes before the reads of the same frame, so frame 10 already reports held while
    // the down edge waits for frame 11.
    if (frame == 10) InputManager::SetButtonDown("Jump");
    seen[frame] = {InputManager::GetButtonDown("Jump"), InputManager::GetButton("Jump")};
  });
  EXPECT_EQ(seen[9], std::make_pair(false, false));
  EXPECT_EQ(seen[10], std::make_pair(false, true));
  EXPECT_EQ(seen[11], std::make_pair(true, true));
  EXPECT_EQ(seen[12], std::make_pair(false, true));
}

TEST_F(InputManagerFrames, AReaderThatRunsBeforeTheControlSeesTheSameFrame) {
  // The reader's component was created before the control's, so it runs first within each frame.
  SetMobile(true);
  // Created after the fixture's probe, so in frame 4 the reader has already run when this press is
  // written. It sees the edge in frame 5, just as a reader running after the control would; the
  // one-frame delay makes the update order irrelevant.
  auto* control = world.CreateObject("Control")->AddComponent<FrameProbe>();
  std::map<int, bool> down;
  control->script = [](int frame) {
    if (frame == 4) InputManager::SetButtonDown("Fire1");
  };
  RunThrough(6, [&](int frame) { down[frame] = InputManager::GetButtonDown("Fire1"); });
  EXPECT_FALSE(down[4]);
  EXPECT_TRUE(down[5]);
  EXPECT_FALSE(down[6]);
}

TEST_F(InputManagerFrames, DownAndUpInOneFrameShowBothEdgesNextFrameAndNoHold) {
  SetMobile(true);
  // The starting values are the opposite of what is expected, so the test fails if the frame 21
  // branch never runs.
  bool down = false, up = false, held = true;
  RunThrough(21, [&](int frame) {
    // Press and release both carry frame 20, so both edges show in 21. The hold is already over by
    // then, and a tap shorter than a frame is still noticed through its edges.
    if (frame == 20) {
      InputManager::SetButtonDown("Dash");
      InputManager::SetButtonUp("Dash");
    }
    if (frame == 21) {
      down = InputManager::GetButtonDown("Dash");
      up = InputManager::GetButtonUp("Dash");
      held = InputManager::GetButton("Dash");
    }
  });
  EXPECT_TRUE(down);
  EXPECT_TRUE(up);
  EXPECT_FALSE(held);
}

// The press in frame 10 gives an edge in 11. The one in 15 finds the button still held, so it
// leaves the stored frame at 10 and frame 16 shows no edge.
TEST_F(InputManagerFrames, PressingAgainWhileHeldDoesNotRepeatTheDownEdge) {
  SetMobile(true);
  std::map<int, bool> down;
  RunThrough(16, [&](int frame) {
    if (frame == 10 || frame == 15) InputManager::SetButtonDown("Fire1");
    down[frame] = InputManager::GetButtonDown("Fire1");
  });
  EXPECT_TRUE(down[11]);
  EXPECT_FALSE(down[16]);
  EXPECT_EQ(InputManager::CurrentState()->simulateInputs.at("Fire1").lastPressedFrame, 10);
}

// A release is recorded without checking for an earlier press: written in frame 2, it reads as up
// in frame 3. The entry it creates keeps -5 as its pressed frame, the value of a button never
// pressed.
TEST_F(InputManagerFrames, ReleasingAButtonThatWasNeverPressedStillReportsARelease) {
  SetMobile(true);
  bool up = false;
  RunThrough(3, [&](int frame) {
    if (frame == 2) InputManager::SetButtonUp("Reload");
    if (frame == 3) up = InputManager::GetButtonUp("Reload");
  });
  EXPECT_TRUE(up);
  const auto& entry = InputManager::CurrentState()->simulateInputs.at("Reload");
  EXPECT_EQ(entry.lastPressedFrame, -5);
  EXPECT_EQ(entry.releasedFrame, 2);
}

// Raw reads have no dead zone, so even 1e-7 gives 1, and plain reads are not clamped, so -5 comes
// back as -5. Axis writes need no Step to become visible, unlike button edges.
TEST_F(InputManagerFrames, RawSimulatedAxesReadAsTheirSign) {
  SetMobile(true);
  const struct {
    float value;
    float raw;
  } cases[] = {{0.3f, 1.f}, {-0.01f, -1.f}, {0.f, 0.f}, {1e-7f, 1.f}, {-5.f, -1.f}};
  for (const auto& c : cases) {
    InputManager::SetAxis("Mouse X", c.value);
    EXPECT_EQ(InputManager::GetAxis("Mouse X", true), c.raw) << c.value;
    EXPECT_EQ(InputManager::GetAxis("Mouse X", false), c.value);
  }
}

TEST_F(InputManagerFrames, AxisShortcutsStoreOneMinusOneAndZeroUntilTheNextWrite) {
  SetMobile(true);
  InputManager::SetAxisPositive("Vertical");
  // The step shows that a written axis is not reset when a frame passes.
  world.Step(1.0 / 60);
  EXPECT_EQ(InputManager::GetAxis("Vertical", false), 1.f);
  InputManager::SetAxisNegative("Vertical");
  EXPECT_EQ(InputManager::GetAxis("Vertical", false), -1.f);
  InputManager::SetAxisZero("Vertical");
  EXPECT_EQ(InputManager::GetAxis("Vertical", false), 0.f);
  // The three shortcuts overwrite one entry, and writing zero keeps that entry instead of erasing
  // it.
  EXPECT_EQ(InputManager::CurrentState()->simulateAxis.size(), 1u);
}

TEST_F(InputManagerFrames, OnADesktopTheOverrideReadsSimulatedValuesAndIgnoresTheKeyboard) {
  SetMobile(false);
  auto& script = world.Service<engine::Input>().Scripted();
  // Space and D reach the game as Jump and Horizontal through the device's own bindings; no
  // InputSettingManager exists here.
  script.Press(KeyCode::Space);
  script.Press(KeyCode::D);
  world.Step(1.0 / 60);
  ASSERT_TRUE(InputManager::GetButton("Jump"));
  ASSERT_EQ(InputManager::GetAxis("Horizontal", true), 1.f);

  // The switch acts on the next read without a Step. Horizontal drops from 1 to 0 because no
  // simulated value has been written yet.
  InputManager::SetUseMobileInputOnNonMobile(true);
  EXPECT_FALSE(InputManager::GetButton("Jump"));
  EXPECT_EQ(InputManager::GetAxis("Horizontal", true), 0.f);
  InputManager::SetAxis("Horizontal", -0.5f);
  EXPECT_EQ(InputManager::GetAxis("Horizontal", false), -0.5f);

  // Back on the devices, the keys still held count again and the simulated -0.5 is ignored.
  InputManager::SetUseMobileInputOnNonMobile(false);
  EXPECT_TRUE(InputManager::GetButton("Jump"));
  EXPECT_EQ(InputManager::GetAxis("Horizontal", true), 1.f);
}

TEST_F(InputManagerFrames, WhileATextFieldIsEditedTypingNeitherMovesNorFiresButTheMouseStillAims) {
  SetMobile(false);
  engine::InputField* field = nullptr;
  {
    engine::World::ConstructionScope construction(world);
    engine::GameObject* o = world.CreateObject("ChatField");
    o->AddComponent<engine::RectTransform>();
    field = o->AddComponent<engine::InputField>();
  }
  auto& script = world.Service<engine::Input>().Scripted();
  script.Press(KeyCode::W);
  script.Press(KeyCode::Space);
  script.MoveMouseBy({12, 0});
  world.Step(1.0 / 60);
  // These asserts prove that the keys work before editing starts, so the zeros below can only come
  // from typing.
  ASSERT_EQ(InputManager::GetAxis("Vertical", true), 1.f);
  ASSERT_TRUE(InputManager::GetButton("Jump"));
  ASSERT_FALSE(InputManager::IsTyping());

  // The field is both selected and activated, and IsTyping is checked after the next Step.
  world.Service<engine::EventSystem>().SetSelectedGameObject(&field->gameObject());
  field->ActivateInputField();
  // Moved again so that the frame spent typing has a mouse movement of its own to report.
  script.MoveMouseBy({12, 0});
  world.Step(1.0 / 60);
  ASSERT_TRUE(InputManager::IsTyping());
  EXPECT_EQ(InputManager::GetAxis("Vertical", true), 0.f);
  EXPECT_FALSE(InputManager::GetButton("Jump"));
  EXPECT_FALSE(InputManager::GetButtonDown("Jump"));
  EXPECT_NE(InputManager::GetAxis("Mouse X", true), 0.f);

  // Done typing: the keys still held count again.
  field->DeactivateInputField();
  world.Step(1.0 / 60);
  EXPECT_FALSE(InputManager::IsTyping());
  EXPECT_EQ(InputManager::GetAxis("Vertical", true), 1.f);
  EXPECT_TRUE(InputManager::GetButton("Jump"));
}

// The reverse of the override test: with the flag off, simulated writes are accepted but a desktop
// read never returns them.
TEST_F(InputManagerFrames, OnADesktopSimulatedWritesDoNotReachReaders) {
  SetMobile(false);
  InputManager::SetButtonDown("Fire1");
  InputManager::SetAxis("Horizontal", 1.f);
  world.Step(1.0 / 60);
  EXPECT_FALSE(InputManager::GetButton("Fire1"));
  EXPECT_FALSE(InputManager::GetButtonDown("Fire1"));
  EXPECT_EQ(InputManager::GetAxis("Horizontal", false), 0.f);
}

TEST_F(InputManagerFrames, OnADesktopPlatformReadsFollowTheDevices) {
  SetMobile(false);
  auto& script = world.Service<engine::Input>().Scripted();
  script.Press(KeyCode::Mouse0);
  script.MoveMouseTo({320, 200});
  world.Step(1.0 / 60);
  EXPECT_TRUE(InputManager::GetButtonDown("Fire1"));
  EXPECT_EQ(InputManager::MousePosition(), engine::Vec3(320, 200, 0));
  EXPECT_NEAR(InputManager::GetAxis("Horizontal", false), 0.f, 1e-6);
  // Names the devices do not define read as 0 or false instead of failing.
  EXPECT_EQ(InputManager::GetAxis("Undefined Axis", false), 0.f);
  EXPECT_FALSE(InputManager::GetButton("Undefined Button"));
}

// Adds a manager whose list binds Fire1 to K twice, so that the grouping has a duplicate to drop.
struct InputSettingBindings : InputManagerFrames {
  game::InputSettingManager* manager = nullptr;
  engine::ScriptedInputDevice& script = world.Service<engine::Input>().Scripted();
  InputSettingBindings() {
    auto* o = world.CreateObject("Input Settings");
    // The scope stays open until the constructor ends, so the settings are filled in before it
    // closes.
    engine::World::ConstructionScope build(world);
    manager = o->AddComponent<game::InputSettingManager>();
    manager->settings = {
        {"Fire1", KeyCode::LeftControl}, {"Fire1", KeyCode::K}, {"Fire1", KeyCode::K}, {"Use", KeyCode::E}};
  }
};

// The authored list `settings` has four entries; the grouped map `Settings` has two names, Fire1
// with two keys and Use with one.
TEST_F(InputSettingBindings, BindingsAreGroupedByNameWithoutDuplicates) {
  ASSERT_EQ(game::InputSettingManager::Singleton(), manager);
  EXPECT_EQ(manager->Settings.size(), 2u);
  EXPECT_EQ(manager->Settings.at("Fire1"), (std::set<KeyCode>{KeyCode::LeftControl, KeyCode::K}));
  EXPECT_TRUE(InputManager::HasInputSetting("Fire1"));
  EXPECT_TRUE(InputManager::HasInputSetting("Use"));
  EXPECT_FALSE(InputManager::HasInputSetting("Jump"));
}

TEST_F(InputSettingBindings, ANameBoundToTwoKeysIsHeldWhileEitherIs) {
  SetMobile(false);
  const struct {
    std::vector<KeyCode> held;
    bool fire;
  } cases[] = {{{}, false},
               {{KeyCode::LeftControl}, true},
               {{KeyCode::K}, true},
               {{KeyCode::LeftControl, KeyCode::K}, true},
               {{KeyCode::Mouse0}, true},  // the platform's own binding still counts
               {{KeyCode::J}, false}};
  for (const auto& c : cases) {
    // Each case presses, steps, releases and steps again, so the next one starts with nothing
    // held. The second step also checks the up edge, which must appear just for cases that fired.
    for (KeyCode k : c.held) script.Press(k);
    world.Step(1.0 / 60);
    EXPECT_EQ(InputManager::GetButton("Fire1"), c.fire) << c.held.size();
    EXPECT_EQ(InputManager::GetButtonDown("Fire1"), c.fire);
    for (KeyCode k : c.held) script.Release(k);
    world.Step(1.0 / 60);
    EXPECT_EQ(InputManager::GetButtonUp("Fire1"), c.fire);
  }
}

// Use has no binding except the manager's E, which is enough for both the held state and the down
// edge.
TEST_F(InputSettingBindings, ABoundNameTheDevicesDoNotKnowStillReads) {
  SetMobile(false);
  script.Press(KeyCode::E);
  world.Step(1.0 / 60);
  EXPECT_TRUE(InputManager::GetButton("Use"));
  EXPECT_TRUE(InputManager::GetButtonDown("Use"));
}

TEST_F(InputSettingBindings, BindingsAreIgnoredOnATouchDevice) {
  SetMobile(true);
  script.Press(KeyCode::K);
  world.Step(1.0 / 60);
  EXPECT_FALSE(InputManager::GetButton("Fire1"));
}

TEST_F(InputSettingBindings, ASecondManagerDestroysItselfAndTheFirstKeepsServing) {
  auto* second = world.CreateObject("Input Settings 2");
  {
    engine::World::ConstructionScope build(world);
    auto* dup = second->AddComponent<game::InputSettingManager>();
    // Jump is bound only by the duplicate, so finding it later would mean its list had been merged
    // into the first manager's.
    dup->settings = {{"Jump", KeyCode::J}};
  }
  world.Step(1.0 / 60);
  EXPECT_EQ(game::InputSettingManager::Singleton(), manager);
  EXPECT_EQ(world.Find("Input Settings 2"), nullptr);
  EXPECT_FALSE(InputManager::HasInputSetting("Jump"));
}

TEST_F(InputSettingBindings, TheManagerSurvivesASceneLoad) {
  // The new scene's loader creates nothing, so a manager found afterwards can only be the one that
  // lived through the load.
  world.RegisterScene("Next", [](engine::World&, std::string&) { return true; });
  world.LoadScene("Next");
  world.Step(1.0 / 60);
  EXPECT_EQ(game::InputSettingManager::Singleton(), manager);
  EXPECT_TRUE(InputManager::HasInputSetting("Fire1"));
}

// Starts from the plain fixture, so the manager here is the only one. Key names in JSON become
// KeyCode values in list order, and an unknown name comes back in the returned errors.
TEST_F(InputManagerFrames, BindingsAreAuthoredWithKeyNames) {
  auto* o = world.CreateObject("Input Settings");
  engine::World::ConstructionScope build(world);
  auto* m = o->AddComponent<game::InputSettingManager>();
  auto errors = engine::ReadComponentFields(
      *m, nlohmann::json::parse(R"({"settings": [{"keyName": "Fire1", "keyCode": "LeftControl"},
                                                 {"keyName": "Fire1", "keyCode": "Mouse0"}]})"));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(m->settings.size(), 2u);
  EXPECT_EQ(m->settings[0].keyCode, KeyCode::LeftControl);
  EXPECT_EQ(m->settings[1].keyCode, KeyCode::Mouse0);
  EXPECT_FALSE(
      engine::ReadComponentFields(
          *m, nlohmann::json::parse(R"({"settings": [{"keyName": "Fire1", "keyCode": "NoSuchKey"}]})"))
          .empty());
}

// Uses no fixture, because a WorldScope would supply a world. Writes have nowhere to go and are
// dropped, and CurrentState is null, so dereferencing it needs a current world.
TEST(InputManagerOutsideARuntime, ReadsAreZeroAndWritesAreHarmless) {
  ASSERT_EQ(engine::World::Current(), nullptr);
  InputManager::SetButtonDown("Jump");
  InputManager::SetAxis("Horizontal", 1.f);
  InputManager::SetUseMobileInputOnNonMobile(true);
  EXPECT_FALSE(InputManager::GetButton("Jump"));
  EXPECT_EQ(InputManager::GetAxis("Horizontal", false), 0.f);
  EXPECT_FALSE(InputManager::useMobileInputOnNonMobile());
  EXPECT_FALSE(InputManager::HasInputSetting("Jump"));
  EXPECT_EQ(InputManager::CurrentState(), nullptr);
}

// Both the button states and the override flag belong to a world. The inner block closes the scope
// on `a` before `b` becomes current, and nothing written in the first may show in the second.
TEST(InputManagerRuntimes, EachRuntimeHasItsOwnSimulatedInput) {
  engine::World a, b;
  a.Service<engine::Platform>().mobile = true;
  b.Service<engine::Platform>().mobile = true;
  {
    engine::WorldScope scope(a);
    InputManager::SetButtonDown("Fire1");
    InputManager::SetUseMobileInputOnNonMobile(true);
  }
  engine::WorldScope scope(b);
  EXPECT_FALSE(InputManager::GetButton("Fire1"));
  EXPECT_FALSE(InputManager::useMobileInputOnNonMobile());
}

}  // namespace
