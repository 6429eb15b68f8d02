#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInputDevice.h"

namespace {

using engine::InputEvent;
using engine::KeyCode;
using engine::Vec2;

SDL_Event Key(Uint32 type, SDL_Scancode code, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

std::vector<InputEvent> Drain(engine::SdlInputDevice& d) {
  std::vector<InputEvent> out;
  d.Poll(0, out);
  return out;
}

TEST(SdlInputDevice, KeysAreReadByPositionAndRepeatsAreDropped) {
  engine::SdlInputDevice device(800, 600);
  Drain(device);  // the initial size
  device.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
  device.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_W, true));
  device.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
  auto events = Drain(device);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, InputEvent::Type::KeyDown);
  EXPECT_EQ(events[0].key, KeyCode::W);
  EXPECT_EQ(events[1].type, InputEvent::Type::KeyUp);
  EXPECT_EQ(events[1].key, KeyCode::LeftShift);
}

TEST(SdlInputDevice, ScancodesMapToTheirKeys) {
  const struct {
    SDL_Scancode code;
    KeyCode key;
  } cases[] = {{SDL_SCANCODE_A, KeyCode::A},
               {SDL_SCANCODE_Z, KeyCode::Z},
               {SDL_SCANCODE_0, KeyCode::Alpha0},
               {SDL_SCANCODE_1, KeyCode::Alpha1},
               {SDL_SCANCODE_9, KeyCode::Alpha9},
               {SDL_SCANCODE_SPACE, KeyCode::Space},
               {SDL_SCANCODE_F1, KeyCode::F1},
               {SDL_SCANCODE_F12, KeyCode::F12},
               {SDL_SCANCODE_KP_0, KeyCode::Keypad0},
               {SDL_SCANCODE_KP_9, KeyCode::Keypad9},
               {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},
               {SDL_SCANCODE_RSHIFT, KeyCode::RightShift},
               {SDL_SCANCODE_VOLUMEUP, KeyCode::None}};
  for (const auto& c : cases) EXPECT_EQ(engine::SdlInputDevice::KeyFromScancode(c.code), c.key) << c.code;
}

TEST(SdlInputDevice, PointerAndFingersAreMeasuredFromTheBottomLeft) {
  engine::SdlInputDevice device(800, 600);
  Drain(device);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 100;
  motion.motion.y = 50;
  motion.motion.xrel = 3;
  motion.motion.yrel = 4;
  device.HandleEvent(motion);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_RIGHT;
  click.button.x = 100;
  click.button.y = 50;
  device.HandleEvent(click);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.75f;
  device.HandleEvent(finger);

  auto events = Drain(device);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].position, Vec2(100, 550));
  EXPECT_EQ(events[0].delta, Vec2(3, -4));  // moving down the screen is negative
  EXPECT_EQ(events[2].type, InputEvent::Type::KeyDown);
  EXPECT_EQ(events[2].key, KeyCode::Mouse1);
  EXPECT_EQ(events[3].type, InputEvent::Type::TouchDown);
  EXPECT_EQ(events[3].position, Vec2(200, 150));
}

TEST(SdlInputDevice, FeedsTheRuntimesInputAtTheNextFrame) {
  engine::World world;
  auto& input = world.Service<engine::Input>();
  auto device = std::make_shared<engine::SdlInputDevice>(640, 480);
  input.AddDevice(device);
  device->HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
  EXPECT_FALSE(input.GetButton("Jump"));
  world.Step(1.0 / 60);
  EXPECT_TRUE(input.GetButtonDown("Jump"));
  EXPECT_EQ(input.screenSize(), Vec2(640, 480));

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_TRUE(device->HandleEvent(focus));
  world.Step(1.0 / 60);
  EXPECT_FALSE(input.GetButton("Jump"));
  EXPECT_TRUE(input.GetButtonUp("Jump"));
}

TEST(SdlInputDevice, IgnoresEventsThatAreNotInput) {
  engine::SdlInputDevice device(10, 10);
  Drain(device);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(device.HandleEvent(quit));
  EXPECT_TRUE(Drain(device).empty());
}

}  // namespace
