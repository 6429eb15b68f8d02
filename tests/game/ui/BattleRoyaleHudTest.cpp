// The battle-royale parts of the match screen on a running offline match, against a zone controller
// and an extension whose state the test sets: the status texts and drop control, the rank result, the
// overhead capture and the minimap's marker and circles.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/match/IBattleRoyaleCharacter.h"
#include "game/match/IBattleRoyaleZone.h"
#include "game/match/OfflineMatchFixture.h"
#include "game/ui/BRMiniMapCamera.h"
#include "game/ui/UIBRGameplay.h"
#include "game/ui/UIBRMinimap.h"

namespace {

using game::BRState;

// Hands out whatever the test last wrote to status, so a change reaches the screen at its next
// update. IsWaitingForPlayers is worked out from the same field, which keeps the two answers in
// agreement.
class TestZone : public engine::Component, public game::IBattleRoyaleZone {
 public:
  game::BRZoneStatus status;
  bool IsWaitingForPlayers() const override { return status.currentState == BRState::WaitingForPlayers; }
  game::BRZoneStatus ZoneStatus() const override { return status; }
};

// CmdCharacterSpawn counts the request and leaves spawned alone. A test can therefore look at the
// screen between the click and the drop, and decides itself when the character has landed.
class TestExtension : public engine::Component, public game::IBattleRoyaleCharacter {
 public:
  bool spawned = false;
  int spawnRequests = 0;
  bool IsSpawned() const override { return spawned; }
  void SendRankResult(int32_t) override {}
  void CmdCharacterSpawn() override { ++spawnRequests; }
};

engine::Text* AddText(engine::World& w, const char* name, engine::GameObject* parent) {
  return w.CreateObject(name, parent)->AddComponent<engine::Text>();
}

// The pointers are filled in SetUp and used by the tests without null checks, so a new element has
// to be created there as well as declared here.
struct BattleRoyaleHud : matchtest::OfflineMatch {
  TestZone* zone = nullptr;
  game::UIBRGameplay* status = nullptr;
  engine::GameObject *spawn = nullptr, *canSpawn = nullptr, *rankResult = nullptr;
  engine::Text *rank = nullptr, *state = nullptr, *alive = nullptr, *time = nullptr;
  engine::Image* gauge = nullptr;

  void SetUp() override {
    OfflineMatch::SetUp();
    // A fatal failure in the base SetUp ends only that function. Without this check the code would
    // go on to build a screen over a match that did not start.
    if (HasFatalFailure()) return;
    Play(rules.dm);
    if (HasFatalFailure()) return;
    // Stays open to the end of SetUp, so the screen component is added and gets all its references
    // within one construction scope.
    engine::World::ConstructionScope construction(world);
    zone = world.CreateObject("Zone")->AddComponent<TestZone>();
    engine::GameObject* root = world.CreateObject("BR UI");
    spawn = world.CreateObject("Drop", root);
    // Nested under the drop control, yet the tests read its own active flag, so the screen must
    // switch it separately.
    canSpawn = world.CreateObject("CanDrop", spawn);
    rankResult = world.CreateObject("RankResult", root);
    rank = AddText(world, "Rank", rankResult);
    state = AddText(world, "State", root);
    alive = AddText(world, "Alive", root);
    time = AddText(world, "Time", root);
    gauge = world.CreateObject("Gauge", root)->AddComponent<engine::Image>();
    status = root->AddComponent<game::UIBRGameplay>();
    status->uiSpawn = spawn;
    status->uiCanSpawn = canSpawn;
    status->uiRankResult = rankResult;
    status->textRank = rank;
    status->textGameState = state;
    status->textAlivePlayers = alive;
    status->textCurrentTimeCount = time;
    status->currentTimeCountGage = gauge;
  }
  // Changes these three fields and leaves counts, centres and radii as they were. Duration less
  // countdown is the time already spent in the phase: 20 and 18 mean 2 seconds in. The screen
  // shows it after the next Step.
  void Phase(BRState s, float duration, float countdown) {
    zone->status.currentState = s;
    zone->status.currentDuration = duration;
    zone->status.currentCountdown = countdown;
  }
};

}  // namespace

