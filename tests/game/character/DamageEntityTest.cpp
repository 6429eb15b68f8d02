// Damage entities in the offline match: creation, flight, what they pass and what ends them, blasts,
// the lifetime explosion, damage with its vary, pushes and the attack range.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "game/character/WeaponFixture.h"
#include "game/match/TeamDeathMatchNetworkGameRule.h"

using chartest::RecordingCharacter;
using chartest::WeaponMatch;
using game::CharacterEntity;
using game::DamageEntity;

namespace {

// A static wall (or pane) across the +Z flight line.
engine::GameObject* AddWall(engine::World& w, float z, const char* tag = nullptr, float x = 0) {
  // The scope is meant to let the tag, the collider size and the child be set before the object
  // wakes. The box is centred at height 1.2 and is 4 wide, 4 high and 0.4 thick, so its near face
  // lies 0.2 before z.
  engine::World::ConstructionScope scope(w);
  engine::GameObject* o = w.CreateObject(tag ? "Glass" : "Wall");
  o->transform().SetPosition({x, 1.2f, z});
  o->AddComponent<engine::BoxCollider>()->size = {4, 4, 0.4f};
  if (tag) {
    o->SetTag(tag);
    // The particle object has to be the first child, because the glass test reaches it with
    // GetChild(0) before the pane breaks.
    engine::GameObject* shards = w.CreateObject("Shards", o);
    shards->AddComponent<engine::ParticleSystem>();
  }
  return o;
}

}  // namespace

// Each case is checked twice: against a number worked out by hand, and against the formula written
// out in float. Rounding is upward even when the vary is negative: 1.5 x 3 = 4.5, less 7% is
// 4.185, which gives 5. A base of zero stays zero whatever the vary.
TEST(DamageEntityRules, HitDamageIsTheCeilingOfTheVariedBaseInSinglePrecision) {
  struct Case {
    float rate;
    int32_t damage;
    float vary;
    int32_t expected;
  };
  const Case cases[] = {
      {1.2f, 10, 0.1f, 14},  // ceil(12 + 1.2)
      {1.0f, 7, 0.0f, 7},   {1.0f, 10, -0.07f, 10}, {1.5f, 3, -0.07f, 5},
      {2.0f, 0, 0.07f, 0},  {1.0f, 3, 0.07f, 4},
  };
  for (const Case& c : cases) {
    // The rate is multiplied in first and the vary is then taken from that product, all in float.
    // Doubles or another order could put a product on the other side of a whole number, and the
    // ceiling would turn that into a full point of damage.
    const float base = c.rate * static_cast<float>(c.damage);
    EXPECT_EQ(DamageEntity::CalculateHitDamage(c.rate, c.damage, c.vary), c.expected)
        << c.rate << " x " << c.damage << " varied by " << c.vary;
    EXPECT_EQ(DamageEntity::CalculateHitDamage(c.rate, c.damage, c.vary),
              static_cast<int32_t>(std::ceil(base + base * c.vary)));
  }
}

