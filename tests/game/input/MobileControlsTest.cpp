// The on-screen controls driven by scripted fingers and the mouse through the event system, as the
// window run drives them: the stick's range and modes, its buttons and its one-finger rule, buttons,
// toggles, the swipe and pinch areas with their exactly-one-hit rule, and the neutral values written
// when a control goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UITestWorld.h"
#include "game/input/InputManager.h"
#include "game/input/MobileInputButton.h"
#include "game/input/MobileInputToggle.h"
#include "game/input/MobileInputToggleAxis.h"
#include "game/input/MobileMovementJoystick.h"
#include "game/input/MobilePinchArea.h"
#include "game/input/MobileSwipeArea.h"

namespace {

using engine::Vec2;
using game::InputManager;
using game::MobileMovementJoystick;

// Runs a script in every frame's Update (after the event system has handled the frame's pointers).
class UpdateProbe : public engine::Component {
 public:
  // May stay empty; a frame then passes without a call.
  std::function<void()> script;
  void Update() override {
    if (script) script();
  }
};

// Tests queue pointer actions on `script` and call Frame() to have them handled. Press, move and
// lift normally get a frame each, so that the control's reaction to one can be checked before the
// next.
struct MobileControls : ::testing::Test, uitest::UIWorld {
  engine::ScriptedInputDevice& script = world.Service<engine::Input>().Scripted();

  // On a mobile platform InputManager returns the simulated values, which is where the controls
  // write. Tests that turn this off must set the override to read them back.
  MobileControls() { world.Service<engine::Platform>().mobile = true; }

  // A stick of 300 x 300 pixels centred at `centre`, with a ring and a knob.
  MobileMovementJoystick* Stick(Vec2 centre = {150, 150}) {
    // The 300-pixel side matters to the expected numbers: the stick's range is half of it, 150
    // pixels, so a drag of 75 reads as 0.5.
    engine::GameObject* o = Element("Stick", centre, {300, 300});
    o->AddComponent<engine::Image>()->color = {1, 1, 1, 0.1f};
    auto* ring = ImageAt("Ring", {0, 0}, {300, 300}, o);
    auto* knob = ImageAt("Knob", {0, 0}, {100, 100}, o);
    auto* stick = o->AddComponent<MobileMovementJoystick>();
    stick->controllerBackground = &ring->rectTransform();
    stick->controllerHandler = &knob->rectTransform();
    // Tests set modes and flags on the returned stick before the first Frame().
    return stick;
  }
  // The knob is placed at {0, 0} inside the stick, but this returns its position on the canvas,
  // 150, 150 for the default stick at rest, which compares directly with finger positions.
  static Vec2 KnobAt(const MobileMovementJoystick* stick) {
    const engine::Vec3 p = stick->controllerHandler->transform().position();
    return {p.x, p.y};
  }
  // Not the raw value, which would reduce a partial push to its sign.
  static float Axis(const char* name) { return InputManager::GetAxis(name, false); }
  // Tells an axis that was never written from one written as 0; Axis() gives 0 for both.
  static bool Written(const char* name) { return InputManager::CurrentState()->simulateAxis.count(name) > 0; }
};

struct StickCase {
  const char* name;
  Vec2 drag;  // from the press point
  // Expected axis values: the drag divided by the range of 150, with the length of the pair
  // limited to 1.
  float horizontal, vertical;
  // Expected knob shift in pixels: the drag itself, or the same direction cut to a length of 150.
  Vec2 knobOffset;
};

class StickDrags : public MobileControls, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickDrags, TheOffsetOverTheRangeIsWrittenAndTheKnobStaysInItsCircle) {
  const StickCase c = GetParam();
  MobileMovementJoystick* stick = Stick();
  // Runs one frame before the finger lands, so that the stick is set up at rest.
  Frame();
  const Vec2 press{150, 150};
  script.TouchBegin(1, press);
  Frame();
  EXPECT_TRUE(stick->IsDragging());
  // Moves relative to the press point. That point is the stick's centre, so the drag equals the
  // offset from rest.
  script.TouchMove(1, press + c.drag);
  Frame();
  EXPECT_NEAR(Axis("Horizontal"), c.horizontal, 1e-3) << c.name;
  EXPECT_NEAR(Axis("Vertical"), c.vertical, 1e-3) << c.name;
  EXPECT_NEAR(KnobAt(stick).x, press.x + c.knobOffset.x, 1e-2) << c.name;
  EXPECT_NEAR(KnobAt(stick).y, press.y + c.knobOffset.y, 1e-2) << c.name;

