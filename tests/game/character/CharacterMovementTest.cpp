// Owner movement on the virtual clock: world-axis moves, camera-relative turns, the ground rule and
// jumps, the dash and its lock, the measured velocity. Input comes through the input manager's named
// axes and buttons, the way the touch controls write them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/ui/InputField.h"
#include "game/character/CharacterMatchFixture.h"
#include "game/data/WeaponData.h"
#include "game/economy/TimeSystem.h"
#include "game/input/FollowCamera.h"
#include "game/input/InputManager.h"

namespace chartest {
namespace {

using game::InputManager;

constexpr const char* MOVER_TEMPLATE = "TestMover";

// Adds what movement needs to the match: a character with a physics body, and a floor to stand on.
// Each test starts with that character alive, armed with the gun and already in contact with the
// ground.
struct CharacterMovement : CharacterMatch {
  RecordingCharacter* c = nullptr;

  void SetUp() override {
    CharacterMatch::SetUp();
    net().RegisterTemplate(MOVER_TEMPLATE, [](engine::World& w) {
      engine::GameObject* o = BuildCharacter<>(w, MOVER_TEMPLATE);
      engine::World::ConstructionScope scope(w);
      auto* body = o->AddComponent<engine::Rigidbody>();
      // With rotation frozen, collisions cannot tip or spin the body, so the yaw the tests measure
      // comes from the character's own turning.
      body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
      o->AddComponent<engine::CapsuleCollider>();
      return o;
    });
    {
      engine::World::ConstructionScope construction(world);
      auto* floor = world.CreateObject("Floor")->AddComponent<engine::BoxCollider>();
      // The box is one unit thick and centred at -0.5, which puts its upper face at y = 0.
      floor->size = {200, 1, 200};
      floor->transform().SetPosition({0, -0.5f, 0});
    }
    world.Service<engine::Platform>().mobile = true;
    c = Spawn(cat.headA, cat.bodyB, {cat.gun->GetHashId()}, {}, MOVER_TEMPLATE);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->rigidbody(), nullptr);
    ASSERT_GT(c->hp(), 0);
    // Set down at a known height after the spawn wait, then given 25 frames, half a second, to
    // settle so that the ground contact is registered before the test body runs.
    c->transform().SetPosition({0, 1.05f, 0});
    Steps(25);
    ASSERT_TRUE(c->isGround()) << "standing on the floor";
  }