TEST_F(WeaponMatch, ABulletFliesStraightAndHitsTheCharacterAheadWithTheVariedDamage) {
  // With both ends of the vary range equal there is only one vary to draw, so the damage below can
  // be checked exactly.
  gameplay->minAttackVaryRate = gameplay->maxAttackVaryRate = 0.1f;
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  RecordingCharacter* target = Fighter({0, 0, 5});
  ASSERT_TRUE(attacker && target);
  game::CharacterStats rate;
  rate.addWeaponDamageRate = 0.2f;
  attacker->SetAddStats(rate);
  DamageEntity::Launch(*cat.gun, attacker, false);
  ASSERT_EQ(Entities().size(), 1u);
  DamageEntity* bullet = Entities().front();
  EXPECT_EQ(bullet->weaponDamage(), 10);
  EXPECT_EQ(bullet->gameObject().layer(), DamageEntity::DAMAGE_LAYER);
  EXPECT_EQ(Count("TestSpawn"), 1u);
  EXPECT_EQ(Count("TestMuzzle"), 1u);
  const engine::Vec3 start = bullet->transform().position();
  // The tolerance of 0.25 below is a little more than the 0.2 units covered in one step, so the
  // check allows the flight to be one step early or late.
  Steps(10);
  ASSERT_EQ(Entities().size(), 1u);
  EXPECT_NEAR(bullet->transform().position().z - start.z, 2.0f, 0.25f) << "10 units a second for 0.2 s";
  EXPECT_NEAR(bullet->transform().position().x, start.x, 1e-3f);
  EXPECT_NEAR(bullet->transform().position().y, start.y, 1e-3f) << "no gravity";
  // Together with the first ten steps this is one second, or 10 units of flight, about twice the
  // distance to the target at 5.
  Steps(40);
  EXPECT_TRUE(Entities().empty());
  EXPECT_EQ(target->hp(), 100 - 14) << "ceil(1.2 x 10 + 1.2 x 10 x 0.1)";
  EXPECT_EQ(attacker->hp(), 100) << "its own bullet passed through it";
  EXPECT_EQ(Count("TestHit"), 1u);
}

// Each case makes the character in the way undamageable for a different reason, then checks the
// same two things: the bullet is still flying after it has gone past, and the wall behind stops
// it.
TEST_F(WeaponMatch, CharactersItMayNotDamagePassItWhileAWallEndsIt) {
  game::TeamDeathMatchNetworkGameRule teams;
  struct Case {
    const char* name;
    std::function<void(RecordingCharacter* attacker, RecordingCharacter* inTheWay)> prepare;
  };
  const Case cases[] = {
      {"an invincible character", [](auto*, auto* c) { c->SetIsInvincible(true); }},
      {"a dead character", [](auto*, auto* c) { c->SetHp(0); }},
      {"a team mate",
       [&](auto* a, auto* c) {
         manager->rule = &teams;
         manager->SetBotTeam(a->ViewId(), game::TEAM_A);
         manager->SetBotTeam(c->ViewId(), game::TEAM_A);
       }},
  };
  float x = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case in a lane of its own.
    x += 10;
    // Only the team mate case sets a rule, through its prepare step, so every case starts without
    // one.
    manager->rule = nullptr;
    RecordingCharacter* attacker = Fighter({x, 0, 0}, {cat.gun->GetHashId()});
    RecordingCharacter* inTheWay = Fighter({x, 0, 3});
    AddWall(world, 8, nullptr, x);
    ASSERT_TRUE(attacker && inTheWay);
    k.prepare(attacker, inTheWay);
    // Read after the preparation, since the dead character already stands at 0 and must stay
    // there.
    const int32_t hp = inTheWay->hp();
    DamageEntity::Launch(*cat.gun, attacker, false);
    Steps(35);  // past the character (3 units), not yet at the wall (8 units)
    EXPECT_EQ(Entities().size(), 1u) << "it flew on";
    EXPECT_EQ(inTheWay->hp(), hp);
    // 75 steps in all make 15 units of flight. That is beyond the wall at 8 but short of the 20
    // units the range test expects of TestBullet, so the bullet cannot have ended merely by
    // running out.
    Steps(40);
    EXPECT_TRUE(Entities().empty()) << "the wall ended it";
    EXPECT_EQ(Count("TestExplode"), 0u) << "a hit is no lifetime explosion";
  }
}

TEST_F(WeaponMatch, GlassBreaksAndTheBulletFliesOn) {
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  RecordingCharacter* target = Fighter({0, 0, 6});
  engine::GameObject* glass = AddWall(world, 3, "Glass");
  // The Ref turns false once its object is destroyed, which a plain pointer could not show. The
  // shards are looked up and held the same way before the launch, because afterwards there may be
  // no pane to find them through.
  engine::Ref<engine::GameObject> pane = glass;
  auto* shards = glass->transform().GetChild(0)->gameObject().GetComponent<engine::ParticleSystem>();
  engine::Ref<engine::ParticleSystem> shardsRef = shards;
  DamageEntity::Launch(*cat.gun, attacker, false);
  Steps(60);
  EXPECT_FALSE(pane) << "the glass broke";
  ASSERT_TRUE(shardsRef) << "its first child is kept for its particles";
  // The shards must have left the pane and stand at the root, still playing, although the pane
  // itself is gone.
  EXPECT_EQ(shardsRef->transform().parent(), nullptr);
  EXPECT_TRUE(shardsRef->isAlive());
  EXPECT_EQ(target->hp(), 90) << "the bullet went on to its target";
}

