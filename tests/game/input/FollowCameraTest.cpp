// The follow camera on the virtual clock: where it stands for given angles and distances, the table of
// screen shapes, a missing target, the see-through walls, the player's rotation and zoom through the
// input manager's axes, the stored camera, the aim assist and the fixed-aspect viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/prefs/Preferences.h"
#include "engine/prefs/ProfileStore.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/input/FollowCamera.h"
#include "game/input/FollowCameraControls.h"
#include "game/input/InputManager.h"
#include "game/input/ResponsiveCamera.h"

namespace {

using engine::Vec3;
using game::FollowCamera;
using game::FollowCameraControls;
using game::InputManager;

constexpr double FRAME = 1.0 / 60.0;

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One followed object and one camera in a fresh world, for the plain follow camera or a class
// derived from it. No frame has run when the constructor ends, so a test can still set fields
// before the component first updates.
template <typename T = FollowCamera>
struct CameraWorld : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};
  engine::GameObject* player = world.CreateObject("Player");
  engine::Camera* camera = nullptr;
  T* follow = nullptr;

  CameraWorld() {
    world.Service<engine::Platform>().mobile = true;
    engine::GameObject* o = world.CreateObject("Main Camera");
    o->SetTag("MainCamera");
    camera = o->AddComponent<engine::Camera>();
    follow = o->AddComponent<T>();
    follow->target = player;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(FRAME);
  }
  Vec3 CameraPosition() const { return camera->transform().position(); }
};

using Placement = CameraWorld<>;

// At the default distance of 10 a pitch of 45 degrees puts the camera 10 * sin 45 = 7.0711 up and
// 10 * cos 45 = 7.0711 back along -z.
TEST_F(Placement, StandsBehindAndAboveTheTargetLookingAtIt) {
  follow->xRotation = 45;
  Step();
  ExpectNear(CameraPosition(), {0, 7.0711f, -7.0711f});
  ExpectNear(camera->transform().forward(), glm::normalize(Vec3(0, 0, 0) - CameraPosition()));
  EXPECT_FALSE(follow->targetIsNull());
}

TEST_F(Placement, FollowsTheTargetInTheSameFrameItMoves) {
  // Looking straight down puts the camera exactly 10 above the target, so the expected position is
  // the target's own with 10 added to y.
  follow->xRotation = 90;
  Step();
  player->transform().SetPosition({3, 0, 4});
  Step();
  ExpectNear(CameraPosition(), {3, 10, 4});
}

TEST_F(Placement, TakesTheTargetsHeadingWhenAsked) {
  follow->xRotation = 45;
  follow->yRotation = 30;  // ignored
  follow->useTargetYRotation = true;
  // A target turned by 90 degrees faces +x, so behind it is -x: 10 * cos 45 = 7.0711 on that side.
  // Had the 30 degrees been used, z would not be 0.
  player->transform().SetEulerAngles({0, 90, 0});
  Step();
  ExpectNear(CameraPosition(), {-7.0711f, 7.0711f, 0});
  EXPECT_NEAR(follow->targetYRotation(), 90, 1e-3);
}

TEST_F(Placement, TheOffsetMovesTheLookAtPointAlongTheTargetsUp) {
  follow->xRotation = 90;
  follow->targetOffset = {0, 2, 0};
  Step();
  // The look-at point is 2 above the target and the camera 10 above that, hence 12.
  ExpectNear(CameraPosition(), {0, 12, 0});
}

TEST_F(Placement, AZeroDistanceBecomesATinyOne) {
  follow->zoomDistance = 0;
  Step();
  // The minimum is written back into the field itself, so later readers of zoomDistance see the
  // corrected value too. With no distance at all there would be no direction from the camera to
  // its look-at point.
  EXPECT_FLOAT_EQ(follow->zoomDistance, FollowCamera::MIN_ZOOM_DISTANCE);
  EXPECT_GT(glm::length(CameraPosition()), 0.f) << "never inside its look-at point";
}

TEST_F(Placement, AnOrthographicCameraShowsTheDistanceAsItsHalfHeight) {
  camera->orthographic = true;
  follow->zoomDistance = 7.5f;
  Step();
  EXPECT_FLOAT_EQ(camera->orthographicSize, 7.5f);
}