  script.TouchEnd(1, press + c.drag);
  Frame();
  EXPECT_FALSE(stick->IsDragging());
  // Lifting the finger must bring both axes back to 0 in the same frame; a value left behind would
  // keep the character moving.
  EXPECT_EQ(Axis("Horizontal"), 0.f);
  EXPECT_EQ(Axis("Vertical"), 0.f);
  EXPECT_NEAR(KnobAt(stick).x, 150, 1e-3) << "back at rest";
  EXPECT_TRUE(MobileMovementJoystick::JoystickTouches(world).empty());
}

// One component of a 75-pixel diagonal, about 53.03. The drag is half the range, so each axis
// reads 0.5 x 0.7071 = 0.35355.
const float D45 = 75 / std::sqrt(2.f);
// The far cases test the limit. {400, -400} is about 566 pixels long and is cut to 150, leaving
// 106.066 on each component, and 106.066 / 150 = 0.70711. {30, -60} is within range and is only
// divided: 0.2 and -0.4.
INSTANTIATE_TEST_SUITE_P(
    Range150, StickDrags,
    ::testing::Values(StickCase{"far right", {300, 0}, 1, 0, {150, 0}},
                      StickCase{"up-left at 45 degrees", {-D45, D45}, -0.35355f, 0.35355f, {-D45, D45}},
                      StickCase{"far down-right", {400, -400}, 0.70711f, -0.70711f, {106.066f, -106.066f}},
                      StickCase{"inside the range", {30, -60}, 0.2f, -0.4f, {30, -60}}));

TEST_F(MobileControls, AStickWithoutItsYAxisMovesAndWritesHorizontallyOnly) {
  MobileMovementJoystick* stick = Stick();
  // With this off the control leaves the vertical axis to other writers: it does not even write 0
  // there.
  stick->useAxisY = false;
  Frame();
  script.TouchBegin(1, {150, 150});
  Frame();
  // The finger moves by 60 and 80, but only the 60 counts: 60 / 150 = 0.4, and the knob stays at
  // height 150.
  script.TouchMove(1, {210, 230});
  Frame();
  EXPECT_NEAR(Axis("Horizontal"), 0.4f, 1e-4);
  EXPECT_NEAR(KnobAt(stick).y, 150, 1e-3);
  EXPECT_NEAR(KnobAt(stick).x, 210, 1e-3);
  EXPECT_FALSE(Written("Vertical"));
}

TEST_F(MobileControls, ASecondFingerOnAHeldStickIsIgnoredAndItsLiftingToo) {
  MobileMovementJoystick* stick = Stick();
  Frame();
  script.TouchBegin(1, {150, 150});
  Frame();
  script.TouchMove(1, {225, 150});
  Frame();
  // The first finger holds the stick at 75 / 150 = 0.5. Neither the movement nor the lifting of
  // the second may change that value or end the drag.
  script.TouchBegin(2, {100, 100});
  Frame();
  script.TouchMove(2, {50, 50});
  Frame();
  EXPECT_NEAR(Axis("Horizontal"), 0.5f, 1e-4) << "the second finger moves nothing";
  EXPECT_NEAR(Axis("Vertical"), 0, 1e-4);
  script.TouchEnd(2, {50, 50});
  Frame();
  EXPECT_TRUE(stick->IsDragging()) << "the first finger still holds it";
  EXPECT_NEAR(Axis("Horizontal"), 0.5f, 1e-4);
  // The set holds the id the touch was given, 0 here, not the script's finger number 1.
  EXPECT_EQ(MobileMovementJoystick::JoystickTouches(world), std::set<int>{0});
}