TEST_F(WeaponMatch, ABlastDamagesEveryoneNearButTheDirectTargetOnlyOnce) {
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  RecordingCharacter* direct = Fighter({0, 0, 5});
  // This one stands 1.5 to the side of the flight line and about 1.6 from the direct target, so
  // only the blast can reach it. The far one is 8 away from the target and must stay out of it.
  RecordingCharacter* near = Fighter({1.5f, 0, 5.5f});
  RecordingCharacter* far = Fighter({8, 0, 5});
  ASSERT_TRUE(attacker && direct && near && far);
  // The launch is given the weapon record itself, so changing its template here turns the next
  // shot into a rocket without equipping the fighter again.
  cat.gun->damageTemplate = engine::TemplateRef<>("TestRocket");
  const engine::Vec3 before = direct->rigidbody()->velocity();
  DamageEntity::Launch(*cat.gun, attacker, false);
  Steps(60);
  EXPECT_TRUE(Entities().empty());
  EXPECT_EQ(direct->hp(), 90) << "hit once, not again by its own blast";
  EXPECT_EQ(near->hp(), 90);
  EXPECT_EQ(far->hp(), 100);
  EXPECT_EQ(attacker->hp(), 100);
  // One hit effect for each damaged character: the direct target and the near one.
  EXPECT_EQ(Count("TestHit"), 2u);
  EXPECT_GT(glm::length(direct->rigidbody()->velocity() - before), 0.1f) << "pushed";
}

TEST_F(WeaponMatch, AWallHitBlastsTheCharactersNearIt) {
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  // Two units beside the flight line and just in front of the wall's near face at 4.8, so the
  // rocket passes it and only the burst at the wall can hurt it.
  RecordingCharacter* byTheWall = Fighter({2, 0, 4.5f});
  AddWall(world, 5);
  cat.gun->damageTemplate = engine::TemplateRef<>("TestRocket");
  DamageEntity::Launch(*cat.gun, attacker, false);
  Steps(60);
  EXPECT_TRUE(Entities().empty());
  EXPECT_EQ(byTheWall->hp(), 90);
}

TEST_F(WeaponMatch, AnEntityThatRunsOutExplodesWhereItIs) {
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.shieldSword->GetHashId()});
  RecordingCharacter* aside = Fighter({0, 0, 3});
  ASSERT_TRUE(attacker && aside);
  // A swing volume with a blast: it touches nobody, then bursts at the end of its 0.3 s.
  engine::TemplateRef<DamageEntity> swing("TestSwing");
  // Created straight from a template instead of through Launch, so the test has to set the blast
  // radius and the damage itself.
  DamageEntity* entity =
      DamageEntity::InstantiateNewEntity(swing, false, {0, 0, 1}, attacker->ViewId(), 0, 0);
  ASSERT_NE(entity, nullptr);
  entity->radius = 3;
  entity->SetWeaponDamage(10);
  // Ten steps are 0.2 s, still inside the 0.3 s lifetime; the ten after them bring it to 0.4 s,
  // past the end.
  Steps(10);
  EXPECT_EQ(aside->hp(), 100);
  EXPECT_EQ(Count("TestExplode"), 0u);
  Steps(10);
  EXPECT_TRUE(Entities().empty());
  EXPECT_EQ(aside->hp(), 90);
  EXPECT_EQ(Count("TestExplode"), 1u);
  EXPECT_EQ(attacker->hp(), 100);
}

