// The game's own weapons: every weapon launches a damage template that flies or strikes, every effect
// it names plays and ends, and the glass pane breaks as the damage entities expect.
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/character/DamageEntity.h"
#include "game/character/EffectEntity.h"
#include "game/data/GameInstance.h"
#include "game/data/WeaponData.h"

namespace {

// Loads the repository's real content into a fresh world and checks that templates named by its
// weapon data have the components and values that damage entities rely on. SetUp must finish
// first: it attaches the library, creates the GameInstance and steps the world once, after which
// the tests read weapons through the catalogue. Each test then instantiates templates by name and
// inspects the resulting objects without stepping further. The weapon loop passes its four effect
// references through ExpectEffect.
struct RepositoryWeapons : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};

  void SetUp() override {
    auto library = engine::ContentLibrary::Load(ARENA_SOURCE_DIR "/content");
    ASSERT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
    std::vector<engine::ContentError> errors;
    ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library, &errors))
        << engine::JoinContentErrors(errors);
    ASSERT_NE(world.InstantiateTemplate("GameInstance"), nullptr);
    world.Step(1.0 / 60);
    ASSERT_NE(game::GameInstance::Singleton(), nullptr);
  }

  // An empty reference passes, because an effect is optional. A fatal assertion here leaves only
  // this helper, so the calling loop goes on with its remaining checks.
  void ExpectEffect(const engine::TemplateRef<game::EffectEntity>& effect, const std::string& where) {
    if (effect.empty()) return;
    SCOPED_TRACE(where + " " + effect.name());
    game::EffectEntity* e = effect.Instantiate(world);
    ASSERT_NE(e, nullptr);
    EXPECT_GT(e->lifeTime, 0.f);
    EXPECT_FALSE(e->gameObject().GetComponentsInChildren<engine::ParticleSystem>().empty());
  }
};

TEST_F(RepositoryWeapons, EveryWeaponLaunchesADamageEntityWithItsEffects) {
  // Without this guard an empty catalogue would skip the loop and pass the test.
  ASSERT_FALSE(game::GameInstance::Weapons().entries().empty());
  for (auto& [id, weapon] : game::GameInstance::Weapons().entries()) {
    SCOPED_TRACE(weapon->name());
    EXPECT_FALSE(weapon->AttackAnimations.empty());
    EXPECT_GE(weapon->spread, 1);
    ASSERT_TRUE(weapon->damageTemplate);
    engine::GameObject* o = world.InstantiateTemplate(weapon->damageTemplate.name());
    ASSERT_NE(o, nullptr);
    auto* damage = o->GetComponent<game::DamageEntity>();
    ASSERT_NE(damage, nullptr);
    auto* body = o->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->useGravity) << "a damage entity flies straight";
    auto* collider = o->GetComponent<engine::Collider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->isTrigger);
    EXPECT_EQ(o->layer(), game::DamageEntity::DAMAGE_LAYER);
    EXPECT_GT(damage->lifeTime, 0.f);
    // Either it flies or it is held on the hand; a fast one is long enough not to skip a character.
    EXPECT_TRUE(damage->relateToAttacker || damage->speed > 0);
    // Distance covered in one step of 0.02 s. Speed is scaled by SPEED_RATE first, so the raw
    // value is not in units per second.
    const float stepTravel = damage->speed * game::DamageEntity::SPEED_RATE * 0.02f;
    // The limit is 0.9, the width of a capsule of radius 0.45, plus the full depth of the
    // collider, since extents are half sizes. A depth of 0.2 allows just under 1.1 units per step.
    EXPECT_LT(stepTravel, 0.9f + 2 * collider->bounds().extents.z) << "per physics step";
    // The weapon's reference is not typed as a damage entity, so a typed one is made from its
    // name.
    EXPECT_GT(game::DamageEntity::GetAttackRange(
                  world, engine::TemplateRef<game::DamageEntity>(weapon->damageTemplate.name())),
              0.5f);
    ExpectEffect(damage->spawnEffectTemplate, "spawn");
    ExpectEffect(damage->muzzleEffectTemplate, "muzzle");
    ExpectEffect(damage->hitEffectTemplate, "hit");
    ExpectEffect(damage->explodeEffectTemplate, "explode");
    EXPECT_FALSE(damage->hitFx.empty());
    // Removes this weapon's entity before the next weapon is launched into the same world.
    world.Destroy(o);
  }
}

TEST_F(RepositoryWeapons, TheLauncherBlastsAndTheSwordStrikesFromTheHand) {
  auto* launcher = world.Service<engine::Content>().Find<game::WeaponData>("Launcher");
  auto* sword = world.Service<engine::Content>().Find<game::WeaponData>("Sword");
  ASSERT_TRUE(launcher && sword);
  auto* rocket =
      world.InstantiateTemplate(launcher->damageTemplate.name())->GetComponent<game::DamageEntity>();
  EXPECT_GT(rocket->radius, 1.f);
  EXPECT_FALSE(rocket->explodeEffectTemplate.empty());
  auto* swing = world.InstantiateTemplate(sword->damageTemplate.name())->GetComponent<game::DamageEntity>();
  // With a speed of zero, the sword meets the fly-or-held rule of the weapon loop through this
  // flag alone.
  EXPECT_TRUE(swing->relateToAttacker);
  EXPECT_EQ(swing->speed, 0.f);
}

TEST_F(RepositoryWeapons, TheGlassPaneIsTaggedAndKeepsItsShardsFirst) {
  engine::GameObject* glass = world.InstantiateTemplate("GlassPane");
  ASSERT_NE(glass, nullptr);
  EXPECT_TRUE(glass->CompareTag(game::DamageEntity::GLASS_TAG));
  ASSERT_NE(glass->GetComponent<engine::Collider>(), nullptr);
  EXPECT_FALSE(glass->GetComponent<engine::Collider>()->isTrigger);
  // Guards the GetChild(0) below, which needs at least one child.
  ASSERT_GT(glass->transform().childCount(), 0u);
  // The shards are looked up by position, not by name, so another child placed before them in the
  // template fails here.
  auto* shards = glass->transform().GetChild(0)->gameObject().GetComponent<engine::ParticleSystem>();
  ASSERT_NE(shards, nullptr);
  EXPECT_TRUE(shards->destroyWhenDone) << "the shards clean up after themselves once detached";
}

}  // namespace