TEST_F(Placement, AMissingTargetHoldsTheCameraStillUntilANewOneIsSet) {
  follow->xRotation = 90;
  player->transform().SetPosition({2, 0, 0});
  Step();
  world.Destroy(player);
  // The destroyed player is not cleared from the component by the test; the camera has to notice
  // by itself and stay at its last position, 10 above (2, 0, 0).
  Step(3);
  EXPECT_TRUE(follow->targetIsNull());
  ExpectNear(CameraPosition(), {2, 10, 0});

  engine::GameObject* next = world.CreateObject("Next");
  next->transform().SetPosition({-5, 0, 1});
  follow->target = next;
  Step();
  ExpectNear(CameraPosition(), {-5, 10, 1});
}

// No frame has run here, so the two calls must find the camera themselves and cannot rely on an
// earlier update.
TEST_F(Placement, FindsItsCameraOnItsOwnObject) {
  EXPECT_EQ(follow->CacheCamera(), camera);
  EXPECT_EQ(follow->CacheCameraTransform(), &camera->transform());
}

// The distance picked for a window shape from the default table.
struct AspectCase {
  int width, height;
  float expected;  // the starting distance 10 when no setting matches
};

class AspectZoom : public CameraWorld<>, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(AspectZoom, PicksTheSettingWithinTwoAndAHalfPercent) {
  const AspectCase c = GetParam();
  world.Service<engine::Window>().SetSize(c.width, c.height);
  // The window has its size before the first frame, so the single step already chooses by the new
  // shape.
  follow->zoomByAspectRatio = true;
  Step();
  EXPECT_FLOAT_EQ(follow->zoomDistance, c.expected) << c.width << "x" << c.height;
  EXPECT_NEAR(follow->windowAspect(), static_cast<float>(c.width) / c.height, 1e-4);
}

// The shapes are 1.78, 2.17, 1.6, 1.5, 1.33, 1.25 and 1. Nothing in the table is close enough to
// 2.17 or 1, so those two keep the starting distance of 10.
INSTANTIATE_TEST_SUITE_P(DefaultTable, AspectZoom,
                         ::testing::Values(AspectCase{1920, 1080, 0.0001f}, AspectCase{2340, 1080, 10},
                                           AspectCase{1280, 800, 1.75f}, AspectCase{1440, 960, 3},
                                           AspectCase{1024, 768, 5.5f}, AspectCase{1280, 1024, 7},
                                           AspectCase{1000, 1000, 10}));

TEST(AspectZoomTable, TwoCloseSettingsGiveTheLowerAspectWhateverTheAuthoredOrder) {
  std::vector<FollowCamera::ZoomByAspectRatioSetting> settings{{38, 25, 2}, {3, 2, 1}};  // 1.52, 1.5
  float zoom = 10;
  // Both settings lie within 2.5 % of 1.51, so order decides. The list is sorted in place by
  // rising aspect and the first match wins: 1.5 comes before 1.52 and gives the distance 1.
  ASSERT_TRUE(FollowCamera::ZoomForAspect(settings, 1.51f, zoom));
  EXPECT_FLOAT_EQ(zoom, 1);
  EXPECT_EQ(settings.front().width, 3) << "sorted by aspect";
}

TEST(AspectZoomTable, TheBoundsAreStrictAndAZeroHeightIsSkipped) {
  std::vector<FollowCamera::ZoomByAspectRatioSetting> settings{{1, 0, 5}, {2, 1, 4}};
  float zoom = 10;
  // The tolerance is a share of the window's aspect, not of the setting's: 2 / 1.025 is about
  // 1.951, and 2.5 % more is 2 again, which just misses. At 2 / 1.02 the setting is 2 % away and
  // matches. The entry with height 0 has no aspect and must not be divided out.
  EXPECT_FALSE(FollowCamera::ZoomForAspect(settings, 2.f / 1.025f, zoom));  // exactly 2.5 % away
  EXPECT_TRUE(FollowCamera::ZoomForAspect(settings, 2.f / 1.02f, zoom));
  EXPECT_FLOAT_EQ(zoom, 4);
}

// See-through walls: the camera object's own ray against "Wall"-tagged colliders.
struct SeeThroughWalls : CameraWorld<> {
  engine::Material hide;
  engine::Material brick;

