// CharacterEntity's weapons: choosing and playing attacks, reloading, switching and the pickups' fills.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Animator.h"
#include "game/audio/AudioManager.h"
#include "game/character/CharacterEntity.h"
#include "game/character/CharacterModel.h"
#include "game/character/DamageEntity.h"
#include "game/data/WeaponData.h"
#include "game/economy/TimeSystem.h"
#include "game/network/NetworkViewExt.h"

namespace game {

namespace {

// Guards the indexing of equippedWeapons_, both for indexes that arrive from callers and for
// selectWeaponIndex_ itself. It says nothing about whether the slot holds a weapon;
// ServerChangeWeapon tests that separately.
bool ValidWeaponSlot(int32_t index) {
  return index >= 0 && index < CharacterEntity::MAX_EQUIPPABLE_WEAPON_AMOUNT;
}

// The last fifth of a reload round: an attack pressed then ends a one-round chain after that round.
constexpr float RELOAD_INTERRUPT_RATE = 0.8f;
// The recoil reduction a launch gives: base, with the laser bonus, with the scope bonus.
constexpr float LAUNCH_RECOIL = 1.0f;
// The laser value replaces the base, while the scope value is added to whichever of the two
// applies. With both bonuses the sum is 2.5 + 1.5 = 4.0, with the scope alone 1.0 + 1.5 = 2.5.
constexpr float LAUNCH_RECOIL_WITH_LASER = 2.5f;
constexpr float LAUNCH_RECOIL_SCOPE = 1.5f;

// Waits that come to nothing do not cost a frame.
engine::Routine WaitSeconds(double seconds) {
  // For zero or less the routine finishes without suspending, so the caller goes on in the same
  // frame.
  if (seconds > 0) co_await engine::Seconds(seconds);
}

}  // namespace

// ---------------------------------------------------------------------------------------- attack

void CharacterEntity::Attack() {
  // This has to come before the return below, which drops every press made during a reload. With a
  // reload of 2 seconds, a press at 1.7 gives a rate of 0.85 and is remembered, while one at 1.5
  // gives 0.75 and is lost.
  if (isReloading_ && FinishReloadTimeRate() > RELOAD_INTERRUPT_RATE) hasAttackInterruptReload_ = true;
  if (isPlayingAttackAnim_ || isReloading_) return;
  // An action id of zero or more means an attack is already requested. Only the member that
  // controls the character may choose a new one.
  if (!CurrentEquippedWeapon().CanShoot() || attackingActionId_ >= 0 || !IsMine()) return;
  WeaponData* weapon = GetWeaponData();
  // A weapon needs an attack to attack with.
  if (!weapon || weapon->AttackAnimations.empty()) return;
  // Setting the id is the whole request. The animation and the shot follow when
  // UpdateAttackRoutine sees it.
  SetAttackingActionId(weapon->GetRandomAttackAnimation().actionId);
}

// Withdraws the request but does not cut short a running AttackRoutine. That one still plays to
// its end, and then finds the id negative and picks no further action.
void CharacterEntity::StopAttack() {
  if (attackingActionId_ >= 0) SetAttackingActionId(-1);
}

// Each call starts a new attack while an action is set and none is playing, so a held attack
// repeats until StopAttack sets the id to -1.
void CharacterEntity::UpdateAttackRoutine() {
  if (attackingActionId_ >= 0 && !isPlayingAttackAnim_) StartRoutine(AttackRoutine(attackingActionId_));
}

// Plays one attack: animation on, wait for the launch moment, launch, wait out the rest, animation
// off. isPlayingAttackAnim_ is held throughout and keeps out both a second attack and a reload.
// The conditions are tested again here because ammo, health or a reload may have changed since the
// action was chosen.
engine::Routine CharacterEntity::AttackRoutine(int32_t actionId) {
  if (isPlayingAttackAnim_ || isReloading_ || !CurrentEquippedWeapon().CanShoot() || hp_ <= 0) co_return;
  engine::Animator* animator = characterModel_ ? characterModel_->TempAnimator() : nullptr;
  if (!animator) co_return;
  isPlayingAttackAnim_ = true;
  WeaponData* weapon = GetWeaponData();
  const AttackAnimation* chosen = nullptr;
  if (weapon)
    if (auto found = weapon->AttackAnimations.find(actionId); found != weapon->AttackAnimations.end())
      chosen = &found->second;
  // An action the held weapon does not have (it was switched) only ends the attack.
  const bool animated = chosen != nullptr;
  if (animated) {
    // Taken by value, so the steps after the waits do not depend on the entry in the weapon's map.
    const AttackAnimation attack = *chosen;
    // Counts the attacks that have switched DoAction on. The one that brings the count back to
    // zero switches it off, so an ending attack cannot stop the animation of another still
    // counted.
    ++shots_;
    animator->SetBool("DoAction", true);
    animator->SetInteger("ActionID", actionId);
    // A speed of zero would hold the character in its attack for good.
    const float speed = attack.speed > 0 ? attack.speed : 1.f;
    const float whole = attack.animationDuration;
    // A launch moment later than the animation is pulled back to its end, which keeps the second
    // wait from going negative. With a duration of 0.5, a launch at 0.2 and speed 2, the waits are
    // 0.1 and 0.15 seconds.
    const float launch = std::min(attack.launchDuration, whole);
    co_await WaitSeconds(launch / speed);
    LaunchAttack(attack.isAnimationForLeftHandWeapon);
    co_await WaitSeconds((whole - launch) / speed);
  }
  // While the attack is still wanted, the master picks the action for the next round. It does so
  // before isPlayingAttackAnim_ falls, so the next UpdateAttackRoutine starts with the new id.
  if (IsMasterClient() && attackingActionId_ >= 0)
    if (WeaponData* held = GetWeaponData(); held && !held->AttackAnimations.empty())
      SetAttackingActionId(held->GetRandomAttackAnimation().actionId);
  // Even an attack without waits, or one whose action was not found, stays marked as playing until
  // the end of the frame.
  co_await engine::EndOfFrame();
  // Only an attack that counted itself may end the animation.
  if (animated && --shots_ <= 0) {
    shots_ = 0;
    if (engine::Animator* now = characterModel_ ? characterModel_->TempAnimator() : nullptr)
      now->SetBool("DoAction", false);
  }
  isPlayingAttackAnim_ = false;
}

// Runs the shot in a fixed order: recoil bonus, damage entities, ammo, sound. The bonus comes
// first because the launch divides its sideways spread by the attacker's total recoil reduction.
// Stats and ammo are changed by the master alone; the launch and the sound happen wherever the
// attack plays.
void CharacterEntity::LaunchAttack(bool isLeftHandWeapon) {
  if (IsMasterClient()) {
    const float bonus = LaunchRecoilBonus();
    // Unchanged stats need not travel again with every shot.
    if (addStats_.addWeaponReduceRecoil != bonus) {
      CharacterStats stats = addStats_;
      stats.addWeaponReduceRecoil = bonus;
      SetAddStats(stats);
    }
  }
  WeaponData* weapon = GetWeaponData();
  if (weapon) DamageEntity::Launch(*weapon, this, isLeftHandWeapon);
  if (IsMasterClient() && ValidWeaponSlot(selectWeaponIndex_)) {
    // Works on a copy and writes it back only if the count really moved, so a shot that uses no
    // ammo sends no message.
    EquippedWeapon slot = CurrentEquippedWeapon();
    const int32_t before = slot.currentAmmo;
    slot.DecreaseAmmo(1);
    if (slot.currentAmmo != before) {
      equippedWeapons_[static_cast<size_t>(selectWeaponIndex_)] = slot;
      SendEquippedWeaponAmmo(selectWeaponIndex_);
    }
  }
  if (weapon && !weapon->attackFx.empty() && AudioManager::Singleton()) {
    const auto pick =
        static_cast<size_t>(world().random().Range(0, static_cast<int>(weapon->attackFx.size())));
    AudioManager::PlaySfxClipAtPoint(weapon->attackFx[pick].Get(), transform().position());
  }
}

// The result is never below 1, since the laser and scope values only raise it and the demo time
// counts only when positive.
float CharacterEntity::LaunchRecoilBonus() const {
  // The attacker's own bonuses: what its owner reported for this life, or this member's own for the
  // player it controls; bots have none.
  int32_t demo = reportedDemoTime_;
  bool laser = reportedLaserBonus_;
  bool scope = reportedScopeBonus_;
  if (IsMine() && !IsBot())
    if (TimeSystem* bonuses = TimeSystem::Instance()) {
      demo = bonuses->DemoTime;
      laser = bonuses->LaserBonus;
      scope = bonuses->ScopeBonus;
    }
  float bonus = laser ? LAUNCH_RECOIL_WITH_LASER : LAUNCH_RECOIL;
  if (scope) bonus += LAUNCH_RECOIL_SCOPE;
  if (demo > 0) bonus += static_cast<float>(demo) / DEMO_TIME_RECOIL_SECONDS;
  return bonus;
}

float CharacterEntity::GetAttackRange() {
  WeaponData* weapon = GetWeaponData();
  if (!weapon || !weapon->damageTemplate) return 0;
  return DamageEntity::GetAttackRange(world(),
                                      engine::TemplateRef<DamageEntity>(weapon->damageTemplate.name()));
}

// ---------------------------------------------------------------------------------------- reload

float CharacterEntity::FinishReloadTimeRate() const {
  // A reload without duration counts as finished, which also avoids dividing by zero. Otherwise
  // the rate rises from 0 at the start and is not capped at 1.
  if (reloadDuration_ <= 0) return 1;
  return static_cast<float>((Now() - startReloadTime_) / reloadDuration_);
}

// True means that the request was sent, not that ammo was added. The master decides, and
// ReloadRoutine tests the same conditions again on each member.
bool CharacterEntity::Reload() {
  if (isPlayingAttackAnim_ || isReloading_ || !CurrentEquippedWeapon().CanReload()) return false;
  CmdReload();
  return true;
}

void CharacterEntity::CmdReload() {
  MasterRPC(networkView(), &CharacterEntity::RpcServerReload);
}

void CharacterEntity::RpcServerReload() {
  ServerReload();
}

void CharacterEntity::ServerReload() {
  if (!IsMasterClient() || !GetWeaponData()) return;
  StartReloadRoutine();
  // Each other member runs its own ReloadRoutine for the sound and the timing; the ammo reaches it
  // separately from the master.
  OthersRPC(networkView(), &CharacterEntity::RpcReload);
}

void CharacterEntity::RpcReload() {
  // Only the master's word starts a reload here, and the master has already started its own in
  // ServerReload.
  if (!SentByMaster() || IsMasterClient()) return;
  StartReloadRoutine();
}

void CharacterEntity::StartReloadRoutine() {
  const engine::RoutineHandle handle = StartRoutine(ReloadRoutine());
  // A request that ends at once (a reload already running) must not lose the running one's handle,
  // or a weapon change could no longer interrupt it.
  if (IsRoutineRunning(handle)) reloadRoutine_ = handle;
}

engine::Routine CharacterEntity::ReloadRoutine() {
  // Cleared at the start, so a press left over from an earlier round cannot end the chain after
  // this one.
  hasAttackInterruptReload_ = false;
  if (isReloading_ || !CurrentEquippedWeapon().CanReload()) co_return;
  isReloading_ = true;
  autoReloadSlot_ = -1;  // answered
  if (WeaponData* weapon = GetWeaponData()) {
    reloadDuration_ = weapon->reloadDuration;
    startReloadTime_ = Now();
    AudioManager::PlaySfxClipAtPoint(weapon->clipOutFx.Get(), transform().position());
    co_await WaitSeconds(reloadDuration_);
    if (IsMasterClient() && ValidWeaponSlot(selectWeaponIndex_)) {
      // The slot is read after the wait, not before it, so reserve ammo picked up during the
      // reload is kept.
      EquippedWeapon slot = CurrentEquippedWeapon();
      slot.Reload();
      equippedWeapons_[static_cast<size_t>(selectWeaponIndex_)] = slot;
      SendEquippedWeaponAmmo(selectWeaponIndex_);
    }
    AudioManager::PlaySfxClipAtPoint(weapon->clipInFx.Get(), transform().position());
  }
  if (IsMasterClient() && attackingActionId_ >= 0)
    if (WeaponData* held = GetWeaponData(); held && !held->AttackAnimations.empty())
      SetAttackingActionId(held->GetRandomAttackAnimation().actionId);
  co_await engine::EndOfFrame();
  // Both are reset before the chain goes on below. Attack and Reload refuse while isReloading_ is
  // set, and clearing the handle later could wipe that of a following round.
  isReloading_ = false;
  reloadRoutine_ = {};
  // Only the controlling member continues a one-round chain; the others would send the same
  // request again. The chain ends when CanReload says no or an attack was pressed late in the
  // round.
  if (!IsMine()) co_return;
  WeaponData* held = GetWeaponData();
  if (!held || !held->reloadOneAmmoAtATime || !CurrentEquippedWeapon().CanReload()) co_return;
  if (hasAttackInterruptReload_)
    Attack();
  else
    Reload();
}

void CharacterEntity::ServerInterruptReload() {
  if (!IsMasterClient()) return;
  InterruptReload();
  OthersRPC(networkView(), &CharacterEntity::RpcInterruptReload);
}

// ------------------------------------------------------------------------------- switching, fills

void CharacterEntity::CmdChangeWeapon(int32_t index) {
  MasterRPC(networkView(), &CharacterEntity::RpcServerChangeWeapon, index);
}

void CharacterEntity::RpcServerChangeWeapon(int32_t index) {
  ServerChangeWeapon(index);
}

void CharacterEntity::ServerChangeWeapon(int32_t index) {
  if (!IsMasterClient() || !ValidWeaponSlot(index)) return;
  // An empty slot cannot be selected, so the character keeps the weapon it holds.
  if (equippedWeapons_[static_cast<size_t>(index)].IsEmpty()) return;
  SetSelectWeaponIndex(index);
  // ReloadRoutine reads selectWeaponIndex_ only after its wait. Left running, it would fill the
  // newly selected slot instead of the one it began with.
  ServerInterruptReload();
}

bool CharacterEntity::ServerChangeSelectWeapon(WeaponData* weaponData, int32_t ammoAmount) {
  if (!IsMasterClient() || !weaponData || !ValidWeaponSlot(weaponData->equipPosition)) return false;
  const int index = weaponData->equipPosition;
  EquippedWeapon slot = equippedWeapons_[static_cast<size_t>(index)];
  // The change is tried on a copy, so a refusal leaves the slot and any running reload untouched.
  if (!slot.ChangeWeaponId(weaponData->GetHashId(), ammoAmount)) return false;
  ServerInterruptReload();
  // Sent to every member; the selected slot's models follow on each of them.
  SetEquippedWeapon(index, slot);
  return true;
}

bool CharacterEntity::ServerFillWeaponAmmo(WeaponData* weaponData, int32_t ammoAmount) {
  if (!IsMasterClient() || !weaponData || !ValidWeaponSlot(weaponData->equipPosition)) return false;
  const int index = weaponData->equipPosition;
  EquippedWeapon slot = equippedWeapons_[static_cast<size_t>(index)];
  // The ammo is meant for one weapon: a slot holding a different one refuses it.
  // ServerFillCommonWeaponAmmo makes no such test and fills whatever the slot holds.
  if (slot.weaponId != weaponData->GetHashId() || !slot.AddReserveAmmo(ammoAmount)) return false;
  equippedWeapons_[static_cast<size_t>(index)] = slot;
  SendEquippedWeaponAmmo(index);
  return true;
}

bool CharacterEntity::ServerFillCommonWeaponAmmo(int32_t ammoAmount, int32_t equipPosition) {
  if (!IsMasterClient() || !ValidWeaponSlot(equipPosition)) return false;
  EquippedWeapon slot = equippedWeapons_[static_cast<size_t>(equipPosition)];
  if (!slot.AddReserveAmmo(ammoAmount)) return false;
  equippedWeapons_[static_cast<size_t>(equipPosition)] = slot;
  SendEquippedWeaponAmmo(equipPosition);
  return true;
}

// Sends the counts as they stand in equippedWeapons_, so callers must store the changed slot first
// and pass a valid index. The weapon id does not travel with them.
void CharacterEntity::SendEquippedWeaponAmmo(int index) {
  const EquippedWeapon& slot = equippedWeapons_[static_cast<size_t>(index)];
  OthersRPC(networkView(), &CharacterEntity::RpcUpdateEquippedWeaponsAmmo, index, slot.currentAmmo,
            slot.currentReserveAmmo);
}

}  // namespace game