TEST_F(MobileControls, AStickHoldsItsButtonsWhileTouched) {
  MobileMovementJoystick* stick = Stick();
  stick->useButtons = true;
  // Both names follow one touch, yet the pointer callbacks fire once per touch, not once per
  // button.
  stick->buttonKeyNames = {"Fire1", "Aim"};
  int downs = 0, ups = 0;
  auto d = stick->onPointerDown.Subscribe([&] { ++downs; });
  auto u = stick->onPointerUp.Subscribe([&] { ++ups; });
  Frame();
  script.TouchBegin(1, {150, 150});
  Frame();
  EXPECT_TRUE(InputManager::GetButton("Fire1"));
  EXPECT_TRUE(InputManager::GetButton("Aim"));
  // The finger never moved, so the buttons depend on touching alone, not on a drag.
  script.TouchEnd(1, {150, 150});
  Frame();
  EXPECT_FALSE(InputManager::GetButton("Fire1"));
  EXPECT_FALSE(InputManager::GetButton("Aim"));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

TEST_F(MobileControls, InSwipeModeAMovementWritesOnlyInItsOwnFrame) {
  MobileMovementJoystick* stick = Stick();
  stick->mode = game::EMode::SwipeArea;
  stick->axisXName = "Mouse X";
  stick->axisYName = "Mouse Y";
  auto* probe = world.CreateObject("Probe")->AddComponent<UpdateProbe>();
  Frame();
  script.TouchBegin(1, {150, 150});
  Frame();
  // Starts at a value that no result here equals, so it shows whether the probe ran.
  float during = -1;
  // The value exists only while the frame runs, so it has to be caught in Update; after Frame() it
  // is already back to 0.
  probe->script = [&] { during = Axis("Mouse X"); };
  script.TouchMove(1, {156, 150});
  // In this mode the axis gets movement x frame time x 100: 6 / 60 x 100 = 10.
  Frame();  // 6 pixels at 60 frames a second
  EXPECT_NEAR(during, 10, 1e-3);
  EXPECT_EQ(Axis("Mouse X"), 0.f) << "gone once the frame ends";
  // The finger is still down but did not move, so the probe now sees 0.
  Frame();
  EXPECT_EQ(during, 0.f);
}

TEST_F(MobileControls, AStickDisabledMidDragLetsEverythingGoAndTakesTheNextFinger) {
  MobileMovementJoystick* stick = Stick();
  stick->useButtons = true;
  stick->buttonKeyNames = {"Fire1"};
  Frame();
  script.TouchBegin(1, {150, 150});
  Frame();
  script.TouchMove(1, {250, 150});
  Frame();
  ASSERT_GT(Axis("Horizontal"), 0.5f);
  // Disabling releases axis, button and touch immediately, which is why the checks follow without
  // a Frame().
  stick->SetEnabled(false);
  EXPECT_EQ(Axis("Horizontal"), 0.f);
  EXPECT_FALSE(InputManager::GetButton("Fire1"));
  EXPECT_TRUE(MobileMovementJoystick::JoystickTouches(world).empty());
  // The old finger lifts while the stick is disabled, so the stick cannot count on seeing that
  // lift. If the drag were still remembered, finger 3 would be ignored as a second finger.
  script.TouchEnd(1, {250, 150});
  Frame();
  stick->SetEnabled(true);
  script.TouchBegin(3, {150, 150});
  Frame();
  script.TouchMove(3, {150, 225});
  Frame();
  EXPECT_NEAR(Axis("Vertical"), 0.5f, 1e-4) << "not stuck in the old drag";
}

TEST_F(MobileControls, AHiddenIdleStickShowsWhileDraggedAndAFixedKnobStartsAtRest) {
  MobileMovementJoystick* stick = Stick();
  stick->hideWhileIdle = true;
  // With a fixed position the knob does not jump to the finger, and offsets are measured from its
  // resting place.
  stick->fixControllerPosition = true;
  Frame();
  // Stick() adds no CanvasGroup of its own; it is expected to be there after the first frame.
  auto* group = stick->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->alpha, 0.f);
  script.TouchBegin(1, {100, 200});
  Frame();
  EXPECT_EQ(group->alpha, 1.f);
  EXPECT_NEAR(KnobAt(stick).x, 150, 1e-3) << "starts from its resting place";
  // The finger moves right from 100 to 130 but is still 20 pixels left of the rest position at
  // 150, so the axis is negative: -20 / 150.
  script.TouchMove(1, {130, 200});
  Frame();
  EXPECT_NEAR(Axis("Horizontal"), -20.f / 150, 1e-4)
      << "offset from the knob's resting place, not the finger's";
  script.TouchEnd(1, {130, 200});
  Frame();
  EXPECT_EQ(group->alpha, 0.f);
}