  SeeThroughWalls() {
    hide.color = {1, 1, 1, 0.3f};
    hide.transparent = true;
    brick.color = {0.7f, 0.4f, 0.3f, 1};
    follow->enableWallHitSpring = true;
    follow->HideMaterial = hide;
    follow->xRotation = 0;
    follow->zoomDistance = 10;  // the camera stands at (0, 0, -10) looking along +z
  }
  engine::MeshRenderer* Wall(const char* name, Vec3 position, const char* tag = FollowCamera::WALL_TAG) {
    engine::GameObject* o = world.CreateObject(name);
    o->SetTag(tag);
    o->transform().SetPosition(position);
    o->AddComponent<engine::BoxCollider>()->size = {4, 4, 0.5f};
    auto* r = o->AddComponent<engine::MeshRenderer>();
    // Two slots rather than one, so the tests can tell a restored list from a single material put
    // back.
    r->SetMaterials({brick, brick});
    return r;
  }
  void Move(engine::Component* c, Vec3 position) {
    c->transform().SetPosition(position);
    // Brings the colliders up to date at once, so the ray of the next frame meets the wall at its
    // new place and not at the old one.
    world.Service<engine::PhysicsWorld>().SyncTransforms();
  }
};

TEST_F(SeeThroughWalls, AWallBetweenCameraAndCharacterFadesAndIsRestoredWhenTheViewClears) {
  engine::MeshRenderer* wall = Wall("Wall A", {0, 0, -5});
  // The camera starts at the origin and reaches (0, 0, -10) in the first frame; the second frame
  // begins with it in place, with the wall at z = -5 ahead of it.
  Step(2);
  ASSERT_EQ(follow->LastSpringedObject(), &wall->gameObject());
  ASSERT_EQ(wall->materialCount(), 1);
  EXPECT_TRUE(wall->material() == hide);

  // The wall is 4 wide, so at x = 20 it spans 18 to 22 and the ray along x = 0 passes it by.
  Move(wall, {20, 0, -5});
  Step();
  EXPECT_EQ(follow->LastSpringedObject(), nullptr);
  ASSERT_EQ(wall->materialCount(), 2) << "its own list comes back whole";
  EXPECT_TRUE(wall->materials()[0] == brick);
  EXPECT_TRUE(wall->materials()[1] == brick);
}

TEST_F(SeeThroughWalls, OnlyOneWallIsSeeThroughAtATime) {
  engine::MeshRenderer* a = Wall("Wall A", {0, 0, -5});
  engine::MeshRenderer* b = Wall("Wall B", {20, 0, -3});
  Step(2);
  ASSERT_EQ(follow->LastSpringedObject(), &a->gameObject());
  // Both walls change places before a single frame runs, so that one frame has to give A its
  // materials back and fade B.
  Move(a, {-20, 0, -5});
  Move(b, {0, 0, -3});
  Step();
  EXPECT_EQ(follow->LastSpringedObject(), &b->gameObject());
  EXPECT_TRUE(b->material() == hide);
  EXPECT_TRUE(a->material() == brick);
  EXPECT_EQ(a->materialCount(), 2);
}

TEST_F(SeeThroughWalls, ATriggerInFrontOfTheWallDoesNotHideIt) {
  engine::MeshRenderer* wall = Wall("Wall A", {0, 0, -5});
  engine::GameObject* bush = world.CreateObject("Bush");
  // The trigger spans z = -8.5 to -7.5, between the camera at -10 and the wall at -5. The ray
  // therefore reaches it first and must pass through.
  bush->transform().SetPosition({0, 0, -8});
  auto* volume = bush->AddComponent<engine::BoxCollider>();
  volume->isTrigger = true;
  volume->size = {3, 3, 1};
  Step(2);
  EXPECT_EQ(follow->LastSpringedObject(), &wall->gameObject());
}

TEST_F(SeeThroughWalls, AnObjectWithoutTheWallTagStaysAsItIs) {
  engine::MeshRenderer* crate = Wall("Crate", {0, 0, -5}, "Untagged");
  Step(3);
  EXPECT_EQ(follow->LastSpringedObject(), nullptr);
  EXPECT_TRUE(crate->material() == brick);
}

TEST_F(SeeThroughWalls, ACameraThatGoesAwayGivesTheWallBack) {
  engine::MeshRenderer* wall = Wall("Wall A", {0, 0, -5});
  Step(2);
  ASSERT_TRUE(wall->material() == hide);
  // Removes just the follow component; its object and the wall stay. The component holds the
  // wall's own materials while it is faded, so it must return them as it goes.
  world.Destroy(follow);
  Step();
  EXPECT_TRUE(wall->material() == brick);
}