  // Holds the button for exactly one frame. Because a press is seen a frame late, callers step
  // once more before they check its effect.
  void Press(const char* button) {
    InputManager::SetButtonDown(button);
    Step();
    InputManager::SetButtonUp(button);
  }
  float Yaw() const { return c->transform().eulerAngles().y; }
};

TEST_F(CharacterMovement, MovesAreInWorldAxesAtTheCharactersSpeedAndTheVelocityIsMeasured) {
  const engine::Vec3 start = c->transform().position();
  InputManager::SetAxis("Vertical", 1);
  Steps(50);  // one second
  const engine::Vec3 moved = c->transform().position() - start;
  // The five percent margin absorbs the frame or so between setting the axis and the first move.
  EXPECT_NEAR(moved.z, c->GetMoveSpeed(), c->GetMoveSpeed() * 0.05f);
  EXPECT_NEAR(moved.x, 0, 1e-3);
  EXPECT_NEAR(c->currentVelocity().z, c->GetMoveSpeed(), 0.05f);
  EXPECT_NEAR(c->currentVelocity().y, 0, 0.2f);
  EXPECT_NEAR(Yaw(), 0, 0.5f) << "faces where it walks";

  InputManager::SetAxis("Vertical", 0);
  Steps(3);
  EXPECT_NEAR(c->currentVelocity().z, 0, 1e-3) << "stops at once";
}

TEST_F(CharacterMovement, TurnsAddTheCamerasYawInWholeDegrees) {
  engine::Camera* camera = nullptr;
  {
    engine::World::ConstructionScope construction(world);
    camera = world.CreateObject("Camera")->AddComponent<engine::Camera>();
  }
  c->targetCamera = camera;
  struct Case {
    float cameraYaw;
    engine::Vec2 input;
    float yaw;
  };
  // The input's angle is measured clockwise from forward, cut to whole degrees and added to the
  // camera's yaw. Backwards is 180, so with the camera at 45 it gives 225; input (1, 2) gives
  // 26.57, cut to 26.
  const Case cases[] = {
      {0, {0, 1}, 0},     {0, {1, 0}, 90},   {0, {-1, 0}, 270},
      {90, {0, 1}, 90},   {90, {1, 0}, 180}, {0, {1, 2}, 26},  // 26.57 truncated
      {45, {0, -1}, 225},
  };
  for (const Case& k : cases) {
    camera->transform().SetEulerAngles({0, k.cameraYaw, 0});
    c->Rotate(k.input);
    EXPECT_NEAR(Yaw(), k.yaw, 0.01f) << "camera " << k.cameraYaw << " input " << k.input.x << ","
                                     << k.input.y;
  }
  const float before = Yaw();
  c->Rotate({0, 0});
  EXPECT_EQ(Yaw(), before) << "no direction keeps the facing";

  // Moving with the camera turned still walks along world z.
  camera->transform().SetEulerAngles({0, 90, 0});
  const engine::Vec3 start = c->transform().position();
  InputManager::SetAxis("Vertical", 1);
  Steps(25);
  const engine::Vec3 moved = c->transform().position() - start;
  // Half a second would cover about 0.5 times the speed, so 0.3 proves real movement while leaving
  // room for the start-up delay.
  EXPECT_GT(moved.z, 0.3f * c->GetMoveSpeed());
  EXPECT_NEAR(moved.x, 0, 1e-3);
  EXPECT_NEAR(Yaw(), 90, 0.5f);
}

TEST_F(CharacterMovement, AJumpNeedsTheGroundAndOnlyTheNextUpwardContactLands) {
  // The launch speed that just reaches the jump height under gravity, from v * v = 2 * g * h. A
  // height of 2 would need about 6.26 units per second.
  const float jumpSpeed = std::sqrt(2.f * c->jumpHeight * 9.81f);
  EXPECT_NEAR(c->CalculateJumpVerticalSpeed(), jumpSpeed, 0.01f);
  const float startY = c->transform().position().y;
  InputManager::SetButtonDown("Jump");
  Steps(3);  // the press is seen a frame late, read, then performed at the next physics step
  InputManager::SetButtonUp("Jump");
  EXPECT_FALSE(c->isGround());
  EXPECT_FALSE(c->inputJump());
  float top = startY;
  bool pressedInAir = false;
  // Ends at the landing, or after 100 frames (2 s) if the character never comes down. The second
  // press goes down in pass 5 and is released in pass 6.
  for (int i = 0; i < 100 && !c->isGround(); ++i) {
    if (i == 5) {
      InputManager::SetButtonDown("Jump");
      pressedInAir = true;
    }
    if (i == 6) InputManager::SetButtonUp("Jump");
    Step();
    top = std::max(top, c->transform().position().y);
    // Passes 4 to 7 surround the press in the air, including the frame by which it is seen late.
    if (i > 3 && i < 8) {
      EXPECT_FALSE(c->inputJump()) << "a press in the air is ignored";
    }
  }
  // Guards the test itself: had the flight ended before pass 5, the press would never have been
  // made and the checks on it would prove nothing.
  EXPECT_TRUE(pressedInAir);
  EXPECT_NEAR(top - startY, c->jumpHeight, 0.25f);
  EXPECT_TRUE(c->isGround()) << "landed";
  // A press remembered from the air would fire after the landing, so another 0.6 s is allowed for
  // it to show.
  Steps(30);
  EXPECT_NEAR(c->transform().position().y, startY, 0.05f) << "no second jump from the press in the air";
}

TEST_F(CharacterMovement, ABlastPushesTheCharacterAndMovingWaitsUntilItSlowsDown) {
  const engine::Vec3 start = c->transform().position();
  c->rigidbody()->SetVelocity({3, 0, 0});
  // Move is called directly with no frame in between, so any change of position comes from this
  // call and not from the physics velocity.
  c->Move({0, 0, 1});
  EXPECT_EQ(c->transform().position().z, start.z) << "pushed faster than 1 unit per second";
  c->rigidbody()->SetVelocity({0.5f, 0, 0});
  // The length of 5 is reduced to 1, so one call covers the speed times one physics step; at speed
  // 5 and a step of 0.02 s that would be 0.1 units.
  c->Move({0, 0, 5});  // longer than 1: normalised
  const float step = static_cast<float>(world.time().fixedDeltaTime());
  EXPECT_NEAR(c->transform().position().z - start.z, c->GetMoveSpeed() * step, 1e-4);
}

TEST_F(CharacterMovement, ADashLocksItsDirectionForItsDurationAndNeedsTheGround) {
  InputManager::SetAxis("Horizontal", 1);
  Step();
  Press("Dash");
  Step();
  ASSERT_TRUE(c->isDashing());
  EXPECT_EQ(c->dashInputMove(), engine::Vec2(1, 0));
  // This is the unscaled time at which the dash started, not a duration, so the elapsed time below
  // is found by subtracting it from the clock.
  const double began = c->dashingTime();
  // Turning the stick and aiming change nothing while the dash lasts.
  InputManager::SetAxis("Horizontal", 0);
  InputManager::SetAxis("Vertical", 1);
  InputManager::SetAxis("Mouse X", 1);
  const engine::Vec3 start = c->transform().position();
  Steps(25);
  // The aiming axis has been held for all 25 frames, so only the dash is keeping the attack off;
  // the same held axis attacks once it ends.
  EXPECT_FALSE(c->inputAttack()) << "no attacking while dashing";
  const engine::Vec3 moved = c->transform().position() - start;
  EXPECT_GT(moved.x, 0.3f * c->GetMoveSpeed());
  EXPECT_NEAR(moved.z, 0, 1e-3);
  EXPECT_NEAR(Yaw(), 90, 0.5f);
  while (c->isDashing() && world.time().unscaledTime() - began < 5) Step();
  // The end is noticed only on whole frames, hence the margin of two. The 5 s limit on the wait
  // keeps a dash that never ends from hanging the test.
  EXPECT_NEAR(world.time().unscaledTime() - began, c->dashDuration, 2 * FRAME);
  Steps(2);
  EXPECT_TRUE(c->inputAttack()) << "aiming attacks again once the dash is over";
  InputManager::SetAxis("Mouse X", 0);

  // In the air a dash press does nothing.
  c->rigidbody()->SetVelocity({0, 6, 0});
  Press("Jump");
  Step();
  // The upward speed is renewed after the two frames that have passed, so the character is clearly
  // off the floor when the dash is pressed.
  c->rigidbody()->SetVelocity({0, 6, 0});
  Steps(3);
  ASSERT_FALSE(c->isGround());
  Press("Dash");
  Step();
  EXPECT_FALSE(c->isDashing());
}

TEST_F(CharacterMovement, AFocusedTextFieldStopsAllInput) {
  engine::InputField* field = nullptr;
  {
    engine::World::ConstructionScope construction(world);
    field = world.CreateObject("Chat")->AddComponent<engine::InputField>();
  }
  field->ActivateInputField();
  // Both axes are held while the field has focus, so zero input shows that the values are being
  // suppressed and not merely absent.
  InputManager::SetAxis("Vertical", 1);
  InputManager::SetAxis("Mouse X", 1);
  const engine::Vec3 start = c->transform().position();
  Steps(10);
  EXPECT_EQ(c->inputMove(), engine::Vec2(0, 0));
  EXPECT_FALSE(c->inputAttack());
  EXPECT_NEAR((c->transform().position() - start).z, 0, 1e-4);
}

// Attacking, reloading and the aiming aids from the owner's input.
struct CharacterAttackInput : CharacterMovement {
  game::TimeSystem* bonuses = nullptr;