TEST_F(BattleRoyaleHud, TheStatusShowsEachPhasesCountdownAndItsLine) {
  zone->status.countAliveCharacters = 7;
  // Above a thousand on purpose, to bring out the thousands separator in "7/1,200".
  zone->status.countAllCharacters = 1200;
  Phase(BRState::WaitingForPlayers, 100, 75.4f);
  Step();
  EXPECT_FALSE(rankResult->activeSelf()) << "the rank panel starts hidden";
  // 75.4 seconds are shown as whole seconds: one minute and 15.
  EXPECT_EQ(time->text, "01:15");
  EXPECT_EQ(alive->text, "7/1,200");
  // The gauge shows the share of the phase that has passed, 24.6 of 100 seconds or 0.246, so it
  // fills up as the countdown falls.
  EXPECT_NEAR(gauge->fillAmount, (100 - 75.4f) / 100, 1e-5f);
  EXPECT_EQ(state->text, "Waiting for players...\n01:15");
  EXPECT_TRUE(state->gameObject().activeSelf());

  // A null text marks a row where the line is hidden and its content does not matter. The
  // first-circle row is 20 seconds into its phase and still shown, so the time limit on the shrink
  // lines does not apply to it.
  struct Case {
    BRState state;
    float duration, countdown;
    bool shown;
    const char* text;
  } cases[] = {
      {BRState::WaitingForFirstCircle, 30, 10, true, "Safe zone will appear in\n00:10"},
      {BRState::ShrinkDelaying, 20, 18, true, "Safe zone shrinking in\n00:18"},     // 2 s into the delay
      {BRState::ShrinkDelaying, 20, 17.1f, true, "Safe zone shrinking in\n00:17"},  // 2.9 s
      {BRState::ShrinkDelaying, 20, 16.9f, false, nullptr},                         // 3.1 s: gone
      {BRState::Shrinking, 20, 19, true, "Safe zone is shrinking"},
      {BRState::Shrinking, 20, 5, false, nullptr},
      {BRState::LastCircle, 0, 0, false, nullptr},
  };
  for (const auto& c : cases) {
    Phase(c.state, c.duration, c.countdown);
    Step();
    EXPECT_EQ(state->gameObject().activeSelf(), c.shown)
        << static_cast<int>(c.state) << " at " << c.countdown;
    if (c.text) {
      EXPECT_EQ(state->text, c.text);
    }
  }
  // The loop ends on LastCircle with a duration of 0. Dividing the elapsed time by it would give
  // 0/0, which is not a number, so the gauge needs this case of its own.
  EXPECT_FLOAT_EQ(gauge->fillAmount, 1.f) << "a phase without a duration reads full";
}

TEST_F(BattleRoyaleHud, TheZoneLinesBackingComesAndGoesWithTheLine) {
  engine::GameObject* backing;
  {
    engine::World::ConstructionScope construction(world);
    backing = world.CreateObject("StateBacking", &status->gameObject());
  }
  // SetUp put the text directly under the root. It moves into the backing, so that hiding the
  // backing hides the line too.
  state->gameObject().transform().SetParent(&backing->transform());
  // With this field set, the screen switches the backing and leaves the text on. In the test above
  // it is unset, and there the text object itself is switched.
  status->uiGameState = backing;
  Phase(BRState::ShrinkDelaying, 20, 18);
  Step();
  EXPECT_TRUE(backing->activeSelf());
  EXPECT_TRUE(state->gameObject().activeSelf()) << "the line itself stays on inside its backing";
  EXPECT_EQ(state->text, "Safe zone shrinking in\n00:18");
  // Ten seconds into the delay, well past the warning that a new delay starts with.
  Phase(BRState::ShrinkDelaying, 20, 10);
  Step();
  EXPECT_FALSE(backing->activeSelf()) << "past the warning's seconds";
  Phase(BRState::LastCircle, 0, 0);
  Step();
  EXPECT_FALSE(backing->activeSelf());
}