TEST_F(MobileControls, TheRingJumpsWithTheKnobAndADraggedStickIsDrawnOnTop) {
  MobileMovementJoystick* stick = Stick({200, 200});
  stick->setAsLastSiblingOnDrag = true;
  stick->backgroundAlphaWhileIdling = 0.5f;
  stick->backgroundAlphaWhileMoving = 0.9f;
  // Without a later sibling the stick would already be last, and moving it to the top would change
  // nothing that could be checked.
  ImageAt("Later", {700, 500}, {50, 50});  // drawn after the stick
  // Read before the drag, because the stick must return to exactly this place once it is released.
  const int index = stick->transform().GetSiblingIndex();
  Frame();
  auto* ringGroup = stick->controllerBackground->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(ringGroup, nullptr);
  EXPECT_FLOAT_EQ(ringGroup->alpha, 0.5f);
  script.TouchBegin(1, {260, 170});
  Frame();
  EXPECT_EQ(KnobAt(stick), Vec2(260, 170)) << "the knob jumps to the finger";
  const engine::Vec3 ring = stick->controllerBackground->transform().position();
  EXPECT_NEAR(ring.x, 260, 1e-3) << "and the ring with it";
  EXPECT_NEAR(ring.y, 170, 1e-3);
  EXPECT_FLOAT_EQ(ringGroup->alpha, 0.9f);
  // Last among the canvas children means drawn over the others.
  EXPECT_EQ(stick->transform().GetSiblingIndex(), static_cast<int>(canvas->transform().childCount()) - 1);
  script.TouchEnd(1, {260, 170});
  Frame();
  EXPECT_EQ(stick->transform().GetSiblingIndex(), index);
  EXPECT_NEAR(stick->controllerBackground->transform().position().x, 200, 1e-3);
  EXPECT_FLOAT_EQ(ringGroup->alpha, 0.5f);
}

// The press itself is refused, so the later move has no drag to continue and no axis entry is
// created.
TEST_F(MobileControls, AStickThatIsNotInteractableIgnoresTheFinger) {
  MobileMovementJoystick* stick = Stick();
  stick->SetInteractable(false);
  Frame();
  script.TouchBegin(1, {150, 150});
  Frame();
  script.TouchMove(1, {250, 150});
  Frame();
  EXPECT_FALSE(stick->IsDragging());
  EXPECT_FALSE(Written("Horizontal"));
  EXPECT_TRUE(MobileMovementJoystick::JoystickTouches(world).empty());
}

TEST_F(MobileControls, AButtonIsHeldWhilePressedAndReleasedWhenDisabled) {
  auto* button = Widget<game::MobileInputButton>("Jump", {600, 100}, {120, 120});
  button->keyName = "Jump";
  Frame();
  auto* group = button->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  auto* probe = world.CreateObject("Probe")->AddComponent<UpdateProbe>();
  std::vector<bool> downEdges;
  // The probe runs after the press has been handled, so the first false is the one-frame delay of
  // the down edge, not a matter of order.
  probe->script = [&] { downEdges.push_back(InputManager::GetButtonDown("Jump")); };
  script.TouchBegin(1, {600, 100});
  Frame();
  EXPECT_TRUE(InputManager::GetButton("Jump"));
  EXPECT_FLOAT_EQ(group->alpha, 0.75f);
  Frame();
  Frame();
  EXPECT_EQ(downEdges, (std::vector<bool>{false, true, false}))
      << "the press reads as down in the next frame";
  // Stops recording before the lift and the second press, which would add more entries.
  probe->script = nullptr;
  script.TouchEnd(1, {600, 100});
  Frame();
  EXPECT_FALSE(InputManager::GetButton("Jump"));
  EXPECT_FLOAT_EQ(group->alpha, 1.f);

  script.TouchBegin(1, {600, 100});
  Frame();
  ASSERT_TRUE(InputManager::GetButton("Jump"));
  // Checked without a Frame(): the release happens while the object is being deactivated, since a
  // hidden button would not get the finger's lift.
  button->gameObject().SetActive(false);
  EXPECT_FALSE(InputManager::GetButton("Jump")) << "nothing stays pressed when the screen closes";
}

