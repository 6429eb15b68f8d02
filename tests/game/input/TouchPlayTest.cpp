// Playing by touch end to end: a finger dragged on the stick walks the character of an offline match,
// and two fingers pinching on the screen zoom the player's camera.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/character/CharacterMatchFixture.h"
#include "game/input/FollowCameraControls.h"
#include "game/input/MobileMovementJoystick.h"
#include "game/input/MobilePinchArea.h"

namespace {

using chartest::CharacterMatch;
using engine::Vec2;

constexpr const char* WALKER_TEMPLATE = "TouchWalker";

// Both anchors sit on the parent's lower-left corner, so `centre` is an offset from that corner
// and `size` is the full extent, whatever the parent's size.
engine::GameObject* ScreenElement(engine::World& w, engine::GameObject* parent, const char* name, Vec2 centre,
                                  Vec2 size) {
  engine::GameObject* o = w.CreateObject(name, parent);
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->sizeDelta = size;
  rt->anchoredPosition = centre;
  o->AddComponent<engine::Image>()->color = {1, 1, 1, 0.2f};
  return o;
}

struct TouchPlay : CharacterMatch {
  chartest::RecordingCharacter* c = nullptr;
  engine::GameObject* canvas = nullptr;

  void SetUp() override {
    CharacterMatch::SetUp();
    // The same size as the pinch area used below, which is centred at {640, 360} and so covers the
    // whole window.
    world.Service<engine::Window>().SetSize(1280, 720);
    net().RegisterTemplate(WALKER_TEMPLATE, [](engine::World& w) {
      engine::GameObject* o = chartest::BuildCharacter<>(w, WALKER_TEMPLATE);
      engine::World::ConstructionScope scope(w);
      auto* body = o->AddComponent<engine::Rigidbody>();
      // With rotation frozen, contacts and friction cannot tip the capsule over while it is
      // walking.
      body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
      o->AddComponent<engine::CapsuleCollider>();
      return o;
    });
    {
      engine::World::ConstructionScope construction(world);
      auto* floor = world.CreateObject("Floor")->AddComponent<engine::BoxCollider>();
      floor->size = {200, 1, 200};
      // The box is 1 thick and centred at -0.5, so its upper face lies at height 0.
      floor->transform().SetPosition({0, -0.5f, 0});
    }
    world.Service<engine::Platform>().mobile = true;
    // Spawning looks the template up by name, so it must come after the registration above.
    c = Spawn(cat.headA, cat.bodyB, {cat.gun->GetHashId()}, {}, WALKER_TEMPLATE);
    ASSERT_NE(c, nullptr);
    c->transform().SetPosition({0, 1.05f, 0});
    // Half a second at 50 steps a second, for the body to settle on the floor. A fall still under
    // way would disturb the distances measured later.
    Steps(25);
    canvas = world.CreateObject("Controls");
    canvas->AddComponent<engine::Canvas>();
  }
  engine::ScriptedInputDevice& script() { return world.Service<engine::Input>().Scripted(); }
};

TEST_F(TouchPlay, AFingerDraggedOnTheStickWalksTheCharacter) {
  engine::GameObject* o = ScreenElement(world, canvas, "Stick", {200, 200}, {300, 300});
  engine::GameObject* knob = ScreenElement(world, o, "Knob", {0, 0}, {100, 100});
  auto* stick = o->AddComponent<game::MobileMovementJoystick>();
  stick->controllerHandler = knob->GetComponent<engine::RectTransform>();
  // One step lets the new stick start before the finger lands on it.
  Step();
  const engine::Vec3 start = c->transform().position();
  script().TouchBegin(7, {200, 200});
  Step();
  // The finger moves 150 up from the centre, half the stick's height of 300.
  script().TouchMove(7, {200, 350});  // full range up: walk forward (+z)
  Steps(50);                          // one second
  const engine::Vec3 walked = c->transform().position() - start;
  // Over exactly one second the distance equals the speed in number. The tenth allowed covers the
  // start of the walk.
  EXPECT_NEAR(walked.z, c->GetMoveSpeed(), c->GetMoveSpeed() * 0.1f);
  EXPECT_NEAR(walked.x, 0, 0.05f);

  script().TouchEnd(7, {200, 350});
  // The lift is given one step to reach the character before the resting position is read; the ten
  // steps after it must add no movement.
  Step();
  const engine::Vec3 stopped = c->transform().position();
  Steps(10);
  EXPECT_NEAR(glm::length(c->transform().position() - stopped), 0, 1e-3) << "stops when the finger lifts";
}

TEST_F(TouchPlay, TwoFingersPinchingZoomTheCamera) {
  engine::GameObject* area = ScreenElement(world, canvas, "Pinch", {640, 360}, {1280, 720});
  area->AddComponent<game::MobilePinchArea>()->sensitivity = 0.01f;
  engine::GameObject* cam = world.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  game::FollowCameraControls* follow = nullptr;
  {
    // The start values must be set before the component starts, because it takes its zoom from
    // them: the check below expects 12 straight after the first step.
    engine::World::ConstructionScope build(world);
    follow = cam->AddComponent<game::FollowCameraControls>();
    follow->updateRotation = false;
    follow->startXRotation = 50;
    follow->startZoomDistance = 12;
    follow->limitZoomDistance = true;
    follow->minZoomDistance = 6;
    follow->maxZoomDistance = 20;
    follow->target = &c->gameObject();
  }
  Step();
  ASSERT_FLOAT_EQ(follow->zoomDistance, 12);
  // The fingers land 280 apart. Five steps of 20 each way take them to 400 and 880, a gap of 480.
  script().TouchBegin(1, {500, 360});
  script().TouchBegin(2, {780, 360});
  Step();
  for (int i = 1; i <= 5; ++i) {  // fingers spread: zoom in
    script().TouchMove(1, {500.f - 20 * i, 360});
    script().TouchMove(2, {780.f + 20 * i, 360});
    Step();
  }
  // An extra step after the last movement, so the camera has followed before its distance is
  // compared with the zoom.
  Step();
  const float zoomedIn = follow->zoomDistance;
  EXPECT_LT(zoomedIn, 12.f);
  EXPECT_GE(zoomedIn, 6.f);
  const float distance = glm::length(cam->transform().position() - (c->transform().position()));
  EXPECT_NEAR(distance, zoomedIn, 1e-2) << "the camera stands at the new distance";
  for (int i = 1; i <= 30; ++i) {  // fingers close: zoom out, up to the limit
    // Continues from 400 and 880, where the spread ended, so there is no jump. After 30 steps of 8
    // both fingers meet at 640, closing the gap from 480 to 0.
    script().TouchMove(1, {400.f + 8 * i, 360});
    script().TouchMove(2, {880.f - 8 * i, 360});
    Step();
  }
  EXPECT_GT(follow->zoomDistance, zoomedIn);
  EXPECT_LE(follow->zoomDistance, 20.f);
}

}  // namespace
