// The scripted input device drives the UI headless by the same path as the window: touches and the
// mouse press buttons and drag sliders without anyone pushing pointer events by hand.
#include <gtest/gtest.h>

#include <vector>

#include "UITestWorld.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

using engine::Vec2;

namespace {

struct ScriptedUI : uitest::UIWorld {
  engine::ScriptedInputDevice& script = world.Service<engine::Input>().Scripted();
  engine::Button* button = Widget<engine::Button>("Button", {200, 200}, {100, 40});
  int clicks = 0;
  engine::Subscription clicked = button->onClick.Subscribe([this] { ++clicks; });
};

engine::Slider* MakeSlider(uitest::UIWorld& ui) {
  // 200 wide, centred at (400, 300): the slide area spans x 300..500.
  auto* slider = ui.Widget<engine::Slider>("Slider", {400, 300}, {200, 20});
  slider->minValue = 0;
  slider->maxValue = 10;
  return slider;
}

}  // namespace

TEST(ScriptedPointers, ATouchPressesAButtonInTheFrameItIsPolled) {
  ScriptedUI ui;
  ui.script.TouchBegin(77, {200, 200});
  ui.Frame();
  EXPECT_TRUE(ui.button->isPressed());
  // Scripted touch 77 is the first finger on the screen: pointer 0, as the window numbers fingers.
  ASSERT_NE(ui.events().Pointer(0), nullptr);
  EXPECT_EQ(ui.events().Pointer(0)->position, Vec2(200, 200));
  ui.script.TouchEnd(77, {200, 200});
  ui.Frame();
  EXPECT_EQ(ui.clicks, 1);
  EXPECT_EQ(ui.events().Pointer(0), nullptr);
}

TEST(ScriptedPointers, ATouchDragsASliderAndASecondFingerGetsTheNextIndex) {
  uitest::UIWorld ui;
  auto& script = ui.world.Service<engine::Input>().Scripted();
  auto* slider = MakeSlider(ui);
  script.TouchBegin(5, {700, 100});  // a finger elsewhere holds index 0
  script.TouchBegin(9, {350, 300});
  ui.Frame();
  EXPECT_NEAR(slider->value, 2.5f, 1e-4f);
  ASSERT_NE(ui.events().Pointer(1), nullptr);
  EXPECT_EQ(ui.events().Pointer(1)->position, Vec2(350, 300));
  script.TouchMove(9, {450, 310});
  ui.Frame();
  EXPECT_NEAR(slider->value, 7.5f, 1e-4f);
  script.TouchMove(9, {900, 300});
  script.TouchEnd(9, {900, 300});
  ui.Frame();
  EXPECT_FLOAT_EQ(slider->value, 10.f);
  // The index is free again for the next finger.
  script.TouchBegin(11, {300, 300});
  ui.Frame();
  EXPECT_NEAR(slider->value, 0.f, 1e-4f);
  EXPECT_NE(ui.events().Pointer(1), nullptr);
}

TEST(ScriptedPointers, TheMouseClicksWhereItWasMovedAndOnlyTheLeftButtonPresses) {
  ScriptedUI ui;
  ui.script.MoveMouseTo({200, 210});
  ui.script.Press(engine::KeyCode::Mouse1);
  ui.script.Release(engine::KeyCode::Mouse1);
  ui.Frame();
  EXPECT_EQ(ui.clicks, 0);
  EXPECT_NE(ui.events().Pointer(-2), nullptr);
  ui.script.Press(engine::KeyCode::Mouse0);
  ui.Frame();
  EXPECT_TRUE(ui.button->isPressed());
  ui.script.Release(engine::KeyCode::Mouse0);
  ui.Frame();
  EXPECT_EQ(ui.clicks, 1);
  // Moving away before releasing is no click.
  ui.script.Press(engine::KeyCode::Mouse0);
  ui.script.MoveMouseTo({600, 500});
  ui.script.Release(engine::KeyCode::Mouse0);
  ui.Frame();
  EXPECT_EQ(ui.clicks, 1);
}

TEST(ScriptedPointers, ACancelledTouchOrALostFocusClicksNothing) {
  ScriptedUI ui;
  ui.script.TouchBegin(1, {200, 200});
  ui.Frame();
  ui.script.Push(engine::InputEvent::Touch(engine::InputEvent::Type::TouchCancel, 1, {200, 200}));
  ui.Frame();
  EXPECT_FALSE(ui.button->isPressed());
  ui.script.TouchBegin(2, {200, 200});
  ui.script.Push(engine::InputEvent::FocusLost());
  ui.Frame();
  EXPECT_FALSE(ui.button->isPressed());
  // A finger that never touched moves and lifts nothing.
  ui.script.TouchEnd(3, {200, 200});
  ui.Frame();
  EXPECT_EQ(ui.clicks, 0);
}

TEST(ScriptedPointers, EventsHeldBackForALaterFrameArriveThen) {
  ScriptedUI ui;
  const int64_t now = ui.world.time().frameCount();
  ui.script.At(now + 2, engine::InputEvent::Touch(engine::InputEvent::Type::TouchDown, 4, {200, 200}));
  ui.script.At(now + 3, engine::InputEvent::Touch(engine::InputEvent::Type::TouchUp, 4, {200, 200}));
  ui.Frame();
  ui.Frame();
  EXPECT_FALSE(ui.button->isPressed());
  ui.Frame();
  EXPECT_TRUE(ui.button->isPressed());
  ui.Frame();
  EXPECT_EQ(ui.clicks, 1);
}