TEST_F(BattleRoyaleHud, TheDropControlShowsWhileThePlayerIsAboard) {
  Phase(BRState::WaitingForPlayers, 10, 5);
  Step();
  EXPECT_FALSE(spawn->activeSelf()) << "nobody drops while the match waits";
  Phase(BRState::WaitingForFirstCircle, 30, 25);
  // Two conditions are kept apart: the outer control follows whether the player is still aboard,
  // and the inner mark also needs the spawner to be over the allowed area.
  zone->status.spawnerInsideSpawnableArea = false;
  Step();
  EXPECT_TRUE(spawn->activeSelf()) << "no extension counts as aboard";
  EXPECT_FALSE(canSpawn->activeSelf());
  TestExtension* extension;
  {
    engine::World::ConstructionScope construction(world);
    // Added after the screen has already run without one, so the screen must pick up an extension
    // that arrives late.
    extension = LocalCharacter()->gameObject().AddComponent<TestExtension>();
  }
  zone->status.spawnerInsideSpawnableArea = true;
  Step();
  EXPECT_TRUE(spawn->activeSelf());
  EXPECT_TRUE(canSpawn->activeSelf());
  // The click only sends the request on. The control stays until the extension reports the
  // character as spawned, which the test does next.
  status->OnClickSpawn();
  EXPECT_EQ(extension->spawnRequests, 1);
  extension->spawned = true;
  Step();
  EXPECT_FALSE(spawn->activeSelf());
  // The area flag is still true, so the mark goes off because the character has spawned.
  EXPECT_FALSE(canSpawn->activeSelf());
}

TEST_F(BattleRoyaleHud, TheRankResultNeedsAZoneController) {
  // The zone supplies the total behind the slash; the rank itself is passed in.
  zone->status.countAllCharacters = 10;
  status->ShowRankResult(3);
  EXPECT_TRUE(rankResult->activeSelf());
  EXPECT_EQ(rank->text, "3/10");
  // Hidden by hand, so a second ShowRankResult that wrongly opened the panel would be noticed.
  rankResult->SetActive(false);
  world.Destroy(&zone->gameObject());
  // Gives the destruction a frame before the next call looks for a zone.
  Step();
  // A different rank from the first call, so a rewritten text would differ from the old "3/10".
  status->ShowRankResult(1);
  EXPECT_FALSE(rankResult->activeSelf());
  EXPECT_EQ(rank->text, "3/10");
}

TEST_F(BattleRoyaleHud, ASecondStatusScreenStandsDown) {
  // Checked before the second screen exists, so the later check shows that the first one kept its
  // place.
  EXPECT_EQ(game::UIBRGameplay::Singleton(), status);
  engine::GameObject* other = world.CreateObject("Other BR UI");
  other->AddComponent<game::UIBRGameplay>();
  Step();
  EXPECT_EQ(game::UIBRGameplay::Singleton(), status);
}

namespace {

// An overhead camera 100 units across over the origin, a 400 x 400 panel with a 200 x 200 frame
// whose size the minimap takes, a map picture, a marker and two circles.
struct Minimap : BattleRoyaleHud {
  engine::Camera* camera = nullptr;
  game::BRMiniMapCamera* overhead = nullptr;
  game::UIBRMinimap* minimap = nullptr;
  engine::RectTransform *frame = nullptr, *marker = nullptr, *current = nullptr, *next = nullptr;
  engine::Image* map = nullptr;

  void SetUp() override {
    BattleRoyaleHud::SetUp();
    if (HasFatalFailure()) return;
    engine::World::ConstructionScope construction(world);
    engine::GameObject* cam = world.CreateObject("Overhead");
    cam->transform().SetPosition({0, 60, 0});
    // Pitched straight down, which puts world +X to the right of the map and world +Z at the top.
    cam->transform().SetEulerAngles({90, 0, 0});
    camera = cam->AddComponent<engine::Camera>();
    camera->orthographic = true;
    // Orthographic size is half the height of the view, so 50 covers 100 world units. On the
    // 200-wide map one unit is then 2 map units, the scale behind most of the positions expected
    // below.
    camera->orthographicSize = 50;
    camera->backgroundColor = {0.2f, 0.6f, 0.3f, 1};
    overhead = cam->AddComponent<game::BRMiniMapCamera>();

    engine::GameObject* panel = world.CreateObject("Panel");
    panel->AddComponent<engine::RectTransform>()->sizeDelta = {400, 400};
    engine::GameObject* f = world.CreateObject("Frame", panel);
    frame = f->AddComponent<engine::RectTransform>();
    // Both anchors sit in one corner, so sizeDelta is the frame's real size. The corner and the
    // offset of 30 also give the minimap something to change when it centres the frame.
    frame->anchorMin = {0, 0};
    frame->anchorMax = {0, 0};
    frame->sizeDelta = {200, 200};
    frame->anchoredPosition = {30, 30};
    const auto element = [&](const char* name) {
      engine::GameObject* o = world.CreateObject(name, f);
      auto* rt = o->AddComponent<engine::RectTransform>();
      o->AddComponent<engine::Image>();
      return rt;
    };
    map = element("Map")->GetComponent<engine::Image>();
    current = element("Current");
    next = element("Next");
    marker = element("Player");
    // uiMapSize is left at its default, which makes the minimap take its size from the frame.
    minimap = panel->AddComponent<game::UIBRMinimap>();
    minimap->container = frame;
    minimap->uiMap = map;
    minimap->uiPlayer = marker;
    minimap->uiCurrentCircle = current;
    minimap->uiNextCircle = next;
  }
  // Moves the character directly; the marker follows at the next Step. The yaw is in degrees about
  // the vertical axis.
  void PlacePlayer(engine::Vec3 p, float yaw = 0) {
    LocalCharacter()->transform().SetPosition(p);
    LocalCharacter()->transform().SetEulerAngles({0, yaw, 0});
  }
  static void ExpectAt(const engine::RectTransform* rt, engine::Vec2 at, const char* what) {
    EXPECT_NEAR(rt->anchoredPosition.x, at.x, 0.01f) << what;
    EXPECT_NEAR(rt->anchoredPosition.y, at.y, 0.01f) << what;
  }
};

}  // namespace

