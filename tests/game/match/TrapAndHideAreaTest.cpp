// Traps and hiding areas placed in a match scene: the patrol route and its turns, hits at most every
// triggerableDuration whatever the armour, and foliage that hides the characters inside from the local
// player outside while swapping every material of every renderer and putting it back.
#include <gtest/gtest.h>

#include <utility>

#include "WorldObjectsFixture.h"
#include "engine/physics/BoxCollider.h"
#include "game/match/HideArea.h"
#include "game/match/TrapEntity.h"

namespace {

using worldtest::WorldMatch;

// Match fixture for traps; Play must come before MakeTrap, which builds into the running match.
struct Traps : WorldMatch {
  // A trap of the defaults at `at`, patrolling `route` (positions of new waypoint objects).
  game::TrapEntity* MakeTrap(const engine::Vec3& at, const std::vector<engine::Vec3>& route) {
    // Held until the function returns, so the collider size and the route are in place before the
    // trap wakes.
    engine::World::ConstructionScope construction(world);
    engine::GameObject* o = world.CreateObject("Trap");
    o->transform().SetPosition(at);
    auto* body = o->AddComponent<engine::Rigidbody>();
    // Without gravity the trap keeps the height it was placed at.
    body->useGravity = false;
    body->SetFreezeRotation(true);
    o->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
    auto* trap = o->AddComponent<game::TrapEntity>();
    // An empty route adds nothing here, and the check below then skips the insert, because begin()
    // + 1 would lie past the end of an empty list.
    for (const auto& p : route) {
      engine::GameObject* waypoint = world.CreateObject("Waypoint");
      waypoint->transform().SetPosition(p);
      trap->moveWaypoints.emplace_back(waypoint);
    }
    // An empty entry, as an author may leave one.
    if (!trap->moveWaypoints.empty())
      trap->moveWaypoints.insert(trap->moveWaypoints.begin() + 1, engine::Ref<engine::GameObject>());
    return trap;
  }
};

TEST_F(Traps, ThreeWaypointsArePatrolledForwardAndBackAimingTwiceAtEachEnd) {
  Play();
  game::TrapEntity* trap = MakeTrap({0, 0, 40}, {{0, 0, 40}, {1, 0, 40}, {2, 0, 40}});
  ASSERT_EQ(trap->MoveWaypoints().size(), 3u) << "the empty entry is dropped";
  // Records the aim and direction whenever either changes, beginning with the state before the
  // first step. The direction has to be part of the pair: the two aims at C differ in nothing
  // else.
  std::vector<std::pair<int, bool>> seen{{trap->currentWaypoint(), trap->isReversing()}};
  // The eighth state comes after about four units of travel, A to C and back, so roughly four
  // seconds at one unit per second. The cap of 600 steps is twelve seconds and ends the loop if
  // the trap gets stuck.
  for (int i = 0; i < 600 && seen.size() < 8; ++i) {
    Step();
    std::pair<int, bool> now{trap->currentWaypoint(), trap->isReversing()};
    if (now != seen.back()) seen.push_back(now);
  }
  // Targets A, B, C, C, B, A, A, B.
  const std::vector<std::pair<int, bool>> expected{{0, false}, {1, false}, {2, false}, {2, true},
                                                   {1, true},  {0, true},  {0, false}, {1, false}};
  EXPECT_EQ(seen, expected);
  EXPECT_NEAR(trap->transform().position().z, 40, 0.01f) << "moves on its route only";
  // The last recorded state heads from A towards B, so the speed shows as positive x.
  EXPECT_NEAR(trap->GetComponent<engine::Rigidbody>()->velocity().x, 1.f, 0.01f)
      << "moveSpeed 10 is one unit per second";
}

TEST_F(Traps, ATrapWithOneWaypointStandsStillAndStillHurts) {
  Play();
  // The single waypoint lies five units away, so a trap that moved towards it would have left x =
  // 30 after the second stepped below.
  game::TrapEntity* trap = MakeTrap({30, 0, 0}, {{35, 0, 0}});
  auto* me = Spawn({0, 0, 0});
  StepSeconds(1);
  EXPECT_EQ(trap->transform().position(), engine::Vec3(30, 0, 0));
  // Armour must neither soften the hit nor be used up by it, hence the check that it is still 50
  // afterwards.
  me->SetArmor(50);
  MoveTo(*me, {30, 0, 0});
  EXPECT_EQ(me->hp(), 95) << "hit as it enters, armour does not help";
  EXPECT_EQ(me->armor(), 50);
  // Counted from the hit on entry, this reaches about 1.8 seconds, the next wait passes the
  // two-second mark for the second hit, and the one after it passes four seconds for the third:
  // 95, 90, 85.
  StepSeconds(1.8);
  EXPECT_EQ(me->hp(), 95) << "not again within two seconds";
  StepSeconds(0.3);
  EXPECT_EQ(me->hp(), 90);
  StepSeconds(2);
  EXPECT_EQ(me->hp(), 85);
  MoveTo(*me, {0, 0, 0});
  StepSeconds(4);
  EXPECT_EQ(me->hp(), 85) << "outside it nothing happens";
}

TEST_F(Traps, ATrapCanKillAndThenLeavesTheBodyAlone) {
  Play();
  // No waypoints at all is a valid route too; the trap still hurts.
  MakeTrap({30, 0, 0}, {});
  auto* me = Spawn({0, 0, 0});
  // Exactly one hit's worth, so the first contact brings it to zero.
  me->SetHp(5);
  MoveTo(*me, {30, 0, 0});
  EXPECT_TRUE(me->IsDead());
  EXPECT_EQ(me->dieCount(), 1);
  // Longer than the two seconds between hits, so a trap that still struck the body would have had
  // its chance to count a second death.
  StepSeconds(3);
  EXPECT_EQ(me->dieCount(), 1);
}

// Match fixture with one bush of two leaf renderers, each wearing two materials. Play comes first,
// then MakeBush, then the characters, whose positions relative to the bush drive the tests.
struct Bushes : WorldMatch {
  static constexpr engine::Vec3 BUSH{0, 0, 30};
  game::HideArea* bush = nullptr;
  std::vector<engine::MeshRenderer*> leaves;
  std::vector<std::vector<engine::Material>> own;  // what the leaves wore before the area woke