TEST_F(SeeThroughWalls, TheWallsStayOffUnlessSwitchedOn) {
  follow->enableWallHitSpring = false;
  engine::MeshRenderer* wall = Wall("Wall A", {0, 0, -5});
  Step(3);
  EXPECT_TRUE(wall->material() == brick);
}

// The player's camera.
struct PlayerCamera : CameraWorld<FollowCameraControls> {
  // The start values are set before the first frame, because that is when the component copies
  // them over its current pitch, heading and distance.
  PlayerCamera() {
    follow->startXRotation = 30;
    follow->startYRotation = 0;
    follow->startZoomDistance = 10;
  }
};

TEST_F(PlayerCamera, StartsAtItsStartValues) {
  follow->xRotation = 80;
  Step();
  EXPECT_FLOAT_EQ(follow->xRotation, 30);
  EXPECT_FLOAT_EQ(follow->zoomDistance, 10);
}

TEST_F(PlayerCamera, WithoutSmoothingAMovementTurnsOnceByAxisTimesSpeed) {
  Step();
  InputManager::SetAxis("Mouse X", 2);
  Step();
  // The default turning speed is 5 per unit of axis, and frame time plays no part: 2 * 5 = 10
  // degrees. Below, 1 on the vertical axis is subtracted, 30 - 5 = 25.
  EXPECT_FLOAT_EQ(follow->yRotation, 10);
  InputManager::SetAxis("Mouse X", 0);
  Step(3);
  EXPECT_FLOAT_EQ(follow->yRotation, 10) << "the turn stops with the movement";

  InputManager::SetAxis("Mouse Y", 1);  // up tilts the camera up
  Step();
  EXPECT_FLOAT_EQ(follow->xRotation, 25);
}

// The first frame turns by the full 10 degrees, as it does without smoothing. After the axis
// returns to 0 each frame adds a smaller rest, and over two seconds the rests add up to more than
// another 10.
TEST_F(PlayerCamera, WithSmoothingTheTurnGoesOnAndDiesOut) {
  follow->smoothRotateY = true;
  Step();
  InputManager::SetAxis("Mouse X", 2);
  Step();
  InputManager::SetAxis("Mouse X", 0);
  const float first = follow->yRotation;
  EXPECT_FLOAT_EQ(first, 10);
  Step();
  const float second = follow->yRotation - first;
  EXPECT_GT(second, 0);
  EXPECT_LT(second, 10);
  Step(120);
  const float settled = follow->yRotation;
  Step(10);
  EXPECT_NEAR(follow->yRotation, settled, 1e-3) << "dies out";
  EXPECT_GT(settled, 20);
}

TEST_F(PlayerCamera, LimitsHoldPitchAndDistance) {
  follow->limitXRotation = true;
  follow->minXRotation = 10;
  follow->maxXRotation = 60;
  follow->limitZoomDistance = true;
  follow->minZoomDistance = 5;
  follow->maxZoomDistance = 12;
  Step();
  // Both inputs overshoot by far, so the limits alone decide the result. For the distance, 10 + 3
  // * 5 = 25 is held at 12, and later 12 - 15 = -3 is held at 5.
  InputManager::SetAxis("Mouse Y", -100);
  InputManager::SetAxis("Mouse ScrollWheel", 3);
  Step();
  EXPECT_FLOAT_EQ(follow->xRotation, 60);
  EXPECT_FLOAT_EQ(follow->zoomDistance, 12);
  InputManager::SetAxis("Mouse Y", 100);
  InputManager::SetAxis("Mouse ScrollWheel", -3);
  Step();
  EXPECT_FLOAT_EQ(follow->xRotation, 10);
  EXPECT_FLOAT_EQ(follow->zoomDistance, 5);
}

TEST_F(PlayerCamera, SwitchedOffAxesAreNotRead) {
  follow->updateRotation = false;
  follow->updateZoom = false;
  // The general rotation switch is off, yet the one for the heading alone still lets it turn, by 1
  // * 5 = 5 degrees. Pitch and distance have no switch left on and keep their start values.
  follow->updateRotationY = true;
  Step();
  InputManager::SetAxis("Mouse X", 1);
  InputManager::SetAxis("Mouse Y", 1);
  InputManager::SetAxis("Mouse ScrollWheel", 1);
  Step();
  EXPECT_FLOAT_EQ(follow->yRotation, 5);
  EXPECT_FLOAT_EQ(follow->xRotation, 30);
  EXPECT_FLOAT_EQ(follow->zoomDistance, 10);
}

