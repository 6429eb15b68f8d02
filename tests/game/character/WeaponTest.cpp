// Weapon slots, ammunition, attacks and reloads of a character in the offline match (this client is
// master and owner at once), on the virtual clock.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Animator.h"
#include "game/character/EquippedWeapon.h"
#include "game/character/WeaponFixture.h"

using chartest::RecordingCharacter;
using chartest::WeaponMatch;
using game::CharacterEntity;
using game::EquippedWeapon;

namespace {

// Checks ammunition arithmetic on standalone slots, then attacks, reloads, switches and pickups on
// a spawned fighter. The first three tests call EquippedWeapon directly on values built by Slot,
// which uses one id as both default and current weapon, or 0 for a null weapon. The others spawn a
// fighter, set its state through RPCs or held fire, and advance the world frame by frame.
// Catalogue and gameplay values are adjusted before the fighter spawns, and timing is read from
// the world's clock.
EquippedWeapon Slot(game::WeaponData* weapon, int32_t ammo, int32_t reserve) {
  EquippedWeapon slot;
  slot.defaultId = slot.weaponId = weapon ? weapon->GetHashId() : 0;
  slot.currentAmmo = ammo;
  slot.currentReserveAmmo = reserve;
  return slot;
}

}  // namespace

// A change counts only if it is accepted. For the weapon already held, the rounds go to the
// reserve alone; for a new one they fill the magazine first and the remainder goes to the reserve,
// up to its maximum.
TEST_F(WeaponMatch, ChangeWeaponIdFollowsTheSlotRules) {
  // The gun holds 30 and keeps 60 in reserve.
  struct Case {
    const char* name;
    EquippedWeapon before;
    int32_t id;
    int32_t ammo;
    bool changed;
    int32_t magazine;
    int32_t reserve;
  };
  const int32_t gun = cat.gun->GetHashId();
  // For the same gun, 50 + 10 lands exactly on 60 and is refused, while 50 + 20 is accepted and
  // cut to 60. For a new gun, 45 rounds split into 30 and 15; 100 leave 70 after the magazine, of
  // which 60 are kept.
  const Case cases[] = {
      {"same weapon, reserve brought exactly to its maximum", Slot(cat.gun, 30, 50), gun, 10, false, 30, 50},
      {"same weapon, reserve overshooting its maximum", Slot(cat.gun, 30, 50), gun, 20, true, 30, 60},
      {"same weapon, rounds below the maximum", Slot(cat.gun, 12, 10), gun, 15, true, 12, 25},
      {"new weapon with more rounds than a magazine", Slot(cat.pistol, 3, 4), gun, 45, true, 30, 15},
      {"new weapon with more rounds than magazine and reserve", Slot(cat.pistol, 3, 4), gun, 100, true, 30,
       60},
      {"new weapon with fewer rounds than a magazine", Slot(nullptr, 0, 0), gun, 7, true, 7, 0},
      {"an id the catalogue does not know", Slot(cat.pistol, 3, 4), 12345, 45, false, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EquippedWeapon slot = c.before;
    const bool changed = slot.ChangeWeaponId(c.id, c.ammo);
    EXPECT_EQ(changed, c.changed);
    // A refused change is never written back, so only an accepted one is looked at.
    if (!changed) continue;
    EXPECT_EQ(slot.weaponId, c.id);
    // The default id must survive the change: a slot that began with the pistol keeps the pistol
    // as its default while holding the gun.
    EXPECT_EQ(slot.defaultId, c.before.defaultId);
    EXPECT_EQ(slot.currentAmmo, c.magazine);
    EXPECT_EQ(slot.currentReserveAmmo, c.reserve);
    EXPECT_EQ(slot.GetWeaponData(), game::GameInstance::GetWeapon(c.id));
  }
}

TEST_F(WeaponMatch, ReloadPoolsMagazineAndReserveOrMovesOneRound) {
  // Raised from 60 so that the reserve of 100 in the first case lies within the maximum.
  cat.gun->maxReserveAmmo = 120;
  cat.pistol->reloadOneAmmoAtATime = true;
  struct Case {
    const char* name;
    EquippedWeapon before;
    int32_t magazine;
    int32_t reserve;
  };
  // Magazine and reserve are added and the magazine is filled from the sum: 5 + 100 = 105 gives 30
  // and 75, 5 + 10 = 15 gives 15 and 0, 20 + 25 = 45 gives 30 and 15. The pistol moves a single
  // round instead, so 2 and 5 become 3 and 4.
  const Case cases[] = {
      {"a reserve larger than a magazine fills it", Slot(cat.gun, 5, 100), 30, 75},
      {"a small reserve goes into the magazine whole", Slot(cat.gun, 5, 10), 15, 0},
      {"the rest of a pool smaller than two magazines stays in reserve", Slot(cat.gun, 20, 25), 30, 15},
      {"one round at a time", Slot(cat.pistol, 2, 5), 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EquippedWeapon slot = c.before;
    ASSERT_TRUE(slot.CanReload());
    slot.Reload();
    EXPECT_EQ(slot.currentAmmo, c.magazine);
    EXPECT_EQ(slot.currentReserveAmmo, c.reserve);
  }
}

TEST_F(WeaponMatch, ShootingAndReloadingDependOnAmmunition) {
  struct Case {
    const char* name;
    EquippedWeapon slot;
    bool canShoot;
    bool canReload;
    int32_t afterOneShot;
  };
  // The unlimited weapon shoots with no round and refuses a reload despite its reserve of 9. A
  // slot without a weapon can do neither, even with rounds recorded in it.
  const Case cases[] = {
      {"loaded, reserve left", Slot(cat.gun, 10, 5), true, true, 9},
      {"full magazine", Slot(cat.gun, 30, 5), true, false, 29},
      {"empty magazine and reserve", Slot(cat.gun, 0, 0), false, false, 0},
      {"empty magazine, reserve left", Slot(cat.gun, 0, 5), false, true, 0},
      {"unlimited weapon without a round", Slot(cat.shieldSword, 0, 9), true, false, 0},
      {"no weapon", Slot(nullptr, 4, 4), false, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.slot.CanShoot(), c.canShoot);
    EXPECT_EQ(c.slot.CanReload(), c.canReload);
    EquippedWeapon shot = c.slot;
    // Called even where shooting is not allowed: an empty magazine must stay at 0 instead of going
    // negative, and a slot without a weapon keeps its 4 rounds.
    shot.DecreaseAmmo(1);
    EXPECT_EQ(shot.currentAmmo, c.afterOneShot);
  }
}

TEST_F(WeaponMatch, AnAttackLaunchesAfterItsLaunchWaitAndRecoversByItsSpeed) {
  // Launch 0.5 s past an animation of 0.3 s at speed 2: the launch comes after 0.15 s, nothing after.
  RecordingCharacter* c = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(c, nullptr);
  engine::Animator* animator = c->characterModel()->TempAnimator();
  ASSERT_NE(animator, nullptr);
  c->Attack();
  // Attack chooses the action immediately, without a step, and StopAttack resets it to -1 just as
  // directly.
  EXPECT_EQ(c->attackingActionId(), 0);
  c->StopAttack();
  EXPECT_EQ(c->attackingActionId(), -1);
  // Fire held for one frame: the next physics step chooses the attack; once started it runs to its end.
  HoldFire(true);
  double started = -1;
  double launched = -1;
  bool endedInLaunchFrame = false;
  // The launch ends the loop; the 40 frames only bound it if no bullet ever appears.
  for (int i = 0; i < 40 && launched < 0; ++i) {
    if (i == 1) HoldFire(false);
    Step();
    if (started < 0 && c->isPlayingAttackAnim()) {
      started = world.time().time();
      EXPECT_TRUE(animator->GetBool("DoAction"));
      EXPECT_EQ(c->shots(), 1);
    }
    if (!Entities().empty()) {
      launched = world.time().time();
      // The launch wait is cut to the whole animation, so no recovery is left and the attack must
      // already be over in the frame that shows the bullet.
      endedInLaunchFrame = !c->isPlayingAttackAnim();
    }
  }
  ASSERT_GE(started, 0);
  ASSERT_GE(launched, 0);
  EXPECT_GE(launched - started, 0.15 - 1e-6);
  // A launch is seen only at a frame's end, so it may appear up to one frame late. The small
  // margin absorbs rounding.
  EXPECT_LT(launched - started, 0.15 + FRAME + 1e-6);
  EXPECT_TRUE(endedInLaunchFrame);
  EXPECT_EQ(c->shots(), 0);
  EXPECT_FALSE(animator->GetBool("DoAction"));
  EXPECT_EQ(c->equippedWeapon(0).currentAmmo, 29);
}

TEST_F(WeaponMatch, HoldingAttackRepeatsEveryAnimationLengthUntilTheMagazineIsEmpty) {
  // Set before the fighter spawns, so that it starts with three rounds.
  cat.gun->maxAmmo = 3;
  // The magazine has to stay empty at the end, so no reload may start by itself.
  gameplay->autoReload = false;
  RecordingCharacter* c = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(c, nullptr);
  std::vector<double> launches;
  HoldFire(true);
  for (int i = 0; i < 100; ++i) {
    Step();
    // A bullet lives for 2 s and is found again on many later frames. Overwriting its damage with
    // -1 makes each one count once.
    for (auto* e : Entities())
      if (e->weaponDamage() != -1) {
        e->SetWeaponDamage(-1);  // marks it seen
        launches.push_back(world.time().time());
      }
  }
  ASSERT_EQ(launches.size(), 3u) << "three rounds, then the empty magazine stops the attacks";
  for (size_t i = 1; i < launches.size(); ++i) {
    // The whole animation (0.15 s) plus about one frame for the end of the frame and the new start.
    EXPECT_GE(launches[i] - launches[i - 1], 0.15 - 1e-6);
    EXPECT_LE(launches[i] - launches[i - 1], 0.15 + 2 * FRAME + 1e-6);
  }
  EXPECT_EQ(c->equippedWeapon(0).currentAmmo, 0);
  EXPECT_FALSE(c->isPlayingAttackAnim());
}

TEST_F(WeaponMatch, AnUnlimitedWeaponNeverRunsOutOrReloads) {
  RecordingCharacter* c = Fighter({0, 0, 0}, {cat.shieldSword->GetHashId()});
  ASSERT_NE(c, nullptr);
  // A copy, not a reference, so the later comparison is with the ammunition held before the
  // attacks.
  const EquippedWeapon before = c->CurrentEquippedWeapon();
  int launches = 0;
  HoldFire(true);
  for (int i = 0; i < 150; ++i) {
    Step();
    for (auto* e : Entities())
      if (e->weaponDamage() != -1) {
        e->SetWeaponDamage(-1);
        ++launches;
      }
  }
  EXPECT_GE(launches, 5);
  EXPECT_EQ(c->CurrentEquippedWeapon().currentAmmo, before.currentAmmo);
  HoldFire(false);
  // Gives the last swing time to finish, so that a running attack cannot be the reason why the
  // reload below is refused.
  Steps(40);
  c->Reload();
  Steps(5);
  EXPECT_FALSE(c->isReloading());
}

TEST_F(WeaponMatch, AReloadWaitsItsDurationThenFillsTheMagazine) {
  cat.gun->reloadDuration = 0.5f;
  RecordingCharacter* c = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(c, nullptr);
  const int32_t gun = cat.gun->GetHashId();
  // Puts the gun in slot 0 with 5 rounds loaded and 40 in reserve.
  c->RpcUpdateEquippedWeapons(0, gun, gun, 5, 40);
  c->Reload();
  Step();
  ASSERT_TRUE(c->isReloading());
  // One frame has passed, so the rate is about one frame's share of the 0.5 s.
  EXPECT_NEAR(c->FinishReloadTimeRate(), FRAME / 0.5, 0.1);
  // An attack asked for during a reload neither chooses an action nor plays.
  c->Attack();
  EXPECT_EQ(c->attackingActionId(), -1);
  // With the step above this makes 23 frames, still short of the reload's end, so the magazine is
  // unchanged. Five more frames pass the end, and the pool of 45 becomes 30 and 15.
  Steps(22);
  EXPECT_EQ(c->CurrentEquippedWeapon().currentAmmo, 5);
  Steps(5);
  EXPECT_FALSE(c->isReloading());
  EXPECT_EQ(c->CurrentEquippedWeapon().currentAmmo, 30);
  EXPECT_EQ(c->CurrentEquippedWeapon().currentReserveAmmo, 15);
}

TEST_F(WeaponMatch, AnAttackPressedLateInAOneRoundReloadEndsTheChainAfterThatRound) {
  cat.pistol->reloadOneAmmoAtATime = true;
  cat.pistol->reloadDuration = 0.5f;
  struct Case {
    const char* name;
    int pressAtFrame;  // frames into the first round (25 frames long); -1 never
    int32_t magazineAfterChain;
  };
  // A single press: the attack the chain asks for at its end lasts until the owner's next step,
  // which stops it without fire held.
  const Case cases[] = {
      {"no attack: the chain reloads round after round until the magazine is full", -1, 12},
      {"attack in the middle of a round: the chain goes on", 10, 12},
      {"attack in the last fifth of a round: the chain stops after it", 22, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RecordingCharacter* c = Fighter({0, 0, 0}, {cat.pistol->GetHashId()});
    ASSERT_NE(c, nullptr);
    // Two rounds loaded, twenty in reserve.
    const int32_t pistol = cat.pistol->GetHashId();
    c->RpcUpdateEquippedWeapons(1, pistol, pistol, 2, 20);
    c->Reload();
    // Leaves room for twelve rounds of 26 frames, more than the ten that a full chain needs.
    for (int f = 0; f < 26 * 12; ++f) {
      if (f == k.pressAtFrame) c->Attack();
      Step();
      // Leaves as soon as the closing attack starts, so the magazine is read before later frames
      // can spend a round.
      if (c->isPlayingAttackAnim()) break;
    }
    EXPECT_EQ(c->CurrentEquippedWeapon().currentAmmo, k.magazineAfterChain);
    EXPECT_FALSE(c->isReloading()) << "the chain is over";
    c->StopAttack();
    // Lets what is left of the attack run out before the next case spawns another fighter in the
    // same world.
    Steps(30);
  }
}

TEST_F(WeaponMatch, SwitchingNeedsAWeaponAndAlwaysEndsARunningReload) {
  cat.gun->reloadDuration = 0.5f;
  RecordingCharacter* c = Fighter({0, 0, 0}, {cat.gun->GetHashId(), cat.pistol->GetHashId()});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->selectWeaponIndex(), 0);
  // A refused index must leave the selection as it was, including a negative one.
  for (int32_t index : {5, -1, 10}) {
    c->ServerChangeWeapon(index);
    EXPECT_EQ(c->selectWeaponIndex(), 0) << "slot " << index;
  }
  const int32_t gun = cat.gun->GetHashId();
  c->RpcUpdateEquippedWeapons(0, gun, gun, 5, 40);
  c->Reload();
  Steps(5);
  ASSERT_TRUE(c->isReloading());
  // Choosing the selected slot again changes no weapon but still cancels the reload.
  c->ServerChangeWeapon(0);  // the slot already selected
  EXPECT_FALSE(c->isReloading());
  // Longer than the whole reload of 0.5 s, so a reload that was merely hidden would have filled
  // the magazine by now.
  Steps(40);
  EXPECT_EQ(c->CurrentEquippedWeapon().currentAmmo, 5) << "the interrupted reload never filled the magazine";
  c->CmdChangeWeapon(1);
  Steps(2);
  EXPECT_EQ(c->selectWeaponIndex(), 1);
  EXPECT_EQ(chartest::ModelParts(*c),
            (std::vector<std::string>{"BodyModel", "head:HeadModelA", "weapon:PistolModel"}));
}

TEST_F(WeaponMatch, PickupsChangeSlotsOnlyWhenTheyAreUsed) {
  RecordingCharacter* c = Fighter({0, 0, 0}, {cat.gun->GetHashId()});
  ASSERT_NE(c, nullptr);
  auto* odd = world.Service<engine::Content>().Add<game::WeaponData>("TestOddWeapon");
  // Lies beyond the character's slots, so the weapon has nowhere to go.
  odd->equipPosition = 12;
  const int32_t gun = cat.gun->GetHashId();
  struct Case {
    const char* name;
    // Held as a function so that the pickup runs when its case is reached, not while the table is
    // being built.
    std::function<bool()> pickup;
    bool used;
    int slot;
    int32_t weaponId;
    int32_t magazine;
    int32_t reserve;
  };
  // The cases share one fighter and must stay in this order, since later ones build on earlier
  // ones. Twenty pistol rounds become 12 loaded and 8 in reserve, 5 more make the reserve 13, and
  // 100 common rounds bring it to its maximum of 48.
  const Case cases[] = {
      {"no weapon record", [&] { return c->ServerChangeSelectWeapon(nullptr, 5); }, false, 0, gun, 30, 60},
      {"a weapon of no slot", [&] { return c->ServerChangeSelectWeapon(odd, 5); }, false, 0, gun, 30, 60},
      {"the held weapon with a full reserve", [&] { return c->ServerFillWeaponAmmo(cat.gun, 5); }, false, 0,
       gun, 30, 60},
      {"ammunition for a weapon not held", [&] { return c->ServerFillWeaponAmmo(cat.pistol, 5); }, false, 1,
       0, 0, 0},
      {"common ammunition for a slot out of range", [&] { return c->ServerFillCommonWeaponAmmo(5, 10); },
       false, 0, gun, 30, 60},
      {"common ammunition for an empty slot", [&] { return c->ServerFillCommonWeaponAmmo(5, 3); }, false, 3,
       0, 0, 0},
      {"a new weapon in an empty slot", [&] { return c->ServerChangeSelectWeapon(cat.pistol, 20); }, true, 1,
       cat.pistol->GetHashId(), 12, 8},
      {"ammunition for the new weapon", [&] { return c->ServerFillWeaponAmmo(cat.pistol, 5); }, true, 1,
       cat.pistol->GetHashId(), 12, 13},
      {"common ammunition for it", [&] { return c->ServerFillCommonWeaponAmmo(100, 1); }, true, 1,
       cat.pistol->GetHashId(), 12, 48},
      {"the same weapon again, bringing the reserve exactly to its maximum",
       [&] {
         // Lowers the reserve to 50 first, so that 10 rounds land exactly on 60. That counts as
         // unused, and the slot keeps 50.
         c->RpcUpdateEquippedWeapons(0, gun, gun, 30, 50);
         return c->ServerChangeSelectWeapon(cat.gun, 10);
       },
       false, 0, gun, 30, 50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The pickup has to run before the slot is read, because the checks below look at its result.
    EXPECT_EQ(k.pickup(), k.used);
    const EquippedWeapon& slot = c->equippedWeapon(k.slot);
    EXPECT_EQ(slot.weaponId, k.weaponId);
    EXPECT_EQ(slot.currentAmmo, k.magazine);
    EXPECT_EQ(slot.currentReserveAmmo, k.reserve);
  }
  // A picked-up weapon is no loadout weapon: a respawn keeps it in its slot with full ammunition.
  EXPECT_EQ(c->equippedWeapon(1).defaultId, 0);
  // The respawn is asked for a fighter without health, as after a death.
  c->SetHp(0);
  c->ServerRespawn(false);
  Steps(3);
  EXPECT_EQ(c->equippedWeapon(1).weaponId, cat.pistol->GetHashId());
  EXPECT_EQ(c->equippedWeapon(1).currentReserveAmmo, 48);
  // The pistol stays in slot 1, but the gun's slot is the selected one after the respawn.
  EXPECT_EQ(c->selectWeaponIndex(), 0);
}
