/*
 * Drives the input service frame by frame with scripted events and checks what game code would
 * read from it. Events are queued on the scripted device and take effect when the world is
 * stepped, so each test follows the pattern of queue, Frame, then query. Edges such as key down,
 * typed text and pointer motion last for one frame, while held keys, touches and the pointer
 * position carry over. The fixture gives every test a fresh world. Names such as "Jump" and
 * "Horizontal" are already bound without any setup by the tests.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"

namespace {

using engine::KeyCode;
using engine::TouchPhase;
using engine::Vec2;

constexpr double INPUT_DT = 1.0 / 60.0;

// Member order matters: input is obtained from world and script from input, so each must be
// declared after the one it uses.
struct InputService : ::testing::Test {
  engine::World world;
  engine::Input& input = world.Service<engine::Input>();
  engine::ScriptedInputDevice& script = input.Scripted();
  void Frame() { world.Step(INPUT_DT); }
};

TEST_F(InputService, KeyDownAndUpAreSeenInTheFrameOfTheirEventOnly) {
  script.Press(KeyCode::Space);
  Frame();
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(input.GetKey(KeyCode::Space));
  EXPECT_FALSE(input.GetKeyUp(KeyCode::Space));
  Frame();
  EXPECT_FALSE(input.GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(input.GetKey(KeyCode::Space));
  script.Release(KeyCode::Space);
  Frame();
  EXPECT_TRUE(input.GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(input.GetKey(KeyCode::Space));
  Frame();
  EXPECT_FALSE(input.GetKeyUp(KeyCode::Space));
}

TEST_F(InputService, ATapBetweenTwoFramesShowsBothEdgesAndNoHold) {
  // Press and release arrive in the same frame. Both edges must be reported although the key is
  // already up again, otherwise quick taps would be lost at low frame rates.
  script.Tap(KeyCode::R);
  Frame();
  EXPECT_TRUE(input.GetKeyDown(KeyCode::R));
  EXPECT_TRUE(input.GetKeyUp(KeyCode::R));
  EXPECT_FALSE(input.GetKey(KeyCode::R));
  EXPECT_TRUE(input.GetButtonDown("Reload"));
}

TEST_F(InputService, ARepeatedDownWhileHeldIsNotANewPress) {
  script.Press(KeyCode::W);
  Frame();
  // No release came in between, so this second down must leave the held state alone and raise no
  // edge.
  script.Press(KeyCode::W);
  Frame();
  EXPECT_FALSE(input.GetKeyDown(KeyCode::W));
  EXPECT_TRUE(input.GetKey(KeyCode::W));
}

TEST_F(InputService, DesktopButtonsAreBoundToTheirKeys) {
  const struct {
    const char* name;
    KeyCode key;
  } cases[] = {{"Fire1", KeyCode::Mouse0},
               {"Jump", KeyCode::Space},
               {"Dash", KeyCode::LeftShift},
               {"Reload", KeyCode::R}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also checks that the key released by the previous case did not leave this button held.
    EXPECT_FALSE(input.GetButton(c.name));
    script.Press(c.key);
    Frame();
    EXPECT_TRUE(input.GetButton(c.name));
    EXPECT_TRUE(input.GetButtonDown(c.name));
    script.Release(c.key);
    Frame();
    EXPECT_FALSE(input.GetButton(c.name));
    EXPECT_TRUE(input.GetButtonUp(c.name));
  }
}

TEST_F(InputService, UndefinedNamesReadAsZeroAndFalse) {
  // A real key is held so that the zero and false answers below are not merely the result of an
  // idle device.
  script.Press(KeyCode::Space);
  Frame();
  EXPECT_FALSE(input.HasAxis("Throttle"));
  EXPECT_EQ(input.GetAxis("Throttle"), 0.f);
  EXPECT_EQ(input.GetAxisRaw("Throttle"), 0.f);
  EXPECT_FALSE(input.GetButton("Fire9"));
  EXPECT_FALSE(input.GetButtonDown("Fire9"));
  EXPECT_FALSE(input.GetButtonUp("Fire9"));
  EXPECT_FALSE(input.GetKey(KeyCode::None));
}

TEST_F(InputService, KeyAxesSmoothTowardsTheRawValueAndFallBackWithGravity) {
  script.Press(KeyCode::D);
  Frame();
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.f);
  // One frame moves the axis by 3 / 60 = 0.05, while the raw value jumps straight to 1.
  EXPECT_NEAR(input.GetAxis("Horizontal"), 3.0 * INPUT_DT, 1e-5);  // sensitivity 3 per second
  // Thirty more steps of 0.05 would reach 1.55, so the exact 1 that follows also shows the clamp.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1.f);

  // Reversing snaps through zero first.
  script.Release(KeyCode::D);
  script.Press(KeyCode::LeftArrow);
  Frame();
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), -1.f);
  // Without the snap, one step back from 1 would leave the axis at 0.95 instead of -0.05.
  EXPECT_NEAR(input.GetAxis("Horizontal"), -3.0 * INPUT_DT, 1e-5);

  script.Release(KeyCode::LeftArrow);
  Frame();
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.f);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.f);  // below the dead zone after gravity
}

TEST_F(InputService, VerticalReadsWSAndArrowsAndOpposingKeysCancel) {
  const struct {
    std::vector<KeyCode> held;
    float raw;
  } cases[] = {
      {{KeyCode::W}, 1},          {{KeyCode::UpArrow}, 1},       {{KeyCode::S}, -1},
      {{KeyCode::DownArrow}, -1}, {{KeyCode::W, KeyCode::S}, 0}, {{KeyCode::W, KeyCode::UpArrow}, 1}};
  // Each case releases its keys and runs a frame, so the next one starts with nothing held. W and
  // S together give 0, while W and Up together stay at 1 and do not add up to 2.
  for (const auto& c : cases) {
    for (KeyCode k : c.held) script.Press(k);
    Frame();
    EXPECT_EQ(input.GetAxisRaw("Vertical"), c.raw);
    for (KeyCode k : c.held) script.Release(k);
    Frame();
  }
}

TEST_F(InputService, PointerAxesReadThisFramesMotionOnly) {
  // Puts the pointer at a known place in a frame of its own, so that this jump is not counted in
  // the motion measured next.
  script.MoveMouseTo({100, 50});
  Frame();
  script.MoveMouseBy({10, -4});
  script.Scroll(2);
  Frame();
  // Motion and scroll are scaled by 0.1: 10 becomes 1.0, -4 becomes -0.4 and a scroll of 2 becomes
  // 0.2. The raw axis is scaled too, but mouseScrollDelta keeps the 2.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -0.4f);
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.2f);
  EXPECT_EQ(input.mousePosition(), engine::Vec3(110, 46, 0));
  EXPECT_EQ(input.mouseScrollDelta(), Vec2(0, 2));
  Frame();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.f);
  EXPECT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.f);
  EXPECT_EQ(input.mousePosition(), engine::Vec3(110, 46, 0));  // the pointer stays where it went
}

TEST_F(InputService, TouchesGoThroughTheirPhases) {
  script.TouchBegin(77, {10, 10});
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
  // The device's own id, 77, is not passed on; the first finger gets number 0.
  EXPECT_EQ(input.touches()[0].fingerId, 0);
  Frame();
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Stationary);
  script.TouchMove(77, {15, 8});
  Frame();
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
  // The delta runs from the previous position: (15, 8) minus (10, 10) is (5, -2).
  EXPECT_EQ(input.touches()[0].deltaPosition, Vec2(5, -2));
  EXPECT_EQ(input.touches()[0].position, Vec2(15, 8));
  script.TouchEnd(77, {15, 8});
  Frame();
  // An ended touch stays listed for one frame so that its Ended phase can be seen, and is gone in
  // the next.
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputService, AFingerLiftedInTheFrameItTouchedEndsInTheNextFrame) {
  // Both events are queued for one frame, but a touch shows one phase per frame, so the end has to
  // be held back until Began was seen.
  script.TouchBegin(5, {1, 1});
  script.TouchEnd(5, {1, 1});
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputService, FingerIdsReuseTheLowestFreeNumber) {
  script.TouchBegin(100, {0, 0});
  script.TouchBegin(200, {0, 0});
  Frame();
  script.TouchEnd(100, {0, 0});
  // The first frame reports finger 100 as Ended and the second drops it, which frees number 0
  // before finger 300 arrives.
  Frame();
  Frame();
  script.TouchBegin(300, {0, 0});
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.touches()[0].fingerId, 1);  // the finger of device id 200
  EXPECT_EQ(input.touches()[1].fingerId, 0);  // the new finger takes the freed number
}

TEST_F(InputService, LosingFocusLetsGoOfHeldKeysAndFingers) {
  script.Press(KeyCode::LeftShift);
  script.TouchBegin(1, {0, 0});
  Frame();
  // A second frame gets the key and the touch past their first-frame edges, so focus is lost
  // during a plain hold.
  Frame();
  script.Push(engine::InputEvent::FocusLost());
  Frame();
  EXPECT_FALSE(input.GetButton("Dash"));
  EXPECT_TRUE(input.GetButtonUp("Dash"));
  ASSERT_EQ(input.touchCount(), 1);
  // Canceled rather than Ended, so that game code can tell a lost touch from a lifted finger.
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Canceled);
}

TEST_F(InputService, ScheduledEventsArriveInTheirFrame) {
  script.At(3, engine::InputEvent::KeyDown(KeyCode::Space));
  script.At(5, engine::InputEvent::KeyUp(KeyCode::Space));
  std::vector<int64_t> downFrames, upFrames;
  for (int i = 0; i < 8; ++i) {
    // Read before stepping, because the step raises the counter; an event scheduled for frame 3 is
    // seen by the fourth call of Frame.
    const int64_t frame = world.time().frameCount();
    Frame();
    if (input.GetKeyDown(KeyCode::Space)) downFrames.push_back(frame);
    if (input.GetKeyUp(KeyCode::Space)) upFrames.push_back(frame);
  }
  EXPECT_EQ(downFrames, std::vector<int64_t>{3});
  EXPECT_EQ(upFrames, std::vector<int64_t>{5});
  EXPECT_EQ(script.pendingCount(), 0u);
}

TEST_F(InputService, TypedTextLastsOneFrame) {
  script.Type("gg");
  script.Type(" wp");
  Frame();
  EXPECT_EQ(input.inputString(), "gg wp");
  Frame();
  EXPECT_EQ(input.inputString(), "");
}

TEST_F(InputService, RedefiningAnAxisReplacesIt) {
  // The first key list is the positive side and the second the negative one. If D still counted as
  // before, it would cancel J and the raw value would be 0, not -1.
  input.DefineAxis({"Horizontal", engine::AxisDefinition::Source::Keys, {KeyCode::L}, {KeyCode::J}});
  script.Press(KeyCode::D);
  script.Press(KeyCode::J);
  Frame();
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), -1.f);
}

TEST_F(InputService, ARemovedDeviceDeliversNothingMore) {
  auto device = std::make_shared<engine::ScriptedInputDevice>();
  input.AddDevice(device);
  device->Press(KeyCode::Q);
  Frame();
  EXPECT_TRUE(input.GetKey(KeyCode::Q));
  input.RemoveDevice(device.get());
  // Queued after the removal, so it never reaches the service. Q stays held, which also shows that
  // removing a device does not release its keys.
  device->Release(KeyCode::Q);
  Frame();
  EXPECT_TRUE(input.GetKey(KeyCode::Q));
}

TEST(KeyCodeNames, RoundTripThroughContentNames) {
  for (KeyCode k : {KeyCode::Space, KeyCode::LeftShift, KeyCode::Mouse0, KeyCode::A, KeyCode::F12}) {
    EXPECT_EQ(engine::KeyCodeFromName(engine::KeyCodeName(k)), k);
  }
  EXPECT_EQ(engine::KeyCodeName(KeyCode::Mouse0), "Mouse0");
  EXPECT_EQ(engine::KeyCodeFromName("NoSuchKey"), KeyCode::None);
  EXPECT_EQ(engine::MouseButtonKey(2), KeyCode::Mouse2);
  // A button number without a key of its own maps to None.
  EXPECT_EQ(engine::MouseButtonKey(7), KeyCode::None);
}

}  // namespace