// An angle beyond 360 either way is moved by one full turn, then clamped. So -400 becomes -40,
// while -800 becomes -440 and is held at -360. Exactly 360 is not beyond and stays, and -5 is not
// wrapped, so it is clamped to 0.
TEST(ClampAngle, WrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, expected;
  } cases[] = {{-400, -360, 360, -40}, {400, -360, 360, 40}, {-800, -360, 360, -360}, {50, 0, 45, 45},
               {370, 0, 45, 10},       {-5, 0, 45, 0},       {360, -360, 360, 360}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(FollowCameraControls::ClampAngleBetweenMinAndMax(c.angle, c.min, c.max), c.expected)
        << c.angle << " in " << c.min << ".." << c.max;
}

// A store on disk that a second runtime opens after the first has gone: a restart of the game.
struct StoredCamera : ::testing::Test {
  // The folder carries the name of the running test, so tests that run side by side do not share a
  // store.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("arena-camera-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  StoredCamera() { std::filesystem::remove_all(dir); }
  ~StoredCamera() override { std::filesystem::remove_all(dir); }

  // One run of the game on the given folder. It has no target: the angles and the distance are
  // read, changed and stored without one.
  struct Run {
    engine::World world;
    engine::WorldScope scope{world};
    FollowCameraControls* follow = nullptr;
    explicit Run(const std::filesystem::path& dir) {
      world.Service<engine::Platform>().mobile = true;
      EXPECT_TRUE(engine::AttachProfileStore(world.Service<engine::Preferences>(), dir.string()));
      engine::GameObject* o = world.CreateObject("Main Camera");
      o->AddComponent<engine::Camera>();
      // Stays open until the constructor ends, so saving and the start values are set on the
      // component while the world still counts as under construction.
      engine::World::ConstructionScope build(world);
      follow = o->AddComponent<FollowCameraControls>();
      follow->isSaveCamera = true;
      follow->startXRotation = 30;
      follow->startZoomDistance = 10;
    }
  };
};

TEST_F(StoredCamera, ARestartRestoresPitchHeadingAndDistance) {
  {
    Run first(dir);
    // Lets the start values settle before any input. The next frame then gives a heading of 3 * 5
    // = 15, a pitch of 30 + 2 * 5 = 40 and a distance of 10 + 0.4 * 5 = 12.
    first.world.Step(FRAME);
    EXPECT_FLOAT_EQ(first.follow->xRotation, 30) << "nothing stored yet: the start values";
    InputManager::SetAxis("Mouse X", 3);
    InputManager::SetAxis("Mouse Y", -2);
    InputManager::SetAxis("Mouse ScrollWheel", 0.4f);
    first.world.Step(FRAME);
    InputManager::SetAxis("Mouse X", 0);
    InputManager::SetAxis("Mouse Y", 0);
    InputManager::SetAxis("Mouse ScrollWheel", 0);
    first.world.Step(FRAME);  // stores what the previous frame left
    EXPECT_FLOAT_EQ(first.follow->yRotation, 15);
  }
  Run second(dir);
  // The second run has the same start values of 30 and 10, so 40 and 12 show that stored values
  // win over them.
  second.world.Step(FRAME);
  EXPECT_FLOAT_EQ(second.follow->xRotation, 40);
  EXPECT_FLOAT_EQ(second.follow->yRotation, 15);
  EXPECT_FLOAT_EQ(second.follow->zoomDistance, 12);
  auto& prefs = second.world.Service<engine::Preferences>();
  EXPECT_FLOAT_EQ(prefs.GetFloat("GAMEPLAY_YRotation"), 15);
}

TEST_F(PlayerCamera, AStoredAngleThatIsNotANumberKeepsTheStartValue) {
  engine::LogCapture log;
  auto& prefs = world.Service<engine::Preferences>();
  // The bad pitch is stored next to a good distance to show that each value is judged by itself:
  // the pitch falls back to 30 while the distance of 8 is still taken. A NaN let through would
  // spread into the camera's position, which the last check rules out.
  prefs.SetFloat("GAMEPLAY_XRotation", std::numeric_limits<float>::quiet_NaN());
  prefs.SetFloat("GAMEPLAY_ZoomDistance", 8);
  follow->isSaveCamera = true;
  Step();
  EXPECT_FLOAT_EQ(follow->xRotation, 30);
  EXPECT_FLOAT_EQ(follow->zoomDistance, 8);
  EXPECT_TRUE(log.Contains("stored GAMEPLAY_XRotation is not a number"));
  EXPECT_TRUE(std::isfinite(CameraPosition().y));
}