TEST_F(Minimap, TheOverheadCameraCapturesItsPictureOnceAndSwitchesOff) {
  ASSERT_NE(camera->targetTexture, nullptr);
  EXPECT_EQ(camera->targetTexture->width(), 512);
  EXPECT_EQ(camera->targetTexture->height(), 512);
  EXPECT_EQ(camera->targetTexture->depthBits(), 16);
  // The render target is ready after SetUp, but the picture itself exists only once a frame has
  // run.
  EXPECT_EQ(overhead->mapTexture(), nullptr);
  Step();
  ASSERT_NE(overhead->mapTexture(), nullptr);
  EXPECT_EQ(overhead->mapTexture()->width(), 512);
  EXPECT_FALSE(camera->enabled());
  // Without graphics the picture holds what the camera cleared to.
  const engine::Color c = overhead->mapTexture()->GetPixel(100, 100);
  EXPECT_NEAR(c.g, 0.6f, 0.01f);
  // Kept to compare identity: after three more frames it must be the same texture, not a new one
  // with the same content.
  const auto captured = overhead->mapTexture();
  Steps(3);
  EXPECT_EQ(overhead->mapTexture(), captured) << "captured once per scene";
  EXPECT_EQ(map->shownTexture(), captured);
}

TEST_F(Minimap, AZeroMapSizeTakesTheFramesSizeAndCentresTheFrame) {
  EXPECT_FLOAT_EQ(minimap->uiMapSize.x, 200);
  EXPECT_FLOAT_EQ(minimap->uiMapSize.y, 200);
  EXPECT_EQ(frame->anchorMin, engine::Vec2(0.5f, 0.5f));
  EXPECT_EQ(frame->sizeDelta, engine::Vec2(200, 200));
  EXPECT_EQ(frame->anchoredPosition, engine::Vec2(0, 0));
  // At 2 map units for each world unit this puts the marker at 98 and -98, just within the
  // half-width of 100.
  PlacePlayer({49, 0, -49});
  Step();
  // A player near the corner of the view stays inside the frame.
  EXPECT_LE(std::fabs(marker->anchoredPosition.x), 100.f);
  EXPECT_LE(std::fabs(marker->anchoredPosition.y), 100.f);
  EXPECT_EQ(map->rectTransform().sizeDelta, engine::Vec2(200, 200));
}

TEST_F(Minimap, AMapSizeTakenFromTheFrameFollowsItsPlace) {
  // Another screen shape places the minimap smaller: the frame keeps its margin and the map fills it.
  frame->gameObject().transform().parent()->gameObject().GetComponent<engine::RectTransform>()->sizeDelta = {
      300, 260};
  Step();
  // The panel was 400 x 400 around a 200 x 200 frame, which leaves 200 on each axis for the
  // margins. A panel of 300 x 260 less the same 200 gives 100 x 60.
  EXPECT_EQ(minimap->uiMapSize, engine::Vec2(100, 60));
  EXPECT_EQ(frame->sizeDelta, engine::Vec2(100, 60));
  EXPECT_EQ(map->rectTransform().sizeDelta, engine::Vec2(100, 60));
  PlacePlayer({25, 0, 0});
  Step();
  ExpectAt(marker, {25, 0}, "a quarter of the view to the right of a map 100 across");
}