  void SetUp() override {
    CharacterMovement::SetUp();
    // A fatal assertion in the base SetUp returns only from that function. Without this check the
    // code below would go on with a character that may be null.
    if (HasFatalFailure()) return;
    cat.gun->AttackAnimations[3] = game::AttackAnimation{3, 0.2f, 0.1f, 1, false};
    cat.shieldSword->AttackAnimations[4] = game::AttackAnimation{4, 0.2f, 0.1f, 1, false};
    // One second, so the 60 frames (1.2 s) that the reload tests wait are enough to complete a
    // reload.
    cat.gun->reloadDuration = 1;
    {
      engine::World::ConstructionScope construction(world);
      bonuses = world.CreateObject("Bonuses")->AddComponent<game::TimeSystem>();
    }
    Step();
  }
  // Desktop controls come from the keyboard and mouse: the left button fires, R reloads.
  engine::ScriptedInputDevice& Script() { return world.Service<engine::Input>().Scripted(); }
  void FireDown() { Script().Press(engine::KeyCode::Mouse0); }
  void FireUp() { Script().Release(engine::KeyCode::Mouse0); }
  void Hold(int index, game::WeaponData* weapon) {
    game::EquippedWeapon slot;
    slot.defaultId = slot.weaponId = weapon->GetHashId();
    slot.SetMaxAmmo();
    // The slot is filled before it is selected, so the change of weapon finds the new weapon
    // there.
    c->PutInSlot(index, slot);
    c->ServerChangeWeapon(index);
  }
  void SetMagazine(int ammo, int reserve) {
    // Works on a copy and writes it back, which keeps the weapon's ids while replacing both
    // ammunition counts.
    game::EquippedWeapon slot = c->CurrentEquippedWeapon();
    slot.currentAmmo = ammo;
    slot.currentReserveAmmo = reserve;
    c->PutInSlot(c->selectWeaponIndex(), slot);
  }
  // The bonuses' flags follow their remaining times at every tick.
  void GiveBonuses(bool laser, bool scope) {
    bonuses->LaserBonusRemainTime = laser ? 1000 : 0;
    bonuses->ScopeBonusRemainTime = scope ? 1000 : 0;
    // Applies the new times at once instead of waiting for the next tick.
    bonuses->RefreshFlags();
  }
  bool LaserShown() const { return c->LaserRendererObject->activeSelf(); }
  bool ScopeShown() const { return c->ScopeObject->activeSelf(); }
};

TEST_F(CharacterAttackInput, HoldingFireAttacksEveryFrameButASwordOnlyWhenTheButtonGoesDown) {
  world.Service<engine::Platform>().mobile = false;
  struct Case {
    game::WeaponData* weapon;
    int attackFrames;
  };
  // Over nine frames with the button held, the gun reports an attack in all nine and the sword
  // only in the one where the button went down.
  for (const Case& k : {Case{cat.gun, 9}, Case{cat.shieldSword, 1}}) {
    Hold(k.weapon->equipPosition, k.weapon);
    Steps(20);
    FireDown();
    int frames = 0;
    bool attacked = false;
    for (int i = 0; i < 9; ++i) {
      Step();
      if (c->inputAttack()) ++frames;
      // Collected on every frame because a single sword stroke can be over before the loop ends.
      attacked = attacked || c->attackingActionId() >= 0 || c->isPlayingAttackAnim();
    }
    EXPECT_EQ(frames, k.attackFrames) << k.weapon->name();
    EXPECT_TRUE(attacked) << k.weapon->name();
    FireUp();
    Steps(20);
    EXPECT_EQ(c->attackingActionId(), -1) << k.weapon->name() << ": released, the attack stops";
  }
}

TEST_F(CharacterAttackInput, TheReloadButtonAndAutoReloadAskForAReload) {
  world.Service<engine::Platform>().mobile = false;
  Hold(0, cat.gun);
  SetMagazine(10, 20);
  Steps(3);
  EXPECT_FALSE(c->isReloading()) << "a part-full magazine waits for the button";
  Script().Tap(engine::KeyCode::R);
  Steps(2);  // read, then asked of the master client
  EXPECT_TRUE(c->isReloading());
  Steps(60);
  EXPECT_EQ(c->CurrentEquippedWeapon().currentAmmo, cat.gun->maxAmmo);

  struct Case {
    bool autoReload;
    int ammo, reserve;
    bool reloads;
  };
  // Only the first case reloads. The others each change one condition: the option is off, the
  // reserve is empty, or a single round is left in the magazine.
  const Case cases[] = {
      {true, 0, 20, true}, {false, 0, 20, false}, {true, 0, 0, false}, {true, 1, 20, false}};
  for (const Case& k : cases) {
    gameplay->autoReload = k.autoReload;
    SetMagazine(k.ammo, k.reserve);
    Steps(3);
    EXPECT_EQ(c->isReloading(), k.reloads)
        << "auto " << k.autoReload << " ammo " << k.ammo << " reserve " << k.reserve;
    // Lets a reload that was started finish, so it cannot be mistaken for one caused by the next
    // case.
    Steps(60);
  }
}

TEST_F(CharacterAttackInput, TheLaserAndScopeShowAQuarterSecondIntoAnAttackWithTheirBonusAndHideAtOnce) {
  world.Service<engine::Platform>().mobile = false;
  Hold(0, cat.gun);
  GiveBonuses(true, false);
  ASSERT_FALSE(LaserShown());
  FireDown();
  Steps(2);
  // The clock starts after the two frames in which the press is read, so the wait is compared with
  // the delay alone, give or take two frames.
  const double asked = world.time().unscaledTime();
  while (!LaserShown() && world.time().unscaledTime() - asked < 1) Step();
  EXPECT_NEAR(world.time().unscaledTime() - asked, c->AIM_AID_SHOW_DELAY, 2 * FRAME);
  EXPECT_FALSE(ScopeShown()) << "no scope bonus";
  Steps(10);
  EXPECT_TRUE(LaserShown()) << "held: stays shown";
  FireUp();
  Steps(2);
  EXPECT_FALSE(LaserShown()) << "released: hidden at once";
  // 0.6 s is well beyond the quarter-second delay, so a show still pending after the release would
  // appear here.
  Steps(30);
  EXPECT_FALSE(LaserShown()) << "no show asked for while holding comes back later";

  // A tap shorter than the delay never shows it.
  Script().Tap(engine::KeyCode::Mouse0);
  Steps(30);
  EXPECT_FALSE(LaserShown());

  // A sword hides both.
  GiveBonuses(true, true);
  // Fire stays down from here to the end of the test; the changes of weapon and the death are what
  // alter the aids.
  FireDown();
  Steps(20);
  EXPECT_TRUE(LaserShown() && ScopeShown());
  Hold(2, cat.shieldSword);
  Steps(2);
  EXPECT_FALSE(LaserShown() || ScopeShown());

  // Dying hides them too.
  Hold(0, cat.gun);
  // Going back to the gun starts the delay afresh under the held button, and 0.4 s is enough for
  // the laser to return.
  Steps(20);
  ASSERT_TRUE(LaserShown());
  c->SetIsInvincible(false);
  ASSERT_TRUE(c->ReceiveDamage(nullptr, 10000));
  EXPECT_FALSE(LaserShown() || ScopeShown());
  // The button is still held, so this outlasts the delay again to show that a dead character does
  // not bring the aids back.
  Steps(20);
  EXPECT_FALSE(LaserShown() || ScopeShown());
}

TEST_F(CharacterAttackInput, OnTouchControlsTheAimingStickAttacksAndShowsTheAids) {
  world.Service<engine::Platform>().mobile = true;
  Hold(0, cat.gun);
  GiveBonuses(false, true);
  InputManager::SetAxis("Mouse X", 0.7f);
  Steps(2);
  EXPECT_TRUE(c->inputAttack());
  // Together with the two frames above this makes 0.34 s, past the delay of 0.25 s.
  Steps(15);
  EXPECT_TRUE(ScopeShown());
  EXPECT_FALSE(LaserShown());
  SetMagazine(0, 20);  // the automatic reload hides the aids while it runs
  // Stops at the first frame that reports the reload, so the scope is checked as it begins and not
  // after it has finished.
  for (int i = 0; i < 20 && !c->isReloading(); ++i) Step();
  EXPECT_TRUE(c->isReloading());
  EXPECT_FALSE(ScopeShown());
  InputManager::SetAxis("Mouse X", 0);
  Steps(2);
  EXPECT_FALSE(c->inputAttack());
}

}  // namespace
}  // namespace chartest

