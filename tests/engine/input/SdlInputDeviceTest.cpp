/*
 * Checks how raw SDL-style callbacks become engine input events, first on the device alone and
 * then through a world's input service. Callbacks queue events, which Poll hands over; in a
 * running world that happens on the next step. The device maps scancodes to keys, turns SDL's
 * top-left coordinates into bottom-left ones and scales finger positions by the window size. Its
 * queue starts with an event for the initial size, which the tests that count events drain first.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInputDevice.h"

namespace {

using engine::InputEvent;
using engine::KeyCode;
using engine::SdlInputDevice;
using engine::Vec2;

// SDL's scancodes are the USB HID keyboard usage ids.
constexpr int SC_A = 4, SC_W = 26, SC_Z = 29, SC_1 = 30, SC_9 = 38, SC_0 = 39, SC_SPACE = 44, SC_F1 = 58,
              SC_F12 = 69, SC_LEFT = 80, SC_KP_1 = 89, SC_KP_9 = 97, SC_KP_0 = 98, SC_VOLUMEUP = 128,
              SC_LSHIFT = 225, SC_RSHIFT = 229;
// SDL numbers the left, middle and right buttons 1, 2 and 3, whereas the engine calls the right
// one Mouse1.
constexpr int SDL_RIGHT_BUTTON = 3;

// Returns what has been queued since the last poll, so a call whose result is dropped clears the
// queue.
std::vector<InputEvent> Drain(SdlInputDevice& d) {
  std::vector<InputEvent> out;
  d.Poll(0, out);
  return out;
}

TEST(SdlInputDevice, KeysAreReadByPositionAndRepeatsAreDropped) {
  SdlInputDevice device(800, 600);
  Drain(device);  // the initial size
  // Four calls give two events: the repeat is dropped and the volume key has no mapping. The shift
  // release passes although no press came before it.
  device.OnKey(SC_W, true, false);
  device.OnKey(SC_W, true, true);
  device.OnKey(SC_LSHIFT, false, false);
  device.OnKey(SC_VOLUMEUP, true, false);
  auto events = Drain(device);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, InputEvent::Type::KeyDown);
  EXPECT_EQ(events[0].key, KeyCode::W);
  EXPECT_EQ(events[1].type, InputEvent::Type::KeyUp);
  EXPECT_EQ(events[1].key, KeyCode::LeftShift);
}

TEST(SdlInputDevice, ScancodesMapToTheirKeys) {
  // In the HID table the digit 0 follows 9 (39 after 38, and 98 after 97 on the keypad), so code
  // minus base would be wrong for it.
  const struct {
    int code;
    KeyCode key;
  } cases[] = {{SC_A, KeyCode::A},
               {SC_Z, KeyCode::Z},
               {SC_0, KeyCode::Alpha0},
               {SC_1, KeyCode::Alpha1},
               {SC_9, KeyCode::Alpha9},
               {SC_SPACE, KeyCode::Space},
               {SC_F1, KeyCode::F1},
               {SC_F12, KeyCode::F12},
               {SC_KP_0, KeyCode::Keypad0},
               {SC_KP_1, KeyCode::Keypad1},
               {SC_KP_9, KeyCode::Keypad9},
               {SC_LEFT, KeyCode::LeftArrow},
               {SC_RSHIFT, KeyCode::RightShift},
               {SC_VOLUMEUP, KeyCode::None}};
  for (const auto& c : cases) EXPECT_EQ(SdlInputDevice::KeyFromScancode(c.code), c.key) << c.code;
}

TEST(SdlInputDevice, PointerAndFingersAreMeasuredFromTheBottomLeft) {
  SdlInputDevice device(800, 600);
  Drain(device);
  // With a height of 600, y = 50 from the top becomes 550 from the bottom. The finger at (0.25,
  // 0.75) lands at 0.25 * 800 = 200 and 600 - 0.75 * 600 = 150.
  device.OnMouseMotion(100, 50, 3, 4);
  device.OnMouseButton(SDL_RIGHT_BUTTON, true, 100, 50);
  device.OnFinger(SdlInputDevice::FingerAction::Down, 1, 2, 0.25f, 0.75f);

  auto events = Drain(device);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].position, Vec2(100, 550));
  EXPECT_EQ(events[0].delta, Vec2(3, -4));  // moving down the screen is negative
  EXPECT_EQ(events[2].type, InputEvent::Type::KeyDown);
  EXPECT_EQ(events[2].key, KeyCode::Mouse1);
  EXPECT_EQ(events[3].type, InputEvent::Type::TouchDown);
  EXPECT_EQ(events[3].position, Vec2(200, 150));
}

TEST(SdlInputDevice, TheSameFingerNumberOnTwoTouchDevicesIsTwoFingers) {
  engine::World world;
  auto& input = world.Service<engine::Input>();
  auto device = std::make_shared<SdlInputDevice>(100, 100);
  input.AddDevice(device);
  // Both calls use finger number 0 and differ in the touch device, so identity has to rest on the
  // pair.
  device->OnFinger(SdlInputDevice::FingerAction::Down, 1, 0, 0.1f, 0.1f);
  device->OnFinger(SdlInputDevice::FingerAction::Down, 2, 0, 0.9f, 0.9f);
  world.Step(1.0 / 60);
  EXPECT_EQ(input.touchCount(), 2);
}

TEST(SdlInputDevice, FeedsTheRuntimesInputAtTheNextFrame) {
  engine::World world;
  auto& input = world.Service<engine::Input>();
  auto device = std::make_shared<SdlInputDevice>(640, 480);
  input.AddDevice(device);
  device->OnKey(SC_SPACE, true, false);
  // The press is still waiting in the device; state changes when the world steps.
  EXPECT_FALSE(input.GetButton("Jump"));
  world.Step(1.0 / 60);
  EXPECT_TRUE(input.GetButtonDown("Jump"));
  // The size given to the constructor arrives without any resize call.
  EXPECT_EQ(input.screenSize(), Vec2(640, 480));

  device->OnFocusLost();
  world.Step(1.0 / 60);
  EXPECT_FALSE(input.GetButton("Jump"));
  EXPECT_TRUE(input.GetButtonUp("Jump"));

  // The resize comes before the motion, so the flip uses the new height: 768 - 0 = 768, where the
  // old one would give 480.
  device->SetWindowSize(1024, 768);
  device->OnMouseMotion(0, 0, 0, 0);
  world.Step(1.0 / 60);
  EXPECT_EQ(input.screenSize(), Vec2(1024, 768));
  EXPECT_EQ(input.mousePosition(), engine::Vec3(0, 768, 0));  // the top-left corner
}

}  // namespace