// Counts the writes that reach the store.
class CountingBackend : public engine::PreferencesBackend {
 public:
  // Keeps the values in a memory backend of its own and passes calls on to it. The counter belongs
  // to the caller and is touched only in Set, so reads and deletions do not count.
  explicit CountingBackend(int* writes) : inner_(engine::MakeMemoryPreferencesBackend()), writes_(writes) {}
  std::optional<engine::PreferenceValue> Get(std::string_view key) const override { return inner_->Get(key); }
  void Set(std::string_view key, const engine::PreferenceValue& value) override {
    ++*writes_;
    inner_->Set(key, value);
  }
  void Delete(std::string_view key) override { inner_->Delete(key); }
  void DeleteAll() override { inner_->DeleteAll(); }
  void Flush() override {}

 private:
  std::unique_ptr<engine::PreferencesBackend> inner_;
  int* writes_;
};

TEST_F(PlayerCamera, AStillCameraWritesNothingToTheStore) {
  int writes = 0;
  world.Service<engine::Preferences>().SetBackend(std::make_unique<CountingBackend>(&writes));
  follow->isSaveCamera = true;
  follow->savePrefsPrefix = "TEST";
  // Even the start values are not written, though the store is empty: a save needs a change, not
  // just a missing key.
  Step(30);
  EXPECT_EQ(writes, 0);
  InputManager::SetAxis("Mouse X", 1);
  Step();
  InputManager::SetAxis("Mouse X", 0);
  Step(30);
  // Only the heading changed, but pitch, heading and distance are stored together, which makes
  // three writes. The 30 frames after the turn add none.
  EXPECT_EQ(writes, 3) << "one write of each value after the turn";
  EXPECT_FLOAT_EQ(world.Service<engine::Preferences>().GetFloat("TEST_YRotation"), 5);
}

// Aim assist: a target box ahead and to the right of the camera's line of sight.
struct AimAssist : PlayerCamera {
  engine::BoxCollider* box = nullptr;
  AimAssist() {
    // With no pitch the camera stands at (0, 0, -10) and looks along +z. The enemy's centre is 1
    // to the right of that line, inside the assist radius of 1.5, and 18 ahead, inside the reach
    // of 30.
    follow->startXRotation = 0;
    follow->enableAimAssist = true;
    follow->aimAssistRadius = 1.5f;
    follow->aimAssistDistance = 30;
    follow->aimAssistYSpeed = 60;  // a degree a frame
    follow->enableAimAssistX = false;
    engine::GameObject* o = world.CreateObject("Enemy");
    o->transform().SetPosition({1, 0, 8});
    box = o->AddComponent<engine::BoxCollider>();
  }
};

// Returning true refuses the object that was hit. The count proves that the listener was asked, so
// a camera that stays still cannot be explained by a search that found nothing.
class AvoidEverything : public game::IAimAssistAvoidanceListener {
 public:
  int asked = 0;
  bool AvoidAimAssist(const engine::RaycastHit&) override {
    ++asked;
    return true;
  }
};

TEST_F(AimAssist, TurnsTowardsTheObjectAtItsSpeed) {
  Step(2);
  ASSERT_TRUE(follow->aimAssistHit().has_value());
  EXPECT_EQ(follow->aimAssistHit()->collider, box);
  EXPECT_GT(follow->yRotation, 0.f) << "towards the box, on the right";
  // 60 degrees a second at 60 frames a second is 1 degree a frame, so two frames allow 2 at most;
  // the small extra covers rounding.
  EXPECT_LE(follow->yRotation, 2.f + 1e-3f) << "at most one degree a frame";
  Step(120);
  // Turning moves the camera round the character, so it settles once it looks straight at the box.
  const Vec3 toBox = box->transform().position() - CameraPosition();
  EXPECT_LT(engine::Angle(camera->transform().forward(), toBox), 0.5f);
  EXPECT_FLOAT_EQ(follow->xRotation, 0) << "pitch assist is off";
}