namespace chartest {
namespace {

// The camera is created after the fixture's own character has spawned, so a second one is spawned
// to bind it and the first stays unbound.
TEST_F(CharacterMovement, TheLocalCharacterBindsTheFollowCameraWhichZoomsOutWhileItStandsStill) {
  game::FollowCamera* follow = nullptr;
  {
    engine::World::ConstructionScope construction(world);
    engine::GameObject* o = world.CreateObject("GameCamera");
    o->AddComponent<engine::Camera>();
    follow = o->AddComponent<game::FollowCamera>();
  }
  // Set before the spawn because the character takes the camera's distance at binding as its
  // default zoom. Standing still multiplies it: 10 * 1.5 = 15.
  follow->zoomDistance = 10;
  follow->ZoomMultiplier = 1.5f;
  RecordingCharacter* mine = Spawn(cat.headA, cat.bodyB, {}, {}, MOVER_TEMPLATE);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(follow->target.Get(), &mine->gameObject());
  EXPECT_EQ(mine->targetFollowCamera.Get(), follow);
  EXPECT_EQ(mine->targetCamera.Get(), follow->CacheCamera());
  EXPECT_FLOAT_EQ(mine->defaultZoom(), 10);
  Steps(150);  // three seconds standing still
  EXPECT_NEAR(follow->zoomDistance, 15, 0.05f);
  // Easing: a frame closes 4 x 0.02 of the gap.
  struct Case {
    float input;
    float wanted;
  };
  // The limit lies at 0.1: an input of exactly 0.1 still counts as standing and zooms out to 15,
  // while 0.11 returns to 10.
  for (const Case& k : {Case{0.5f, 10}, Case{0.1f, 15}, Case{0.11f, 10}, Case{0, 15}}) {
    InputManager::SetAxis("Vertical", k.input);
    Step();
    // Measured after one frame with the new input, so the next frame shows a single easing step. A
    // gap of 5 would shrink by 5 * 0.08 = 0.4.
    const float before = follow->zoomDistance;
    Step();
    EXPECT_NEAR(follow->zoomDistance - before, (k.wanted - before) * 0.08f, 1e-3f) << "input " << k.input;
    // Each frame leaves 0.92 of the gap; after 150 frames only a few millionths remain, far inside
    // the tolerance.
    Steps(150);
    EXPECT_NEAR(follow->zoomDistance, k.wanted, 0.05f) << "input " << k.input;
  }
  InputManager::SetAxis("Vertical", 0);
  // Only the character that bound it drives it.
  EXPECT_EQ(c->targetFollowCamera.Get(), nullptr);
}

}  // namespace
}  // namespace chartest