// Dimmed to 0.75 while off and full while on, the opposite of the button, which dims while
// pressed.
TEST_F(MobileControls, AToggleHoldsItsButtonUntilSwitchedOff) {
  auto* toggle = Widget<game::MobileInputToggle>("Crouch", {600, 300}, {100, 100});
  toggle->keyName = "Crouch";
  std::vector<bool> heard;
  auto s = toggle->onToggle.Subscribe([&](bool on) { heard.push_back(on); });
  Frame();
  auto* group = toggle->GetComponent<engine::CanvasGroup>();
  EXPECT_FLOAT_EQ(group->alpha, 0.75f);
  Click({600, 300});
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_FLOAT_EQ(group->alpha, 1.f);
  Frame(), Frame();
  EXPECT_TRUE(InputManager::GetButton("Crouch")) << "held for as long as it is on";
  // Unlike the button, hiding a toggle does not release it. Its listeners hear nothing either, so
  // the list ends with just the two clicks.
  toggle->gameObject().SetActive(false);
  Frame();
  EXPECT_TRUE(InputManager::GetButton("Crouch")) << "a hidden toggle keeps its state";
  toggle->gameObject().SetActive(true);
  Click({600, 300});
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_FALSE(InputManager::GetButton("Crouch"));
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(MobileControls, AnAxisToggleKeepsItsValueWhileOn) {
  auto* toggle = Widget<game::MobileInputToggleAxis>("Walk", {600, 300}, {100, 100});
  toggle->axisName = "Vertical";
  toggle->axisValueWhileOn = 0.5f;
  toggle->axisValueWhenOff = 0;
  Frame();
  Click({600, 300});
  EXPECT_FLOAT_EQ(Axis("Vertical"), 0.5f);
  // A single write at the click would be lost here; the toggle wins because it writes again in the
  // next frame.
  InputManager::SetAxis("Vertical", 1);  // something else writes the axis
  Frame();
  EXPECT_FLOAT_EQ(Axis("Vertical"), 0.5f) << "written again every frame";
  // Switching off writes the configured off value, 0 in this test.
  Click({600, 300});
  EXPECT_FLOAT_EQ(Axis("Vertical"), 0.f);
}

// The area covers x from 400 to 800 and y from 0 to 600, which leaves the default stick at 150,
// 150 outside it.
struct SwipeAndPinch : MobileControls {
  game::MobileSwipeArea* swipe = nullptr;
  SwipeAndPinch() {
    // The right half of the screen swipes the aim.
    engine::GameObject* o = Element("Swipe", {600, 300}, {400, 600});
    // Alpha 0 draws nothing, yet fingers still land on the area, as the tests below show.
    o->AddComponent<engine::Image>()->color = {0, 0, 0, 0};
    swipe = o->AddComponent<game::MobileSwipeArea>();
    swipe->axisXName = "Mouse X";
    swipe->axisYName = "Mouse Y";
  }
};

TEST_F(SwipeAndPinch, AFingerOnTheAreaWritesItsMovementTimesFrameTime) {
  auto* probe = world.CreateObject("Probe")->AddComponent<UpdateProbe>();
  float x = -1, y = -1;
  probe->script = [&] { x = Axis("Mouse X"), y = Axis("Mouse Y"); };
  Frame();
  script.TouchBegin(1, {600, 300});
  Frame();
  EXPECT_TRUE(swipe->IsDragging());
  script.TouchMove(1, {612, 294});
  Frame();
  // Unlike the stick's swipe mode, the value can still be read after the frame and lasts until the
  // area's next write.
  EXPECT_NEAR(Axis("Mouse X"), 20, 1e-3);  // 12 pixels x 1/60 s x 100
  EXPECT_NEAR(Axis("Mouse Y"), -10, 1e-3);
  Frame();
  EXPECT_EQ(Axis("Mouse X"), 0.f) << "a still finger writes 0";
  script.TouchEnd(1, {612, 294});
  // Two frames, because a lifted finger is still listed as ended in the first one.
  Frame();
  Frame();
  EXPECT_FALSE(swipe->IsDragging());
  EXPECT_EQ(x, 0.f);
}

TEST_F(SwipeAndPinch, AFingerThatStartedOnAStickLeavesTheSwipeAlone) {
  Stick({150, 150});
  Frame();
  script.TouchBegin(1, {600, 300});  // swiping
  script.TouchBegin(2, {150, 150});  // on the stick
  Frame();
  // What counts is where a finger started: this one now lies over the swipe area but still belongs
  // to the stick.
  script.TouchMove(2, {500, 300});  // the stick's finger slides over the swipe area
  Frame();
  script.TouchMove(1, {606, 300});
  script.TouchMove(2, {560, 300});
  // Finger 1 moved 6 pixels, which gives 10. Finger 2 moved 60 in the same frame and would add 100
  // if it were counted.
  Frame();
  EXPECT_TRUE(swipe->IsDragging()) << "the stick's finger is not a second swiping finger";
  EXPECT_NEAR(Axis("Mouse X"), 10, 1e-3) << "the swiping finger's movement alone";
  EXPECT_GT(Axis("Horizontal"), 0.9f) << "the stick still has its finger";
}

TEST_F(SwipeAndPinch, ATouchOverTheAreaAndAnotherElementIsNotTaken) {
  // The press at 700, 500 always hits both the area and the other image. Either drawing order must
  // refuse it, so being topmost is not enough for the area to take a finger.
  for (bool underneath : {false, true}) {
    engine::Image* other = ImageAt("Other", {700, 500}, {100, 100});
    // Drawn over the area, or under it (then the area is topmost, but two elements are hit).
    if (underneath) other->transform().SetAsFirstSibling();
    Frame();
    script.TouchBegin(1, {700, 500});
    Frame();
    script.TouchMove(1, {710, 500});
    Frame();
    EXPECT_FALSE(swipe->IsDragging()) << (underneath ? "under" : "over");
    EXPECT_FALSE(Written("Mouse X")) << (underneath ? "under" : "over");
    script.TouchEnd(1, {710, 500});
    Frame();
    // Removed before the second pass, so that each pass tests a single overlapping image.
    world.Destroy(&other->gameObject());
    Frame();
  }
}

TEST_F(SwipeAndPinch, TwoFingersOnTheSwipeAreaStopIt) {
  Frame();
  script.TouchBegin(1, {600, 300});
  Frame();
  script.TouchMove(1, {606, 300});
  Frame();
  ASSERT_GT(Axis("Mouse X"), 0.f);
  // The second finger ends the swipe and writes 0; otherwise the last movement would keep turning
  // the view.
  script.TouchBegin(2, {700, 300});
  Frame();
  EXPECT_FALSE(swipe->IsDragging());
  EXPECT_EQ(Axis("Mouse X"), 0.f);
}

TEST_F(SwipeAndPinch, TheMouseSwipesWithTheLeftButtonOnADesktop) {
  world.Service<engine::Platform>().mobile = false;
  // Without the override, reads on a desktop would come from the devices and not from what the
  // area writes.
  InputManager::SetUseMobileInputOnNonMobile(true);
  Frame();
  script.MoveMouseTo({600, 300});
  script.Press(engine::KeyCode::Mouse0);
  Frame();
  EXPECT_TRUE(swipe->IsDragging());
  script.MoveMouseTo({603, 300});
  Frame();
  // 3 pixels / 60 x 100 = 5, the same scale as for a finger.
  EXPECT_NEAR(Axis("Mouse X"), 5, 1e-3);
  script.Release(engine::KeyCode::Mouse0);
  Frame();
  EXPECT_FALSE(swipe->IsDragging());
  EXPECT_EQ(Axis("Mouse X"), 0.f);
}

TEST_F(SwipeAndPinch, OnATouchBuildTheMouseDrivesTheControlsWhenNoFingerIsDown) {
  // arena --touch on a desktop: the stick takes the mouse as a finger, the swipe area the mouse itself.
  MobileMovementJoystick* stick = Stick({150, 150});
  Frame();
  script.MoveMouseTo({150, 150});
  script.Press(engine::KeyCode::Mouse0);
  Frame();
  script.MoveMouseTo({225, 150});
  Frame();
  EXPECT_TRUE(stick->IsDragging());
  EXPECT_NEAR(Axis("Horizontal"), 0.5f, 1e-4);
  script.MoveMouseTo({600, 300});  // held by the stick: the swipe area leaves it alone
  Frame();
  EXPECT_FALSE(swipe->IsDragging());
  // Released and pressed again, because the earlier press belongs to the stick wherever the mouse
  // goes. The new press starts over the swipe area, so the next 6 pixels read as 10.
  script.Release(engine::KeyCode::Mouse0);
  Frame();
  script.Press(engine::KeyCode::Mouse0);
  Frame();
  script.MoveMouseTo({606, 300});
  Frame();
  EXPECT_TRUE(swipe->IsDragging());
  EXPECT_NEAR(Axis("Mouse X"), 10, 1e-3);
}

// The area spans 0 to 800 by 0 to 600, so the positions used below all lie on it.
struct Pinch : MobileControls {
  game::MobilePinchArea* pinch = nullptr;
  Pinch() {
    engine::GameObject* o = Element("Pinch", {400, 300}, {800, 600});
    o->AddComponent<engine::Image>()->color = {0, 0, 0, 0};
    pinch = o->AddComponent<game::MobilePinchArea>();
  }
  // At 50 frames a second the scale becomes 0.02 x 100 = 2 for each pixel of change in distance.
  void Frame50() { world.Step(1.0 / 50.0); }
};

TEST_F(Pinch, FingersSpreadingTenPixelsInAFrameAtFiftyFramesWriteMinusTwenty) {
  Frame50();
  script.TouchBegin(1, {300, 300});
  script.TouchBegin(2, {400, 300});
  // Both fingers land in this frame, which starts the pinch; the distance of 100 is what the next
  // frame is compared with.
  Frame50();
  EXPECT_TRUE(pinch->IsZooming());
  script.TouchMove(1, {295, 300});
  script.TouchMove(2, {405, 300});
  // The distance grows from 100 to 110, and the sign is reversed: -(10 x 2) = -20.
  Frame50();
  EXPECT_NEAR(Axis("Mouse ScrollWheel"), -20, 1e-3);
  script.TouchMove(1, {300, 300});
  script.TouchMove(2, {400, 300});
  Frame50();
  EXPECT_NEAR(Axis("Mouse ScrollWheel"), 20, 1e-3) << "closing fingers give a positive value";
  script.TouchEnd(2, {400, 300});
  Frame50();  // the lifted finger is still listed, as ended, in this frame
  Frame50();
  EXPECT_FALSE(pinch->IsZooming());
  EXPECT_EQ(Axis("Mouse ScrollWheel"), 0.f);
}

// A single finger has no distance to measure, so the scroll axis is never written, not even with
// 0.
TEST_F(Pinch, OneFingerDoesNotPinch) {
  Frame50();
  script.TouchBegin(1, {300, 300});
  Frame50();
  script.TouchMove(1, {250, 300});
  Frame50();
  EXPECT_FALSE(pinch->IsZooming());
  EXPECT_FALSE(Written("Mouse ScrollWheel"));
}

TEST_F(Pinch, TheRightMouseButtonPinchesAboutTheScreensCorner) {
  world.Service<engine::Platform>().mobile = false;
  InputManager::SetUseMobileInputOnNonMobile(true);
  Frame50();
  script.MoveMouseTo({300, 400});  // 500 pixels from the corner: the points lie 1000 apart
  script.Press(engine::KeyCode::Mouse1);
  Frame50();
  EXPECT_TRUE(pinch->IsZooming());
  script.MoveMouseTo({303, 404});  // 505 from the corner
  Frame50();
  // The mouse and its mirror image about the corner are the two points. Their distance goes from
  // 1000 to 1010, and 10 pixels of spread give -20, as with two fingers.
  EXPECT_NEAR(Axis("Mouse ScrollWheel"), -20, 1e-2);
  script.Release(engine::KeyCode::Mouse1);
  Frame50();
  EXPECT_FALSE(pinch->IsZooming());
}

TEST_F(Pinch, DisablingTheAreaWritesZero) {
  Frame50();
  script.TouchBegin(1, {300, 300});
  script.TouchBegin(2, {400, 300});
  Frame50();
  script.TouchMove(2, {450, 300});
  // One finger moving is enough: the distance grows from 100 to 150, so the axis is not 0 when the
  // area is disabled.
  Frame50();
  ASSERT_NE(Axis("Mouse ScrollWheel"), 0.f);
  pinch->SetEnabled(false);
  // Read without another frame, so the 0 must come from the disabling itself.
  EXPECT_EQ(Axis("Mouse ScrollWheel"), 0.f);
}

}  // namespace