TEST_F(AimAssist, AListenerCanKeepItFromTurning) {
  AvoidEverything listener;
  follow->SetAimAssistAvoidanceListener(&listener);
  Step(10);
  EXPECT_GT(listener.asked, 0);
  EXPECT_FALSE(follow->aimAssistHit().has_value());
  EXPECT_FLOAT_EQ(follow->yRotation, 0);
  // The camera keeps a plain pointer to the listener, which is a local of this test and ends
  // before the fixture's world does, so it is taken out first.
  follow->SetAimAssistAvoidanceListener(nullptr);
}

TEST_F(AimAssist, AnObjectOutsideTheAngleIsSkipped) {
  // Seen from the character at the origin the box lies about 4 degrees off the camera's line.
  follow->aimAssistAngleLessThan = 3;
  Step(10);
  EXPECT_FALSE(follow->aimAssistHit().has_value());
  follow->aimAssistAngleLessThan = 10;
  // Nothing but the angle limit has changed, so a hit now shows that the limit alone kept the box
  // out before.
  Step(2);
  EXPECT_TRUE(follow->aimAssistHit().has_value());
}

TEST(ResponsiveCameraViewport, BandsAboveAndBelowOnANarrowerScreenBesideOnAWiderOne) {
  // The result is x, y, width and height as shares of the window. 1024 by 768 is 1.333 against a
  // wanted 1.778, so the picture takes 0.75 of the height and the rest is split into two bands of
  // 0.125.
  const engine::Vec4 narrow = game::ResponsiveCamera::ViewportFor(1024, 768, 16, 9);
  EXPECT_NEAR(narrow.x, 0, 1e-5);
  EXPECT_NEAR(narrow.y, 0.125f, 1e-5);
  EXPECT_NEAR(narrow.z, 1, 1e-5);
  EXPECT_NEAR(narrow.w, 0.75f, 1e-5);
  // Here the window is 4/3 as wide as wanted, so the picture takes 1 / (4/3) = 0.75 of the width,
  // with 0.125 left on each side.
  const engine::Vec4 wide = game::ResponsiveCamera::ViewportFor(2560, 1080, 16, 9);  // s = 4/3
  EXPECT_NEAR(wide.x, 0.125f, 1e-5);
  EXPECT_NEAR(wide.y, 0, 1e-5);
  EXPECT_NEAR(wide.z, 0.75f, 1e-5);
  EXPECT_NEAR(wide.w, 1, 1e-5);
}

TEST_F(Placement, AResponsiveCameraLetterboxesTheWindow) {
  // Added to the camera's own object, since that is where it looks for the camera whose rect it
  // sets.
  auto* responsive = camera->gameObject().AddComponent<game::ResponsiveCamera>();
  responsive->targetWidth = 16;
  responsive->targetHeight = 9;
  world.Service<engine::Window>().SetSize(1024, 768);
  Step();
  EXPECT_NEAR(camera->rect.y, 0.125f, 1e-5);
  EXPECT_NEAR(camera->rect.w, 0.75f, 1e-5);
  EXPECT_EQ(responsive->TempCamera(), camera);
}

// The shipped camera: a match scene places the template and the local character binds to it.
TEST(GameCameraTemplate, FollowsATargetAndFadesWallsWithASeeThroughMaterial) {
  engine::World world;
  engine::WorldScope scope(world);
  auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
  ASSERT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
  std::vector<engine::ContentError> errors;
  ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library, &errors))
      << engine::JoinContentErrors(errors);
  engine::GameObject* o = world.InstantiateTemplate("GameCamera");
  ASSERT_NE(o, nullptr);
  auto* follow = o->GetComponent<FollowCamera>();
  ASSERT_NE(follow, nullptr);
  ASSERT_NE(follow->CacheCamera(), nullptr);
  EXPECT_EQ(engine::Camera::Main(world), follow->CacheCamera());
  EXPECT_TRUE(follow->enableWallHitSpring);
  EXPECT_TRUE(follow->HideMaterial.isTransparent());
  engine::GameObject* player = world.CreateObject("Player");
  player->transform().SetPosition({5, 0, 5});
  follow->target = player;
  world.Step(FRAME);
  // Measures from the look-at point and compares with the component's own distance, so the check
  // holds whatever angles the template sets. The player is not rotated, which is why the offset
  // can be added as it is.
  EXPECT_NEAR(glm::length(o->transform().position() - (Vec3(5, 0, 5) + follow->targetOffset)),
              follow->zoomDistance, 1e-3);
}

}  // namespace