TEST_F(WeaponMatch, AHandVolumeStaysOnTheLaunchPointAndTurnsWithTheAttacker) {
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.shieldSword->GetHashId()});
  ASSERT_NE(attacker, nullptr);
  DamageEntity::Launch(*cat.shieldSword, attacker, false);
  ASSERT_EQ(Entities().size(), 1u);
  DamageEntity* swing = Entities().front();
  // The same flag as in the launch above, so this is the very point the swing was created on.
  engine::GameObject* hand = attacker->GetDamageLaunchTransform(false);
  EXPECT_EQ(swing->transform().parent(), &hand->transform());
  attacker->transform().SetPosition({3, 0, 0});
  // A yaw of 90 degrees turns forward from +Z to +X, hence the check on forward().x. The distance
  // to the hand must remain 0.5 after both the move and the turn.
  attacker->transform().SetRotation(engine::Euler(0, 90, 0));
  Steps(3);
  ASSERT_EQ(Entities().size(), 1u);
  EXPECT_NEAR(glm::distance(swing->transform().position(), hand->transform().position()), 0.5f, 0.05f);
  EXPECT_NEAR(swing->transform().forward().x, 1.f, 1e-3f);
}

TEST_F(WeaponMatch, ALaunchSharesTheDamageAmongItsPelletsAndAlwaysPlaysItsEffects) {
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(attacker, nullptr);
  struct Case {
    int damage;
    int spread;
    size_t pellets;
    int each;
  };
  // The share is a whole-number division that drops the remainder: 7 over 2 gives two pellets of
  // 3, and 10 over 3 gives three of 3. A spread of 0 makes no pellet, yet the spawn and muzzle
  // effects still play once.
  for (const Case& c : {Case{7, 2, 2, 3}, Case{7, 1, 1, 7}, Case{10, 3, 3, 3}, Case{10, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.damage) + " over " + std::to_string(c.spread));
    // Pellets of the previous case would be counted with this one's. The step lets their
    // destruction take effect before the launch.
    for (auto* e : Entities()) world.Destroy(&e->gameObject());
    Step();
    cat.gun->damage = c.damage;
    cat.gun->spread = c.spread;
    // Effects of earlier cases may still be playing, so the checks compare with the counts just
    // before the launch.
    const size_t spawns = Count("TestSpawn");
    const size_t muzzles = Count("TestMuzzle");
    DamageEntity::Launch(*cat.gun, attacker, false);
    ASSERT_EQ(Entities().size(), c.pellets);
    for (auto* e : Entities()) EXPECT_EQ(e->weaponDamage(), c.each);
    EXPECT_EQ(Count("TestSpawn"), spawns + 1);
    EXPECT_EQ(Count("TestMuzzle"), muzzles + 1);
  }
}

TEST_F(WeaponMatch, TheSidewaysTurnIsDividedByTheRecoilReduction) {
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(attacker, nullptr);
  game::CharacterStats recoil;
  recoil.addWeaponReduceRecoil = 3;  // 1 base + 3
  attacker->SetAddStats(recoil);
  // The sideways 20 is divided by 1 + 3 and becomes 5, while the 6 up and down is kept. Both the
  // stored angles and the actual rotation are checked.
  DamageEntity* e =
      DamageEntity::InstantiateNewEntity(cat.gun->GetHashId(), false, {0, 0, 1}, attacker->ViewId(), 6, 20);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->addRotationX(), 6) << "up and down is not divided";
  EXPECT_FLOAT_EQ(e->addRotationY(), 5);
  const engine::Vec3 euler = e->transform().eulerAngles();
  EXPECT_NEAR(euler.x, 6, 1e-3f);
  EXPECT_NEAR(euler.y, 5, 1e-3f);
}

