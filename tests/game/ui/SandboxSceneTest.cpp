// The sandbox scene as content authors it: its widgets, built from JSON with their references, work
// through the event system headless exactly as in a window.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Animator.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/GameRuntime.h"

using engine::PointerInput;
using engine::Vec2;

namespace {

// Loads the Sandbox scene into a headless client and drives its widgets with pointer and key
// events pushed to the event system. SetUp fixes the window at 1280 x 720 before the scene loads,
// because the tests click at fixed pixel positions, then runs one frame. Events only take effect
// in a world step, so each input is followed by one before its result is read.
struct Sandbox : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};

  void SetUp() override {
    game::ClientOptions options;
    options.headless = true;
    options.inMemoryPreferences = true;
    ASSERT_TRUE(game::SetUpClient(world, options));
    world.Service<engine::Window>().SetSize(1280, 720);
    ASSERT_TRUE(world.LoadScene("Sandbox"));
    world.Step(1.0 / 60);
  }
  engine::EventSystem& events() { return world.Service<engine::EventSystem>(); }
  template <typename T>
  T* Get(const char* path) {
    // A wrong path and an object without the component both give null, so a failed check does not
    // tell which it was.
    engine::GameObject* o = world.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  // Screen positions are given from the top of the 1280 x 720 window, as in the screenshot.
  static Vec2 Screen(float x, float yFromTop) { return {x, 720 - yFromTop}; }
  void Click(Vec2 p) {
    events().Push(PointerInput::Down(-1, p));
    events().Push(PointerInput::Up(-1, p));
    world.Step(1.0 / 60);
  }
};

}  // namespace

TEST_F(Sandbox, WidgetsAuthoredInContentAnswerThePointer) {
  auto* toggle = Get<engine::Toggle>("Canvas/Panel/Toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isOn);
  Click(Screen(50, 148));
  EXPECT_FALSE(toggle->isOn);
  EXPECT_FALSE(toggle->graphic->enabled());

  auto* slider = Get<engine::Slider>("Canvas/Panel/Slider");
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->value, 0.6f);
  // The track starts at x 34 and is 292 wide, so a quarter along it is x 107 and the value goes
  // from 0.6 to 0.25.
  Click(Screen(34 + 292 * 0.25f, 186));
  EXPECT_NEAR(slider->value, 0.25f, 1e-3f);

  auto* field = Get<engine::InputField>("Canvas/Panel/InputField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(Get<engine::Text>("Canvas/Panel/InputField/Text")->text, "42");
  Click(Screen(200, 226));
  // The field takes only the digit: "42" with "x7" typed behind it becomes "427".
  events().TypeText("x7");
  events().PressKey(engine::Key::Return);
  world.Step(1.0 / 60);
  EXPECT_EQ(field->text, "427");

  auto* dropdown = Get<engine::Dropdown>("Canvas/Panel/Dropdown");
  ASSERT_NE(dropdown, nullptr);
  Click(Screen(150, 272));
  ASSERT_TRUE(dropdown->isExpanded());
  // The list opens under the drop-down, 32 px per entry: the third lies 80 px below its bottom.
  Click(Screen(150, 290 + 80));
  EXPECT_EQ(dropdown->value, 2);
  EXPECT_EQ(Get<engine::Text>("Canvas/Panel/Dropdown/Label")->text, "Battle Royale");

  auto* list = Get<engine::ScrollRect>("Canvas/Panel/List");
  ASSERT_NE(list, nullptr);
  EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 1.f);
  // A position of 1 is the top of the list, so scrolling down by 3 must lower it.
  events().Push(PointerInput::Scroll(-1, Screen(180, 500), {0, -3}));
  world.Step(1.0 / 60);
  EXPECT_LT(list->verticalNormalizedPosition(), 1.f);
}

TEST_F(Sandbox, TheRunnerRuns) {
  auto* animator = Get<engine::Animator>("Runner");
  ASSERT_NE(animator, nullptr);
  // Half a second of frames lets the animator settle in its state before it is read.
  world.Advance(0.5);
  EXPECT_EQ(animator->GetCurrentStateName(0), "Run");
  EXPECT_FLOAT_EQ(animator->GetFloat("MoveSpeed"), 3.f);
}
