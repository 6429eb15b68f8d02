// The battle royale in offline play: the zone's phases and shrink, the aircraft and the drops, the
// zone's damage, the permissions, ranks as characters die, and the random spawn mode.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "BattleRoyaleFixture.h"
#include "engine/core/Log.h"
#include "game/match/MatchRewardHandler.h"

namespace {

using brtest::RoyaleMatch;
using game::BRState;

TEST_F(RoyaleMatch, ThreeStagesRestShrinkRestShrinkAndEndInTheLastCircle) {
  Play(0);
  // The list starts with the present phase and grows only when the phase or circle changes, so it
  // records the order of phases and not their lengths.
  std::vector<std::pair<BRState, int32_t>> seen{{Zone()->currentState(), Zone()->currentCircle()}};
  // The phases add up to 2 + 3 + 2 + 20 + 2 + 4 = 33 seconds. The bound of 4000 frames is 80
  // seconds, so a zone that gets stuck ends in a failed comparison and not in an endless loop.
  for (int i = 0; i < 4000 && seen.back().first != BRState::LastCircle; ++i) {
    Step();
    std::pair<BRState, int32_t> now{Zone()->currentState(), Zone()->currentCircle()};
    if (now != seen.back()) seen.push_back(now);
  }
  // The circle number rises when a shrink ends, not when it begins. Three stages give two shrinks,
  // and the last stage goes straight to LastCircle without using its own delay or shrink time.
  const std::vector<std::pair<BRState, int32_t>> expected{
      {BRState::WaitingForPlayers, 0}, {BRState::WaitingForFirstCircle, 0}, {BRState::ShrinkDelaying, 0},
      {BRState::Shrinking, 0},         {BRState::ShrinkDelaying, 1},        {BRState::Shrinking, 1},
      {BRState::LastCircle, 2}};
  EXPECT_EQ(seen, expected);
  EXPECT_FLOAT_EQ(Zone()->currentRadius(), 10);
  EXPECT_EQ(Zone()->currentCenterPosition(), engine::Vec3(10, 0, 0));
  // 0.1 is the rate of the second stage, which the last shrink started from. The third stage's 0.2
  // does not take effect.
  EXPECT_FLOAT_EQ(Zone()->CurrentCircleHpRateDps, 0.1f) << "the rate of the last shrink stays";
  Steps(10);
  EXPECT_EQ(Zone()->currentCountdown(), 0);
  EXPECT_EQ(Zone()->currentDuration(), 0);
}

TEST_F(RoyaleMatch, HalfwayThroughATwentySecondShrinkTheZoneIsHalfwayToTheNextStage) {
  Play(0);
  ASSERT_TRUE(StepUntilState(BRState::Shrinking));
  EXPECT_FLOAT_EQ(Zone()->currentRadius(), 100) << "the shrink starts on the stage";
  EXPECT_FLOAT_EQ(Zone()->nextRadius(), 50);
  EXPECT_EQ(Zone()->currentDuration(), 20);
  // Ten of the twenty seconds: the radius is midway between 100 and 50, at 75, and the centre
  // midway between 0 and 10, at 5.
  StepSeconds(10);
  // The smooth countdown is set again at every whole second, so the zone is within a second's worth.
  EXPECT_NEAR(Zone()->currentRadius(), 75, 1.25f);
  // The radius changes by 2.5 a second and the centre by 0.5, so the two tolerances, 1.25 and
  // 0.25, both stand for half a second of movement.
  EXPECT_NEAR(Zone()->currentCenterPosition().x, 5, 0.25f);
  // The centre travels 10 while the radius loses 50, a ratio of one to five. At a radius of 74,
  // for example, the centre must be at 5.2. This check is tighter than the two above because
  // timing cancels out.
  EXPECT_NEAR(Zone()->currentCenterPosition().x - 5, -(Zone()->currentRadius() - 75) / 5, 0.01f)
      << "radius and centre move together";
  EXPECT_TRUE(Zone()->circleObject->activeSelf());
  // The look is scaled by the diameter, hence twice the radius.
  EXPECT_NEAR(Zone()->circleObject->transform().localScale().x, 2 * Zone()->currentRadius(), 0.01f);
}

TEST_F(RoyaleMatch, OneStageShowsRestsAndEndsWithoutShrinking) {
  // Has to be set before Play, because the scene runs it after building the zone and before the
  // match begins. The one remaining circle is the first, with radius 100.
  configure = [](engine::World&, game::BRGameplayManager& zone) { zone.patterns[0].circles.resize(1); };
  Play(0);
  EXPECT_FALSE(Zone()->circleObject->activeSelf()) << "no zone while waiting for players";
  ASSERT_TRUE(StepUntilState(BRState::ShrinkDelaying));
  EXPECT_FLOAT_EQ(Zone()->currentRadius(), 100);
  EXPECT_FLOAT_EQ(Zone()->nextRadius(), 100) << "heading for the stage it is on";
  ASSERT_TRUE(StepUntil([&] { return Zone()->currentState() != BRState::ShrinkDelaying; }, 500));
  EXPECT_EQ(Zone()->currentState(), BRState::LastCircle);
  EXPECT_FLOAT_EQ(Zone()->currentRadius(), 100);
}

TEST_F(RoyaleMatch, ZeroDurationsMoveTheZoneAndTheAircraftAtOnceWithAWarning) {
  configure = [](engine::World&, game::BRGameplayManager& zone) {
    zone.patterns[0].circles[0].shrinkDuration = 0;
    zone.patterns[0].spawnerMoveDuration = 0;
  };
  // Capturing begins before Play so that a warning given at any point of the match is caught.
  engine::LogCapture log;
  Play(0);
  ASSERT_TRUE(StepUntilState(BRState::Shrinking));
  EXPECT_TRUE(log.Contains("flight lasts 0 seconds"));
  EXPECT_EQ(Zone()->GetSpawnerPosition(), engine::Vec3(60, 20, 0)) << "at the route's end";
  EXPECT_TRUE(log.Contains("shrinks in 0 seconds"));
  // The wait above stops on the first frame in which the shrink is seen, so the radius must
  // already be at its target there.
  EXPECT_FLOAT_EQ(Zone()->currentRadius(), 50) << "shrunk in the frame it began";
  // Progress through a duration of zero is a division by zero, and a NaN centre would make every
  // later distance test fail.
  EXPECT_FALSE(std::isnan(Zone()->currentCenterPosition().x));
  ASSERT_TRUE(StepUntilState(BRState::ShrinkDelaying));
  EXPECT_EQ(Zone()->currentCircle(), 1);
  EXPECT_TRUE(Extra(Me())->isSpawned()) << "a flight that never crossed the drop area drops its riders";
}

TEST_F(RoyaleMatch, BeforeTheFlightTheAircraftIsNotOverTheDropArea) {
  Play(1);
  ASSERT_EQ(Zone()->currentState(), BRState::WaitingForPlayers);
  // The route's ends are unset until the flight: the aircraft reads as at the origin, 20 units below
  // the middle of a drop area 40 wide, which the distance test alone would count as inside.
  ASSERT_EQ(Zone()->spawnerMoveFrom(), engine::Vec3(0, 0, 0));
  Steps(5);
  EXPECT_FALSE(Zone()->IsSpawnerInsideSpawnableArea());
  EXPECT_FALSE(Zone()->ZoneStatus().spawnerInsideSpawnableArea) << "the jump control would light up";
  EXPECT_FALSE(Zone()->CanSpawnCharacter(*Me()));
  // The request is made through the same command a player uses, and the two steps after it give it
  // time to be handled. It must be dropped and not kept for later.
  Extra(Me())->CmdCharacterSpawn();
  Steps(2);
  EXPECT_FALSE(Extra(Me())->isSpawned());
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  // 600 frames are the 12 seconds of the whole flight, and the aircraft enters the area after 4.
  EXPECT_TRUE(StepUntil([&] { return Zone()->IsSpawnerInsideSpawnableArea(); }, 600))
      << "inside once it flies over";
}

TEST_F(RoyaleMatch, APlayerWhoNeverJumpsIsDroppedAsTheAircraftLeavesTheArea) {
  Play(1);  // the bot keeps the match going while the player lands
  auto* me = Extra(Me());
  EXPECT_TRUE(Zone()->CanAttack(*Me())) << "everybody may attack while waiting";
  // The permissions change with each phase: everyone may attack while waiting, riders can neither
  // attack nor be hurt, a falling character can be hurt but not attack, and ground contact
  // restores both.
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  Step();
  EXPECT_FALSE(me->isSpawned());
  EXPECT_TRUE(Me()->IsHidding());
  EXPECT_FALSE(Me()->enabled()) << "aboard, the character is switched off";
  EXPECT_FALSE(Zone()->CanAttack(*Me()));
  EXPECT_FALSE(Zone()->CanReceiveDamage(*Me(), nullptr));
  me->CmdCharacterSpawn();
  Steps(2);
  EXPECT_FALSE(me->isSpawned()) << "outside the drop area the request is ignored";
  ASSERT_TRUE(StepUntil([&] { return Zone()->IsSpawnerInsideSpawnableArea(); }, 400));
  ASSERT_TRUE(StepUntil([&] { return me->isSpawned(); }, 400));
  EXPECT_FALSE(Zone()->IsSpawnerInsideSpawnableArea()) << "dropped as the aircraft left";
  // The area ends at x = 20. The aircraft covers 120 units in 12 seconds, or 0.2 a frame, so 0.3
  // allows for the frame in which leaving is noticed and 2.5 for the sideways spread of a drop.
  EXPECT_NEAR(Me()->transform().position().x, 20, 2.5f + 0.3f);
  EXPECT_FALSE(Me()->IsHidding());
  EXPECT_TRUE(Zone()->CanReceiveDamage(*Me(), nullptr));
  EXPECT_FALSE(Zone()->CanAttack(*Me())) << "falling: not before the first ground contact";
  ASSERT_TRUE(StepUntil([&] { return me->isGroundOnce(); }, 500));
  EXPECT_TRUE(Zone()->CanAttack(*Me()));
}

TEST_F(RoyaleMatch, AJumpOverTheAreaLandsNearTheAircraftAndIsNotMovedByTheForcedDrop) {
  Play(3);
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  ASSERT_TRUE(StepUntil([&] { return Zone()->IsSpawnerInsideSpawnableArea(); }, 600));
  auto* me = Extra(Me());
  me->CmdCharacterSpawn();
  Steps(1);
  ASSERT_TRUE(me->isSpawned());
  // Read right after the jump, because the aircraft moves on every frame and the landing place is
  // measured against it.
  const engine::Vec3 aircraft = Zone()->GetSpawnerPosition();
  const engine::Vec3 landed = Me()->transform().position();
  EXPECT_LE(std::abs(landed.x - aircraft.x), 2.5f + 0.3f);
  EXPECT_LE(std::abs(landed.z - aircraft.z), 2.5f);
  ASSERT_TRUE(StepUntil([&] { return !Zone()->IsSpawnerInsideSpawnableArea(); }, 400));
  Step();
  // The forced drop happens as the aircraft leaves the area, near x = 20. A character moved by it
  // would shift by far more than half a unit unless it had jumped close to that edge.
  EXPECT_LT(std::abs(Me()->transform().position().x - landed.x), 0.5f) << "the forced drop leaves it alone";
  for (auto* bot : Bots()) EXPECT_TRUE(Extra(bot)->isSpawned()) << "every bot is off the aircraft";
}

TEST_F(RoyaleMatch, TwoCharactersDroppingTogetherLandApartNearTheAircraft) {
  Play(1);
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  ASSERT_TRUE(StepUntil([&] { return Zone()->IsSpawnerInsideSpawnableArea(); }, 600));
  ASSERT_EQ(Bots().size(), 1u);
  auto* bot = Bots().front();
  const engine::Vec3 aircraft = Zone()->GetSpawnerPosition();
  Extra(Me())->ServerCharacterSpawn();
  // The bot may already have jumped by its own timer in the frame the aircraft came in, so it is
  // dropped here only if it is still aboard.
  if (!Extra(bot)->isSpawned()) Extra(bot)->ServerCharacterSpawn();
  for (auto* c : std::vector<game::CharacterEntity*>{Me(), bot}) {
    ASSERT_TRUE(Extra(c)->isSpawned());
    EXPECT_LE(std::abs(c->transform().position().z - aircraft.z), 2.5f);
  }
  EXPECT_NE(Me()->transform().position(), bot->transform().position());
}

TEST_F(RoyaleMatch, ABotJumpsWithinAQuarterOfTheFlightAfterTheAircraftEntersTheArea) {
  configure = [](engine::World&, game::BRGameplayManager& zone) {
    // The area spans the whole route: no forced drop comes first.
    zone.spawnableArea->size = {200, 1, 200};
  };
  Play(4);
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  const double start = world.time().unscaledTime();
  for (auto* bot : Bots()) {
    EXPECT_GE(Extra(bot)->botRandomSpawn(), 0.f);
    EXPECT_LE(Extra(bot)->botRandomSpawn(), 3.f) << "a quarter of 12 seconds";
  }
  std::map<game::BotEntity*, double> jumped;
  // Each bot's time is noted once, on the first frame it is seen off the aircraft. 400 frames are
  // 8 seconds, well beyond the longest delay of 3.
  for (int i = 0; i < 400 && jumped.size() < Bots().size(); ++i) {
    Step();
    for (auto* bot : Bots())
      if (Extra(bot)->isSpawned() && !jumped.count(bot)) jumped[bot] = world.time().unscaledTime() - start;
  }
  ASSERT_EQ(jumped.size(), 4u);
  // A tenth of a second is five frames, enough for the frame in which the jump is handled and
  // noticed.
  for (auto& [bot, at] : jumped) EXPECT_NEAR(at, Extra(bot)->botRandomSpawn(), 0.1) << bot->playerName();
  EXPECT_FALSE(Extra(Me())->isSpawned()) << "the player waits for its own jump";
}

TEST_F(RoyaleMatch, OutsideTheZoneAStageRateTakesItsShareOfMaximumHitPointsEverySecond) {
  configure = [](engine::World&, game::BRGameplayManager& zone) {
    zone.patterns[0].circles[0].hpRateDps = 0.1f;
    // The long rest keeps the zone at radius 100 around the origin for the whole measurement, so
    // only the character's own position decides whether it is hurt.
    zone.patterns[0].circles[0].shrinkDelay = 60;
  };
  Play(0);
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  ASSERT_TRUE(StepUntil([&] { return Zone()->IsSpawnerInsideSpawnableArea(); }, 600));
  // Riders cannot be hurt, so the player leaves the aircraft before the damage is measured.
  Extra(Me())->CmdCharacterSpawn();
  ASSERT_TRUE(StepUntilState(BRState::ShrinkDelaying));
  // The share is rounded up to whole hit points: 0.1 of 120 gives 12 a second.
  const int32_t perSecond = static_cast<int32_t>(std::ceil(0.1f * static_cast<float>(Me()->TotalHp())));
  ASSERT_EQ(perSecond, 12) << "120 maximum hit points";
  Me()->SetHp(Me()->TotalHp());
  Me()->transform().SetPosition({100, 0, 0});  // exactly on the edge
  StepSeconds(2.5);
  EXPECT_EQ(Me()->hp(), Me()->TotalHp()) << "on the radius is inside";
  Me()->transform().SetPosition({100.5f, 0, 0});
  // The hit points are read after one step outside, so the three seconds that follow hold exactly
  // three losses: 3 * 12 = 36.
  Step();
  const int32_t before = Me()->hp();
  StepSeconds(3);
  EXPECT_EQ(before - Me()->hp(), 3 * perSecond) << "a tenth a second for three seconds";
  Me()->transform().SetPosition({0, 0, 0});
  Step();
  const int32_t inside = Me()->hp();
  StepSeconds(3);
  EXPECT_EQ(Me()->hp(), inside) << "back inside, nothing more";
}

TEST_F(RoyaleMatch, TenCharactersAreRankedTenDownToOneAsTheyDieAndTheWinnerIsTold) {
  Play(9);
  // Waits until nobody is left aboard, so every death below is that of a character in play. 1200
  // frames are 24 seconds, and the aircraft leaves the area about 10 seconds into the match.
  ASSERT_TRUE(StepUntil(
      [&] {
        for (auto* c : world.FindObjectsOfType<game::CharacterEntity>(true))
          if (!Extra(c)->isSpawned()) return false;
        return true;
      },
      1200));
  auto bots = Bots();
  ASSERT_EQ(bots.size(), 9u);
  for (size_t i = 0; i < bots.size(); ++i) {
    bots[i]->SetHp(0);
    // The rank is the number still alive at the moment of death, the dying one included: 10 for
    // the first bot, 2 for the ninth. It is checked without a step in between, so it must be given
    // at once.
    EXPECT_EQ(Extra(bots[i])->rank(), static_cast<int32_t>(10 - i)) << "death " << i + 1;
  }
  ASSERT_TRUE(StepUntil([&] { return rules.br->IsMatchEnded(); }, 50));
  // The player takes no part in the loop; the first rank comes from being the only one left when
  // the match ends.
  EXPECT_EQ(Extra(Me())->rank(), 1);
  EXPECT_EQ(game::MatchRewardHandler::lastMatchRank(), 0) << "this rule's table is empty";
}

TEST_F(RoyaleMatch, ADeadBotIsRemovedFiveSecondsAfterItsDeath) {
  Play(2);
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  ASSERT_EQ(Bots().size(), 2u) << "the bots come with the flight";
  auto* bot = Bots().front();
  ASSERT_TRUE(StepUntil([&] { return Extra(bot)->isSpawned(); }, 1200));
  // The raw pointer would dangle once the bot is destroyed. The reference turns false instead, so
  // it can still be asked afterwards.
  engine::Ref<game::BotEntity> ref(bot);
  bot->SetHp(0);
  // 4.8 seconds and then 5.2 in total enclose the five-second limit with 0.2 to spare on each
  // side.
  StepSeconds(4.8);
  EXPECT_TRUE(ref);
  StepSeconds(0.4);
  EXPECT_FALSE(ref);
}

TEST_F(RoyaleMatch, InRandomModeEveryoneIsPlacedWhenTheWaitEndsAndNobodyRides) {
  configure = [](engine::World&, game::BRGameplayManager& zone) {
    zone.spawnType = game::BRSpawnType::Random;
  };
  Play(3);
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  Step();
  for (auto* c : world.FindObjectsOfType<game::CharacterEntity>(true)) {
    EXPECT_TRUE(Extra(c)->isSpawned()) << c->playerName();
    const engine::Vec3 p = c->transform().position();
    // The spawn area lies at z = -30, so adding 30 gives the offset from it. Height is left out
    // because the characters may still be settling.
    EXPECT_LT(glm::length(engine::Vec2(p.x, p.z + 30)), 0.5f) << c->playerName() << " is at the spawn area";
    EXPECT_FALSE(c->IsHidding());
  }
}

TEST_F(RoyaleMatch, APlayerCharacterArrivingAfterTheWaitLeavesTheRoom) {
  Play(1);
  ASSERT_TRUE(StepUntilState(BRState::WaitingForFirstCircle, 200));
  EXPECT_TRUE(net().InRoom());
  engine::LogCapture log;
  // Creating the object still succeeds for the late arrival. The refusal shows at once only as a
  // log line, and the room is left during the following steps.
  ASSERT_NE(net().Instantiate(brtest::BR_PLAYER, {0, 0, 0}, engine::Quat(1, 0, 0, 0)), nullptr);
  EXPECT_TRUE(log.Contains("the battle royale has begun"));
  // Menu is the manager's offline scene, so its return shows that the match was really left and
  // not just the room flag cleared.
  ASSERT_TRUE(StepUntil([&] { return world.activeScene() == "Menu"; }, 100));
  EXPECT_FALSE(net().InRoom());
}

}  // namespace