TEST_F(WeaponMatch, CreationWithoutWeaponTemplateOrAttackerMakesNothing) {
  RecordingCharacter* attacker = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(attacker, nullptr);
  engine::LogCapture log;
  EXPECT_EQ(DamageEntity::InstantiateNewEntity(4242, false, {0, 0, 1}, attacker->ViewId(), 0, 0), nullptr);
  EXPECT_TRUE(log.Contains("Can't find weapon data: 4242"));
  EXPECT_EQ(DamageEntity::InstantiateNewEntity(cat.pistol->GetHashId() + 0, false, {0, 0, 1}, 99999, 0, 0),
            nullptr)
      << "no attacker with that view id";
  // Cleared only after the attacker check above, so that call fails for its unknown view id and
  // not for a missing template.
  cat.pistol->damageTemplate = engine::TemplateRef<>();
  EXPECT_EQ(
      DamageEntity::InstantiateNewEntity(cat.pistol->GetHashId(), false, {0, 0, 1}, attacker->ViewId(), 0, 0),
      nullptr);
  EXPECT_TRUE(log.Contains("Can't find damage entity template of weapon: " +
                           std::to_string(cat.pistol->GetHashId())));
  EXPECT_TRUE(Entities().empty());
}

TEST_F(WeaponMatch, TheAttackRangeIsTheColliderHalfSizePlusTheFlight) {
  EXPECT_FLOAT_EQ(DamageEntity::GetAttackRange(world, engine::TemplateRef<DamageEntity>("TestRange")), 5.5f);
  EXPECT_FLOAT_EQ(DamageEntity::GetAttackRange(world, engine::TemplateRef<DamageEntity>("TestBullet")),
                  0.1f + 20.f);
  EXPECT_FLOAT_EQ(DamageEntity::GetAttackRange(world, engine::TemplateRef<DamageEntity>()), 0.f);
  EXPECT_EQ(Count("DamageTemplateProbe"), 0u) << "measuring leaves nothing behind once the frame ends";
  EXPECT_TRUE(Entities().empty()) << "and never woke a copy";
  RecordingCharacter* c = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(c, nullptr);
  // The character's range follows the template its weapon record holds at the time of the call, so
  // changes to the record show at once, and an empty template gives 0.
  cat.gun->damageTemplate = engine::TemplateRef<>("TestRange");
  EXPECT_FLOAT_EQ(c->GetAttackRange(), 5.5f);
  cat.gun->damageTemplate = engine::TemplateRef<>();
  EXPECT_FLOAT_EQ(c->GetAttackRange(), 0.f);
}

TEST_F(WeaponMatch, AnAttackersLaunchGivesTheRecoilBonusOfItsOwnTimedBonuses) {
  RecordingCharacter* c = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(c, nullptr);
  HoldFire(true);
  Steps(15);
  HoldFire(false);
  // No timed bonus anywhere in this World: the base reduction of a launch.
  EXPECT_FLOAT_EQ(c->addStats().addWeaponReduceRecoil, 1.0f);
  // The launch wrote a bonus of 1 into the added stats, and the total puts the base of 1 on top of
  // it.
  EXPECT_FLOAT_EQ(c->TotalWeaponReduceRecoil(), 2.0f);
}

TEST_F(WeaponMatch, AnEffectPlaysItsParticlesAndEndsAfterItsLifetime) {
  RecordingCharacter* c = Fighter({0, 0, 0});
  ASSERT_NE(c, nullptr);
  game::EffectEntity* effect = game::EffectEntity::PlayEffect(
      engine::TemplateRef<game::EffectEntity>("TestHit"), c->GetEffectTransform());
  ASSERT_NE(effect, nullptr);
  engine::Ref<game::EffectEntity> ref = effect;
  EXPECT_EQ(effect->transform().parent(), nullptr) << "not attached unless the template says so";
  Step();
  EXPECT_TRUE(effect->GetComponent<engine::ParticleSystem>()->isAlive());
  // With the single step above this makes 96 steps, or 1.92 s, just short of the 2 s lifetime. Ten
  // more reach 2.12 s, so the end is pinned from both sides.
  Steps(95);
  EXPECT_TRUE(ref);
  Steps(10);
  EXPECT_FALSE(ref) << "gone 2 s after it started";
  EXPECT_EQ(
      game::EffectEntity::PlayEffect(engine::TemplateRef<game::EffectEntity>(), c->GetEffectTransform()),
      nullptr);
}