  void MakeBush() {
    engine::World::ConstructionScope construction(world);
    engine::GameObject* o = world.CreateObject("Bush");
    o->transform().SetPosition(BUSH);
    o->AddComponent<engine::BoxCollider>()->size = {3, 3, 3};
    bush = o->AddComponent<game::HideArea>();
    for (int i = 0; i < 2; ++i) {
      auto* r = world.CreateObject("Leaves", o)->AddComponent<engine::MeshRenderer>();
      engine::Material a, b;
      // The colours vary with the index, so a mix-up between the two renderers shows in the
      // comparisons.
      a.color = engine::Color(0.1f * static_cast<float>(i), 0.5f, 0.1f, 1);
      b.color = engine::Color(0.2f, 0.2f, 0.2f * static_cast<float>(i), 1);
      r->SetMaterials({a, b});
      // Read back before the construction scope closes, so this is the look from before the area
      // could change anything. The tests compare against it by index, which keeps own, leaves and
      // rendererAndMaterials in the same order.
      own.push_back(r->materials());
      leaves.push_back(r);
      game::HideAreaRendererMaterials entry;
      entry.renderer = r;
      if (i == 0) entry.outsideMaterials = {a, b};  // the second keeps its own as its outside look
      engine::Material seeThrough = a;
      seeThrough.color.a = 0.3f;
      // One entry per material slot, so the swap keeps the count at two.
      entry.insideMaterials = {seeThrough, seeThrough};
      bush->rendererAndMaterials.push_back(entry);
    }
  }
  // A character counts as shown only if all its renderers are enabled and it is not flagged as
  // hiding; one disabled renderer is enough to fail.
  static bool Shown(const game::CharacterEntity& c) {
    for (auto* r : c.gameObject().GetComponentsInChildren<engine::BaseRenderer>(true))
      if (!r->enabled()) return false;
    return !c.IsHidding();
  }
};

TEST_F(Bushes, OutsideNobodyInsideIsSeenInsideEveryoneIsAndEveryMaterialComesBack) {
  Play();
  MakeBush();
  auto* me = Spawn({0, 0, 0});
  auto* first = Spawn({5, 0, 0}, true);
  auto* second = Spawn({10, 0, 0}, true);
  // The other two are bots, so visibility is judged from this character's side.
  ASSERT_EQ(game::BaseNetworkGameCharacter::Local(), me);
  for (size_t i = 0; i < leaves.size(); ++i) EXPECT_EQ(leaves[i]->materials(), own[i]);

  MoveTo(*first, BUSH);
  // The box is 3 wide, reaching 1.5 either side of its centre, so half a unit off is still well
  // inside.
  MoveTo(*second, BUSH + engine::Vec3(0.5f, 0, 0));
  EXPECT_FALSE(Shown(*first));
  EXPECT_FALSE(Shown(*second));
  EXPECT_EQ(bush->insideCharacters().size(), 2u);

  MoveTo(*me, BUSH + engine::Vec3(-0.5f, 0, 0));
  EXPECT_TRUE(bush->isMineCharacterInside());
  EXPECT_TRUE(Shown(*first)) << "inside the same bush they see each other";
  EXPECT_TRUE(Shown(*second));
  EXPECT_TRUE(Shown(*me));
  // Both slots of both renderers must change, not just the first material.
  for (size_t i = 0; i < leaves.size(); ++i) {
    EXPECT_EQ(leaves[i]->materials(), bush->rendererAndMaterials[i].insideMaterials) << "renderer " << i;
    EXPECT_EQ(leaves[i]->materialCount(), 2);
  }

  MoveTo(*me, {0, 0, 0});
  EXPECT_FALSE(bush->isMineCharacterInside());
  EXPECT_FALSE(Shown(*first));
  EXPECT_FALSE(Shown(*second));
  // The second renderer was given no outside materials, so its return to the old look shows that
  // its own were kept.
  for (size_t i = 0; i < leaves.size(); ++i) EXPECT_EQ(leaves[i]->materials(), own[i]) << "renderer " << i;

  // The local player is still outside here, so the first bot reappears through its own exit, while
  // the second stays hidden and remains the one character listed.
  MoveTo(*first, {5, 0, 0});
  EXPECT_TRUE(Shown(*first)) << "seen again as soon as it leaves";
  EXPECT_FALSE(Shown(*second));
  EXPECT_EQ(bush->insideCharacters().size(), 1u);
}

}  // namespace