TEST_F(Minimap, WithoutTheLockThePlayerMovesOverAStillMap) {
  PlacePlayer({0, 0, 0});
  Step();
  ExpectAt(marker, {0, 0}, "a player under the camera is at the frame's centre");
  ExpectAt(&map->rectTransform(), {0, 0}, "map");
  // Offsets of 25 and -10 units double to 50 and -20. The yaw of 90 turns the marker and must not
  // move it.
  PlacePlayer({25, 0, -10}, 90);
  Step();
  ExpectAt(marker, {50, -20}, "a quarter of the view to the right, a tenth down");
  ExpectAt(&map->rectTransform(), {0, 0}, "map");
  // Facing +X the marker points right: turned a quarter clockwise.
  EXPECT_NEAR(marker->gameObject().transform().localEulerAngles().z, 270, 0.1f);
}

TEST_F(Minimap, WithTheLockThePlayerStaysCentredAndTheMapMoves) {
  minimap->lockCenterAtPlayer = true;
  // A phase with circles is needed, because they stay hidden before the first stage and their
  // position would say nothing.
  Phase(BRState::ShrinkDelaying, 10, 10);
  // With the zone at the origin, any offset of the circle comes from the shift of the map alone.
  zone->status.currentCenterPosition = zone->status.nextCenterPosition = {0, 0, 0};
  zone->status.currentRadius = zone->status.nextRadius = 10;
  PlacePlayer({25, 0, 25});
  Step();
  ExpectAt(marker, {0, 0}, "marker");
  // The player is 25 units right and up, 50 on the map, so the map moves by the opposite amount to
  // bring that spot to the centre.
  ExpectAt(&map->rectTransform(), {-50, -50}, "map");
  ExpectAt(current, {-50, -50}, "the zone moves with the map");
}

TEST_F(Minimap, CirclesShowOnceTheZoneIsUpAndCoincideAtTheFirstStage) {
  PlacePlayer({0, 0, 0});
  Phase(BRState::WaitingForPlayers, 10, 5);
  Step();
  EXPECT_FALSE(current->gameObject().activeSelf());
  EXPECT_FALSE(next->gameObject().activeSelf());
  Phase(BRState::WaitingForFirstCircle, 10, 5);
  Step();
  EXPECT_FALSE(current->gameObject().activeSelf()) << "no circle before the first stage";
  Phase(BRState::ShrinkDelaying, 10, 9);
  // A centre 10 units to the right lands at 20 on the map, and a radius of 20 gives a diameter of
  // 40 units or 80 on the map.
  zone->status.currentCenterPosition = zone->status.nextCenterPosition = {10, 0, 0};
  zone->status.currentRadius = zone->status.nextRadius = 20;
  Step();
  ASSERT_TRUE(current->gameObject().activeSelf());
  ASSERT_TRUE(next->gameObject().activeSelf());
  ExpectAt(current, {20, 0}, "current");
  EXPECT_NEAR(current->sizeDelta.x, 80, 0.01f)
      << "a radius of a fifth of the half-view spans 2 x 0.2 of the map";
  EXPECT_EQ(current->anchoredPosition, next->anchoredPosition);
  EXPECT_EQ(current->sizeDelta, next->sizeDelta);
  // Shrinking towards a smaller circle further up.
  Phase(BRState::Shrinking, 10, 5);
  // 20 units along +Z become 40 upwards, and the radius of 5 becomes a width of 20. The current
  // circle keeps its values, so the two must now be drawn apart.
  zone->status.nextCenterPosition = {10, 0, 20};
  zone->status.nextRadius = 5;
  Step();
  ExpectAt(next, {20, 40}, "next");
  EXPECT_NEAR(next->sizeDelta.x, 20, 0.01f);
  Phase(BRState::LastCircle, 0, 0);
  Step();
  EXPECT_TRUE(current->gameObject().activeSelf());
  // The circles get a ring drawn when they have no picture of their own.
  EXPECT_NE(current->GetComponent<engine::Image>()->shownTexture(), nullptr);
}
