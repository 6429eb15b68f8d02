/*
 * Runs one networked character: its replicated values, worn items and weapon slots, and the
 * damage, kill, level and spawn rules that the master client decides. The setters change a field
 * on the master client and send it to the others, whose RpcUpdate handlers accept it by its
 * sender. Requests travel the other way, from the Cmd methods to the RpcServer handlers, and
 * notices for the controlling player come back through the RpcTarget handlers. Totals are summed
 * anew from the settings, the added stats and what is worn, so hit points have to be filled after
 * selections and slots are in place. A life starts with the loadout, then the ready notice, then
 * ServerSpawn, which ends in ServerRevive.
 */
#include "game/character/CharacterEntity.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/BaseRenderer.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/character/CharacterModel.h"
#include "game/character/GameplaySettings.h"
#include "game/character/IGameplayRules.h"
#include "game/character/IPickable.h"
#include "game/data/CharacterAttributes.h"
#include "game/data/GameInstance.h"
#include "game/data/ItemData.h"
#include "game/data/WeaponData.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"
#include "game/economy/TimeSystem.h"
#include "game/input/FollowCamera.h"
#include "game/network/INetworkGameManager.h"
#include "game/network/NetworkViewExt.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

namespace {

// Every member must reach the same integer: the product is rounded to a 32-bit float first.
int32_t CeilProduct(float rate, int32_t value) {
  // The rounding decides the result. With rate 0.1f and value 10 the exact product is slightly
  // above 1 and would be raised to 2; rounded to a float it is 1, and the result is 1.
  const float product = rate * static_cast<float>(value);
  return static_cast<int32_t>(std::ceil(product));
}

// "N0": thousands separators, no decimals.
std::string FormatN0(int32_t value) {
  // Widened to 64 bits before the sign is dropped, since the lowest 32-bit value has no positive
  // counterpart in 32 bits.
  std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes wherever the count of digits still to come is a multiple of three. For 1234567
    // that is before the digits at index 1 and 4, giving 1,234,567. The test for i > 0 keeps
    // 123456 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

// Does nothing for an unset object or an unchanged state, so Update can call it every frame
// without switching the object again.
void SetActiveIf(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object && object->activeSelf() != active) object->SetActive(active);
}

// Shows or hides every renderer under `root` on this client.
void ShowRenderers(engine::GameObject& root, bool show) {
  for (auto* r : root.GetComponentsInChildren<engine::BaseRenderer>(true)) r->SetEnabled(show);
}

// The gate before an index is cast to size_t for equippedWeapons_. It also turns away -1, which
// stands for no weapon selected.
bool ValidSlot(int32_t index) {
  return index >= 0 && index < CharacterEntity::MAX_EQUIPPABLE_WEAPON_AMOUNT;
}

// The catalogue's default of a kind: the first available record, else the first of all.
template <typename T>
int32_t DefaultId(T* firstAvailable, const ItemIndex<T>& all) {
  // An empty catalogue yields 0, so callers still get an id but must expect the later lookup to
  // find no record.
  if (firstAvailable) return firstAvailable->GetHashId();
  return all.size() > 0 ? all.entries().front().first : 0;
}

}  // namespace

// Visits the authored references and tuning values. Run-time state such as hit points or
// selections is left out, because that travels by RPC.
void CharacterEntity::VisitFields(engine::FieldVisitor& v) {
  BaseNetworkGameCharacter::VisitFields(v);
  ARENA_FIELD(v, PlayerOutline);
  ARENA_FIELD(v, LaserRendererObject);
  ARENA_FIELD(v, ScopeObject);
  ARENA_FIELD(v, jumpHeight);
  ARENA_FIELD(v, dashDuration);
  ARENA_FIELD(v, targetCamera);
  ARENA_FIELD(v, damageLaunchTransform);
  ARENA_FIELD(v, effectTransform);
  ARENA_FIELD(v, characterModelTransform);
  ARENA_FIELD(v, localPlayerObjects);
  ARENA_FIELD(v, hpBarContainer);
  ARENA_FIELD(v, hpFillImage);
  ARENA_FIELD(v, hpText);
  ARENA_FIELD(v, nameText);
  ARENA_FIELD(v, levelText);
  ARENA_FIELD(v, attackSignalObject);
  ARENA_FIELD(v, attackSignalObjectForTeamA);
  ARENA_FIELD(v, attackSignalObjectForTeamB);
  ARENA_FIELD(v, invincibleEffect);
}

// ------------------------------------------------------------------------------------ lifecycle

void CharacterEntity::Awake() {
  // The added stats travel as a custom type; registering again is harmless, and a character must
  // never depend on who set the service up.
  RegisterCharacterStatsType(net());
  BaseNetworkGameCharacter::Awake();
  // The layer comes from the catalogue when there is one; without it the object keeps the layer it
  // was authored with.
  if (GameInstance* catalogue = GameInstance::Singleton()) gameObject().SetLayer(catalogue->characterLayer);
  rigidbody_ = GetComponent<engine::Rigidbody>();
  collider_ = GetComponent<engine::Collider>();
  // A mount point that was not authored falls back to the character's own object, so shots,
  // effects and the model have somewhere to attach.
  if (!damageLaunchTransform) damageLaunchTransform = &gameObject();
  if (!effectTransform) effectTransform = &gameObject();
  if (!characterModelTransform) characterModelTransform = &gameObject();
  // These objects start hidden on every client; OnStartLocalPlayer shows them again for the local
  // player's own character.
  for (const auto& o : localPlayerObjects) SetActiveIf(o, false);
  // A new character has no hit points yet, which Update treats as dead. Starting the clock here
  // gives its owner the full waiting time before it leaves the room.
  deathTime_ = Now();
}

void CharacterEntity::Init() {
  // A fresh character holds these values already; outside a room there is nobody to tell.
  if (!IsMasterClient() || !net().InRoom()) return;
  BaseNetworkGameCharacter::Init();
  // The raw setter is used because SetHp(0) would count a death and raise onDead.
  SetRawHp(0);
  SetRawArmor(0);
  SetRawExp(0);
  SetLevel(1);
  SetStatPoint(0);
  SetWatchAdsCount(0);
  SetSelectCharacter(0);
  SetSelectHead(0);
  SetSelectWeapons({});
  SetSelectCustomEquipments({});
  SetSelectWeaponIndex(-1);
  SetIsInvincible(false);
  // Unlike the setters around it that go through Replicate, this one sends even when the value has
  // not changed.
  SetAddStats(CharacterStats{});
  SetExtra("");
}

void CharacterEntity::OnStartLocalPlayer() {
  for (const auto& o : localPlayerObjects) SetActiveIf(o, true);
  BindCamera();
  StartRoutine(ReadyRoutine());
}

// Waits half a second before reporting ready, and tests for the room after the wait, so leaving in
// the meantime sends nothing. The request leads to RpcServerReady and the first spawn.
engine::Routine CharacterEntity::ReadyRoutine() {
  co_await engine::Seconds(0.5);
  // Outside a room (a character placed in a scene) there is no master client to spawn it.
  if (net().InRoom()) CmdReady();
}

// Unscaled time keeps dashes, invincibility and the wait for a respawn at their real length when
// the game's time scale changes. The stamps taken from it belong to this client's clock and are
// not sent; the others take their own stamp when a notice arrives.
double CharacterEntity::Now() const {
  return world().time().unscaledTime();
}

IGameplayRules* CharacterEntity::gameplayRules() const {
  return IGameplayRules::Find(world());
}

// Falls back to the default settings when no rules exist, so the totals and the experience curve
// work in a plain scene too. Look the settings up again for each use instead of keeping the
// reference, as the rules object may change.
const GameplaySettings& CharacterEntity::settings() const {
  IGameplayRules* rules = gameplayRules();
  return rules ? rules->Settings() : GameplaySettings::Defaults();
}

// With no manager there is no match to end, so the character keeps updating.
bool CharacterEntity::MatchEnded() const {
  INetworkGameManager* manager = NetworkManager();
  return manager && manager->IsMatchEnded();
}

// The order matters: the dash ends even after the match, while input, camera, respawn wait,
// invincibility and the overhead display stop once the match is over. Input is read before the
// animation is updated, and a character with a bot brain reads none.
void CharacterEntity::Update() {
  BaseNetworkGameCharacter::Update();
  // Every member ends a dash by its own clock; the others learned of its start from RpcDash.
  if (isDashing_ && Now() - dashingTime_ > dashDuration) isDashing_ = false;
  if (MatchEnded()) return;
  if (IsMine() && hp_ > 0 && !botBrain_) UpdateInput();
  UpdateCameraZoom();
  UpdateAnimation();
  if (hp_ <= 0) {
    // An owner that stays dead too long takes the master client to be unresponsive and leaves. The
    // master client itself is exempt, having nobody else to wait for.
    if (IsMine() && !IsMasterClient() && !leavingRoom_ &&
        Now() - deathTime_ >= DISCONNECT_WHEN_NOT_RESPAWN_DURATION) {
      // Set before the request, so the following frames do not ask to leave again while the first
      // request is under way.
      leavingRoom_ = true;
      engine::Log::Info("[CharacterEntity] dead for {} s without a respawn: leaving the room",
                        DISCONNECT_WHEN_NOT_RESPAWN_DURATION);
      if (auto* rooms = world().Instance<SimpleNetworkManager>()) rooms->LeaveRoom();
    }
    // Runs every frame while dead, but SetAttackingActionId ignores a repeated value, so the
    // others are told once.
    if (IsMine()) SetAttackingActionId(-1);
  }
  // The master client alone measures the period; the others keep their flag until the RPC clears
  // it, and the effect below follows that flag.
  if (IsMasterClient() && isInvincible_ && Now() - invincibleTime_ >= settings().invincibleDuration)
    SetIsInvincible(false);
  SetActiveIf(invincibleEffect, isInvincible_);
  UpdateOverhead();
  UpdateAttackRoutine();
  // The signals come after UpdateAttackRoutine, so a change it makes to the flag shows in the same
  // frame.
  SetActiveIf(attackSignalObject, isPlayingAttackAnim_);
  SetActiveIf(attackSignalObjectForTeamA, isPlayingAttackAnim_ && playerTeam() == TEAM_A);
  SetActiveIf(attackSignalObjectForTeamB, isPlayingAttackAnim_ && playerTeam() == TEAM_B);
}

void CharacterEntity::UpdateOverhead() {
  // Summed once for both the bar and the text, as each call adds up every worn item. With 75 of
  // 150 hit points the bar is filled to 0.5; the casts keep the division from being cut to 0, and
  // a total of 0 gives an empty bar.
  const int32_t total = TotalHp();
  if (nameText) nameText->text = playerName();
  SetActiveIf(hpBarContainer, hp_ > 0);
  if (hpFillImage)
    hpFillImage->fillAmount = total > 0 ? static_cast<float>(hp_) / static_cast<float>(total) : 0;
  if (hpText) hpText->text = std::to_string(hp_) + "/" + std::to_string(total);
  if (levelText) levelText->text = FormatN0(level_);
}

// ------------------------------------------------------------------------------ replication

template <typename T, typename Handler>
void CharacterEntity::Replicate(T& field, const T& value, Handler handler, bool toAll) {
  // An equal value ends here, so repeating a selection neither sends anything nor rebuilds the
  // model. Clients other than the master change nothing through this path, which lets shared
  // handlers call the setters freely.
  if (!IsMasterClient() || field == value) return;
  field = value;
  // Sent before the local handler runs, because that handler may send more. For a weapon list the
  // others are sent the list first, then its slots, then the selected index.
  OthersRPC(networkView(), handler, value);
  // Every member runs the side effects of a selection; the master client runs its own at once, so
  // its totals and slots are current for whatever it decides next.
  if (toAll) ApplyLocally([&] { (this->*handler)(value); });
}

template <typename Handler, typename... A>
void CharacterEntity::SendToController(Handler handler, A&&... args) {
  // With no controlling player the notice is dropped without an error, so nothing the master
  // client relies on may depend on its arrival.
  if (const engine::NetworkPlayer* controller = Controller())
    TargetRPC(networkView(), handler, *controller, std::forward<A>(args)...);
}

// Stores and sends with no limits and no death handling. Game logic goes through SetHp, SetArmor
// and SetExp, which apply the rules and end in these raw setters.
void CharacterEntity::SetRawHp(int32_t value) {
  Replicate(hp_, value, &CharacterEntity::RpcUpdateHp, false);
}
void CharacterEntity::SetRawArmor(int32_t value) {
  Replicate(armor_, value, &CharacterEntity::RpcUpdateArmor, false);
}
void CharacterEntity::SetRawExp(int32_t value) {
  Replicate(exp_, value, &CharacterEntity::RpcUpdateExp, false);
}
void CharacterEntity::SetLevel(int32_t value) {
  Replicate(level_, value, &CharacterEntity::RpcUpdateLevel, false);
}
void CharacterEntity::SetStatPoint(int32_t value) {
  Replicate(statPoint_, value, &CharacterEntity::RpcUpdateStatPoint, false);
}
void CharacterEntity::SetWatchAdsCount(int32_t value) {
  Replicate(watchAdsCount_, value, &CharacterEntity::RpcUpdateWatchAdsCount, false);
}
// The selections pass true because their handlers do more than store an id: they look up the
// catalogue record, whose stats enter the totals, and change the model. The master client needs
// both as well.
void CharacterEntity::SetSelectCharacter(int32_t value) {
  Replicate(selectCharacter_, value, &CharacterEntity::RpcUpdateSelectCharacter, true);
}
void CharacterEntity::SetSelectHead(int32_t value) {
  Replicate(selectHead_, value, &CharacterEntity::RpcUpdateSelectHead, true);
}
void CharacterEntity::SetSelectWeapons(const std::vector<int32_t>& value) {
  Replicate(selectWeapons_, value, &CharacterEntity::RpcUpdateSelectWeapons, true);
}
void CharacterEntity::SetSelectCustomEquipments(const std::vector<int32_t>& value) {
  Replicate(selectCustomEquipments_, value, &CharacterEntity::RpcUpdateSelectCustomEquipments, true);
}
void CharacterEntity::SetSelectWeaponIndex(int32_t value) {
  Replicate(selectWeaponIndex_, value, &CharacterEntity::RpcUpdateSelectWeaponIndex, true);
}
void CharacterEntity::SetIsInvincible(bool value) {
  Replicate(isInvincible_, value, &CharacterEntity::RpcUpdateIsInvincible, false);
}
void CharacterEntity::SetExtra(const std::string& value) {
  Replicate(extra_, value, &CharacterEntity::RpcUpdateExtra, false);
}

// The direction is reversed here: the owner writes, and RpcUpdateAttackingActionId accepts the
// value from the controller instead of the master client.
void CharacterEntity::SetAttackingActionId(int32_t value) {
  // The owner's own decision: the master client has no say in it.
  if (!IsMine() || attackingActionId_ == value) return;
  attackingActionId_ = value;
  OthersRPC(networkView(), &CharacterEntity::RpcUpdateAttackingActionId, value);
}

// Replaces the whole record. To add a bonus, pass the current addStats_ plus the bonus, as
// RpcServerAddAttribute does; passing the bonus alone would wipe the earlier ones.
void CharacterEntity::SetAddStats(const CharacterStats& value) {
  if (!IsMasterClient()) return;
  addStats_ = value;
  OthersRPC(networkView(), &CharacterEntity::RpcUpdateAddStats, value);
}

template <typename Send>
void CharacterEntity::SendValues(Send send) {
  // One list serves both the full broadcast and a single newcomer, so a new replicated value has
  // to be added here as well as given a setter. The weapon list goes before the weapon index,
  // because the index handler shows the model of a slot that the list handler fills.
  send(&CharacterEntity::RpcUpdateHp, hp_);
  send(&CharacterEntity::RpcUpdateArmor, armor_);
  send(&CharacterEntity::RpcUpdateExp, exp_);
  send(&CharacterEntity::RpcUpdateLevel, level_);
  send(&CharacterEntity::RpcUpdateStatPoint, statPoint_);
  send(&CharacterEntity::RpcUpdateWatchAdsCount, watchAdsCount_);
  send(&CharacterEntity::RpcUpdateSelectCharacter, selectCharacter_);
  send(&CharacterEntity::RpcUpdateSelectHead, selectHead_);
  send(&CharacterEntity::RpcUpdateSelectWeapons, selectWeapons_);
  send(&CharacterEntity::RpcUpdateSelectCustomEquipments, selectCustomEquipments_);
  send(&CharacterEntity::RpcUpdateSelectWeaponIndex, selectWeaponIndex_);
  send(&CharacterEntity::RpcUpdateIsInvincible, isInvincible_);
  send(&CharacterEntity::RpcUpdateAttackingActionId, attackingActionId_);
  send(&CharacterEntity::RpcUpdateAddStats, addStats_);
  send(&CharacterEntity::RpcUpdateExtra, extra_);
}

void CharacterEntity::SyncData() {
  if (!IsMasterClient() || !net().InRoom()) return;
  BaseNetworkGameCharacter::SyncData();
  // Sends every value without comparing, unlike the setters, so a member that differs is brought
  // back in line.
  SendValues([this](auto handler, const auto& value) { OthersRPC(networkView(), handler, value); });
}

void CharacterEntity::OnPlayerEnteredRoom(const engine::NetworkPlayer& player) {
  BaseNetworkGameCharacter::OnPlayerEnteredRoom(player);
  // Each member gets this callback, but the receivers accept values from the master client alone,
  // so it is the one to answer.
  if (!IsMasterClient()) return;
  SendValues(
      [this, &player](auto handler, const auto& value) { TargetRPC(networkView(), handler, player, value); });
}

// ---------------------------------------------------------------------------- game-logic setters

void CharacterEntity::SetHp(int32_t value) {
  // Handles a death first, then limits and stores the value, then raises the event. Callers pass
  // the new amount, not a change, and may go past either end: with a total of 100, 130 becomes 100
  // and -20 becomes 0.
  if (!IsMasterClient()) return;
  bool died = false;
  if (value <= 0) {
    // Counts one death per life. A further hit that sets 0 again leaves the counter, the death
    // time and the notice alone until ServerRevive clears the flag.
    if (!isDead_) {
      SendToController(&CharacterEntity::RpcTargetDead);
      deathTime_ = Now();
      SetDieCount(dieCount() + 1);
      isDead_ = true;
      died = true;
    }
    value = 0;
  }
  const int32_t total = TotalHp();
  if (value > total) value = total;
  SetRawHp(value);
  // Raised last, after the 0 is stored and sent, so a listener that reads the character finds it
  // already dead.
  if (died) onDead.Raise();
}

void CharacterEntity::SetArmor(int32_t value) {
  if (!IsMasterClient()) return;
  value = std::max(value, 0);
  const int32_t total = TotalArmor();
  if (value > total) value = total;
  SetRawArmor(value);
}

// Takes the experience held within the current level, gain included, and turns it into levels.
// Each level gained spends its cost and hands out stat points.
void CharacterEntity::SetExp(int32_t value) {
  if (!IsMasterClient()) return;
  const GameplaySettings& s = settings();
  // Only below the maximum: a character above it (a scene with a lower maximum) keeps its level, and
  // a curve step that asks for no experience ends the climb instead of handing out every level.
  while (level_ < s.maxLevel) {
    // If level 1 asks for 100 and level 2 for 150, a value of 270 first leaves 170 at level 2,
    // then 20 at level 3, where the climb stops if more than 20 is needed.
    const int32_t need = s.GetExp(level_);
    if (need <= 0 || value < need) break;
    SetLevel(level_ + 1);
    SetStatPoint(statPoint_ + s.addingStatPoint);
    value -= need;
  }
  // Stores what the climb left over. At the maximum level the loop does not run, so the whole
  // value is kept.
  SetRawExp(value);
}

// ------------------------------------------------------------------------------------ totals

CharacterStats CharacterEntity::SumAddStats() const {
  // Built on each call instead of being cached, so the totals follow a weapon change at once. Only
  // the selected weapon counts, not the others carried. Hit points already held are not adjusted
  // until the next SetHp.
  CharacterStats sum = addStats_;
  if (headData_) sum += headData_->stats;
  if (characterData_) sum += characterData_->stats;
  if (WeaponData* weapon = GetWeaponData()) sum += weapon->stats;
  for (const auto& [container, equipment] : customEquipmentDict_)
    if (equipment) sum += equipment->stats;
  return sum;
}

int32_t CharacterEntity::TotalHp() const {
  return settings().baseMaxHp + SumAddStats().addMaxHp;
}
int32_t CharacterEntity::TotalArmor() const {
  return settings().baseMaxArmor + SumAddStats().addMaxArmor;
}
int32_t CharacterEntity::TotalMoveSpeed() const {
  return settings().baseMoveSpeed + SumAddStats().addMoveSpeed;
}
float CharacterEntity::TotalWeaponDamageRate() const {
  const GameplaySettings& s = settings();
  // The cap applies to the sum of base and bonuses: a base of 1.0 with 0.7 added and a maximum of
  // 1.5 gives 1.5. There is no lower limit, so negative stats can reduce the rate.
  return std::min(s.baseWeaponDamageRate + SumAddStats().addWeaponDamageRate, s.maxWeaponDamageRate);
}
float CharacterEntity::TotalWeaponReduceRecoil() const {
  return settings().baseDamageReduceRecoil + SumAddStats().addWeaponReduceRecoil;
}
float CharacterEntity::TotalReduceDamageRate() const {
  const GameplaySettings& s = settings();
  return std::min(s.baseReduceDamageRate + SumAddStats().addReduceDamageRate, s.maxReduceDamageRate);
}
float CharacterEntity::TotalArmorReduceDamage() const {
  const GameplaySettings& s = settings();
  return std::min(s.baseArmorReduceDamage + SumAddStats().addArmorReduceDamage, s.maxArmorReduceDamage);
}
float CharacterEntity::TotalExpRate() const {
  // A factor around 1, so an added 0.25 multiplies by 1.25 and no bonus leaves the amount
  // unchanged. The score and recovery rates work alike.
  return 1.f + SumAddStats().addExpRate;
}
float CharacterEntity::TotalScoreRate() const {
  return 1.f + SumAddStats().addScoreRate;
}
float CharacterEntity::TotalHpRecoveryRate() const {
  return 1.f + SumAddStats().addHpRecoveryRate;
}
float CharacterEntity::TotalArmorRecoveryRate() const {
  return 1.f + SumAddStats().addArmorRecoveryRate;
}
float CharacterEntity::TotalDamageRateLeechHp() const {
  // No base value here: without an item or bonus that grants it, the rate is 0 and a hit heals
  // nothing.
  return SumAddStats().addDamageRateLeechHp;
}

// ---------------------------------------------------------------------------- damage and kills

bool CharacterEntity::ReceiveDamage(CharacterEntity* attacker, int32_t damage) {
  // The result tells whether the hit was accepted, not whether it hurt: a hit reduced to 0 still
  // returns true.
  if (!IsMasterClient()) return false;
  if (hp_ < 1 || isInvincible_) return false;
  if (IGameplayRules* rules = gameplayRules(); rules && !rules->CanReceiveDamage(*this, attacker))
    return false;

  // Reductions are rounded up, in the defender's favour. A hit of 30 at a reduction of 0.25 takes
  // off 7.5, raised to 8, leaving 22.
  int32_t loss = damage - CeilProduct(TotalReduceDamageRate(), damage);
  if (armor_ >= 1) {
    const float armorShare = TotalArmorReduceDamage();
    // Armour wears down by the full damage, not by the reduced loss. Going on with the hit of 30,
    // a loss of 22 and an armour share of 0.5: armour 50 absorbs 15, leaving a loss of 7 and
    // armour 20, while armour 10 absorbs 5, leaving a loss of 17 and no armour.
    if (armor_ - damage >= 0) {
      loss -= CeilProduct(armorShare, damage);
      SetArmor(armor_ - damage);
    } else {
      // The armour takes its share of what it can hold; the rest of the hit reaches the hit points.
      loss -= CeilProduct(armorShare, armor_);
      SetArmor(0);
    }
  }
  // The two reductions are both taken from the full damage and can exceed it. A hit of 10 with
  // rates 0.5 and 0.75 gives 10 - 5 - 8 = -3, which would heal the target without this limit.
  loss = std::max(loss, 0);
  SetHp(hp_ - loss);

  // A dead attacker (killed while its shot was in flight) gains nothing: leech must not revive it.
  if (attacker && !attacker->IsDead())
    attacker->SetHp(attacker->hp() + CeilProduct(attacker->TotalDamageRateLeechHp(), loss));

  // The character had at least 1 hit point on entry, so 0 here means this hit killed it and the
  // reward is given once. By now SetHp has counted the death and raised onDead.
  if (hp_ == 0) {
    DropAimAid(LaserRendererObject, laserAid_);
    DropAimAid(ScopeObject, scopeAid_);
    InterruptReload();
    // The others run their own reload routine, so each has to stop it as well.
    OthersRPC(networkView(), &CharacterEntity::RpcInterruptReload);
    if (attacker) attacker->KilledTarget(*this);
  }
  if (botBrain_) botBrain_->Retaliate(attacker);
  return true;
}

// Runs on the killer. Every reward is based on the target's level, and the rates round up: a
// reward of 15 at a rate of 1.5 gives 23.
void CharacterEntity::KilledTarget(CharacterEntity& target) {
  if (!IsMasterClient()) return;
  const GameplaySettings& s = settings();
  const int32_t targetLevel = target.level();
  SetExp(exp_ + CeilProduct(TotalExpRate(), s.GetRewardExp(targetLevel)));
  SetScore(score() + CeilProduct(TotalScoreRate(), s.GetKillScore(targetLevel)));
  // Currency is kept in the player's own save, so the amount is worked out here and credited by
  // the controlling client.
  for (const RewardCurrency& reward : s.rewardCurrencies)
    SendToController(&CharacterEntity::RpcTargetRewardCurrency, reward.currencyId,
                     reward.amount.Calculate(targetLevel, s.maxLevel));
  SetKillCount(killCount() + 1);
  if (INetworkGameManager* manager = NetworkManager()) {
    WeaponData* weapon = GetWeaponData();
    manager->SendKillNotify(playerName(), target.playerName(), weapon ? weapon->GetId() : std::string());
  }
}

// ---------------------------------------------------------------------------------- spawning

void CharacterEntity::ServerSpawn(bool isWatchedAds) {
  if (!IsMasterClient()) return;
  // The base class may refuse the respawn; nothing of the new life has been touched at that point.
  if (!Respawn(engine::NetArray{engine::NetValue(isWatchedAds)})) return;
  // The owner's timed bonuses for this life are taken once, from the spawn notice below.
  bonusesTaken_ = false;
  reportedDemoTime_ = 0;
  reportedLaserBonus_ = reportedScopeBonus_ = false;
  // Protection comes before the hit points that ServerRevive restores, so the character is not
  // open to damage for a moment in between.
  ServerInvincible();
  OnSpawn();
  // Asked for once and then shared, so the master client and the owner place the character at the
  // same point even if the rules choose spawn points at random.
  const engine::Vec3 p = GetSpawnPosition();
  transform().SetPosition(p);
  SendToController(&CharacterEntity::RpcTargetSpawn, p.x, p.y, p.z);
  ServerRevive();
}

void CharacterEntity::ServerRespawn(bool isWatchedAds) {
  if (!IsMasterClient()) return;
  // Asks whether a respawn is allowed before starting one; ServerSpawn itself skips this question,
  // which suits the first spawn.
  if (CanRespawn(engine::NetArray{engine::NetValue(isWatchedAds)})) ServerSpawn(isWatchedAds);
}

void CharacterEntity::ServerRevive() {
  if (!IsMasterClient()) return;
  for (int i = 0; i < MAX_EQUIPPABLE_WEAPON_AMOUNT; ++i) {
    // Works on a copy of the slot: back to the default weapon with full ammunition, then stored
    // and sent, so a weapon picked up in the last life is lost.
    EquippedWeapon slot = equippedWeapons_[static_cast<size_t>(i)];
    slot.ChangeWeaponId(slot.defaultId, 0);
    slot.SetMaxAmmo();
    equippedWeapons_[static_cast<size_t>(i)] = slot;
    SendEquippedWeapon(i);
  }
  // Back to the lowest slot the loadout filled, or -1 when it filled none.
  SetSelectWeaponIndex(defaultWeaponIndex_);
  isPlayingAttackAnim_ = false;
  isReloading_ = false;
  isDead_ = false;
  // Comes last because the total includes the stats of the weapon selected above. With a base of
  // 100 and a default weapon that adds 20, the character starts with 120.
  SetHp(TotalHp());
}

void CharacterEntity::ServerInvincible() {
  if (!IsMasterClient()) return;
  // The time is stamped on every call, so calling this on a character that is already invincible
  // starts the period afresh, though the unchanged flag is not sent again.
  invincibleTime_ = Now();
  SetIsInvincible(true);
}

engine::Vec3 CharacterEntity::GetSpawnPosition() {
  IGameplayRules* rules = gameplayRules();
  // Without rules the character comes back where it stands.
  return rules ? rules->GetCharacterSpawnPosition(*this) : transform().position();
}

// ---------------------------------------------------------------------------------- requests

void CharacterEntity::CmdInit(int32_t selectHead, int32_t selectCharacter,
                              const std::vector<int32_t>& selectWeapons,
                              const std::vector<int32_t>& selectCustomEquipments, const std::string& extra) {
  // This and the following Cmd methods only pass the request on. Every check belongs in the
  // RpcServer handler, since the master client decides with its own values.
  MasterRPC(networkView(), &CharacterEntity::RpcServerInit, selectHead, selectCharacter, selectWeapons,
            selectCustomEquipments, extra);
}

void CharacterEntity::CmdReady() {
  MasterRPC(networkView(), &CharacterEntity::RpcServerReady);
}

void CharacterEntity::CmdRespawn(bool isWatchedAds) {
  MasterRPC(networkView(), &CharacterEntity::RpcServerRespawn, isWatchedAds);
}

void CharacterEntity::CmdAddAttribute(const std::string& name) {
  MasterRPC(networkView(), &CharacterEntity::RpcServerAddAttribute, name);
}

void CharacterEntity::CmdPickup(int32_t viewId) {
  MasterRPC(networkView(), &CharacterEntity::RpcServerPickup, viewId);
}

void CharacterEntity::RpcServerInit(int32_t selectHead, int32_t selectCharacter,
                                    std::vector<int32_t> selectWeapons,
                                    std::vector<int32_t> selectCustomEquipments, std::string extra) {
  if (!IsMasterClient()) return;
  // The loadout is taken once per character. A later one would replace weapons and refill hit
  // points in the middle of a life.
  if (initialised_) {
    engine::Log::Warning("[CharacterEntity] a second loadout for \"{}\" ignored", gameObject().name());
    return;
  }
  initialised_ = true;
  // Only ids the catalogue knows go on to the others: a forged id falls back to the default, so it
  // cannot break anybody's model.
  if (!GameInstance::GetHead(selectHead))
    selectHead = DefaultId(GameInstance::GetAvailableHead(0), GameInstance::Heads());
  if (!GameInstance::GetCharacter(selectCharacter))
    selectCharacter = DefaultId(GameInstance::GetAvailableCharacter(0), GameInstance::Characters());
  // Keeps the first known weapon for each slot, in the order asked. Weapons for positions 0, 0 and
  // 1 leave the first and the third.
  std::vector<int32_t> weapons;
  std::vector<int32_t> positions;
  for (int32_t id : selectWeapons) {
    WeaponData* w = GameInstance::GetWeapon(id);
    if (!w || !ValidSlot(w->equipPosition)) continue;
    if (std::find(positions.begin(), positions.end(), w->equipPosition) != positions.end()) continue;
    positions.push_back(w->equipPosition);
    weapons.push_back(id);
  }
  // An empty request stays empty, so a character may be unarmed by choice; the defaults step in
  // when weapons were asked for but none could be used.
  if (weapons.empty() && !selectWeapons.empty()) {
    // Nothing usable was asked for: the default loadout, the first available weapon per position.
    for (WeaponData* w : GameInstance::AvailableWeapons()) {
      if (!ValidSlot(w->equipPosition)) continue;
      if (std::find(positions.begin(), positions.end(), w->equipPosition) != positions.end()) continue;
      positions.push_back(w->equipPosition);
      weapons.push_back(w->GetHashId());
    }
  }
  // Unknown ids are dropped here. Two pieces for one container can still pass, and
  // RpcUpdateSelectCustomEquipments then wears the first.
  std::vector<int32_t> equipments;
  for (int32_t id : selectCustomEquipments)
    if (GameInstance::GetCustomEquipment(id)) equipments.push_back(id);

  // Stays false without a manager or when NewPlayer declines the loadout; the values are then set
  // here instead.
  bool handedOut = false;
  INetworkGameManager* manager = NetworkManager();
  if (!manager) manager = FindNetworkGameManager(world());
  if (manager) {
    // Registered before NewPlayer, so the manager already knows the character when it is handed
    // the loadout.
    manager->RegisterCharacter(*this);
    handedOut = manager->NewPlayer(*this, selectHead, selectCharacter, weapons, equipments, extra);
  }
  if (!handedOut) {
    // The head comes before the character, so the model is built with its head data at hand. The
    // handlers cope with any order, since RebuildModel puts on whatever is known by then.
    SetSelectHead(selectHead);
    SetSelectCharacter(selectCharacter);
    SetSelectWeapons(weapons);
    SetSelectCustomEquipments(equipments);
    SetExtra(extra);
  }
  // After the selections in both cases, because their stats raise the total that is filled here.
  SetHp(TotalHp());
}

void CharacterEntity::RpcServerReady() {
  // The first spawn happens once; a repeated ready notice would otherwise restore a living
  // character. Later lives go through RpcServerRespawn.
  if (!IsMasterClient() || isReady_) return;
  isReady_ = true;
  ServerSpawn(false);
}

void CharacterEntity::RpcServerRespawn(bool isWatchedAds) {
  // Only the dead ask to come back: a living character's request would be a free full heal.
  if (!IsDead()) return;
  ServerRespawn(isWatchedAds);
}

void CharacterEntity::RpcServerAddAttribute(std::string name) {
  // A point is spent only after the named attribute was found among those the rules offer, so an
  // unknown name costs nothing.
  if (!IsMasterClient() || statPoint_ <= 0) return;
  IGameplayRules* rules = gameplayRules();
  const CharacterAttributes* offer = rules ? rules->FindAttribute(name) : nullptr;
  if (!offer) return;
  SetAddStats(addStats_ + offer->stats);
  SetStatPoint(statPoint_ - 1);
}

void CharacterEntity::RpcServerPickup(int32_t viewId) {
  if (!IsMasterClient()) return;
  engine::NetworkView* view = net().FindView(viewId);
  // An item that is being removed may still be found by its id; this keeps a second request from
  // collecting it again.
  if (!view || view->gameObject().destroying()) return;
  for (const auto& c : view->gameObject().components()) {
    // The first component that can be picked up gets the call, and the method returns at once, as
    // the pickup may remove its own object and the list being walked.
    if (auto* pickup = dynamic_cast<IPickable*>(c.get())) {
      pickup->Pickup(*this);
      return;
    }
  }
}

void CharacterEntity::RpcServerAddBonuses(int32_t demoTime, bool health, bool speed, bool laser, bool scope) {
  if (!IsMasterClient()) return;
  if (bonusesTaken_) {
    engine::Log::Warning("[CharacterEntity] timed bonuses for \"{}\" ignored: already taken for this life",
                         gameObject().name());
    return;
  }
  bonusesTaken_ = true;
  // Nothing beyond what the menu can give: the demo time never exceeds a new player's.
  const int32_t demo = std::clamp(demoTime, 0, TimeSystem::NEW_PLAYER_DEMO_TIME);
  reportedDemoTime_ = demo;
  reportedLaserBonus_ = laser;
  reportedScopeBonus_ = scope;
  // Builds a record with a single stat set and adds it to the ones already held, so the bonuses
  // stack. Laser and scope both raise the same recoil stat, on top of the demo time's share.
  auto add = [this](auto set) {
    CharacterStats bonus;
    set(bonus);
    SetAddStats(addStats_ + bonus);
  };
  if (demo > 0)
    add([demo](CharacterStats& s) {
      // The share grows with the time left: half of DEMO_TIME_RECOIL_SECONDS gives 0.5. The cast
      // keeps the fraction.
      s.addWeaponReduceRecoil = static_cast<float>(demo) / DEMO_TIME_RECOIL_SECONDS;
    });
  if (health) add([](CharacterStats& s) { s.addMaxHp = HEALTH_BONUS_MAX_HP; });
  if (speed) add([](CharacterStats& s) { s.addMoveSpeed = SPEED_BONUS_MOVE_SPEED; });
  if (laser) add([](CharacterStats& s) { s.addWeaponReduceRecoil = LASER_BONUS_RECOIL; });
  if (scope) add([](CharacterStats& s) { s.addWeaponReduceRecoil = SCOPE_BONUS_RECOIL; });
}

// ------------------------------------------------------------------------- addressed to the owner

void CharacterEntity::RpcTargetDead() {
  // The owner measures the wait for a respawn by its own clock, so it stamps the moment the notice
  // arrives.
  if (SentByMaster()) deathTime_ = Now();
}

void CharacterEntity::RpcTargetSpawn(float x, float y, float z) {
  if (!SentByMaster()) return;
  transform().SetPosition({x, y, z});
  // Only the player's own characters carry the outline; bots get no player bonuses.
  engine::Outline* outline = PlayerOutline.Get();
  if (!outline) return;
  // Off and on again around the new list, so the rim follows the model this life is played with.
  outline->SetEnabled(false);
  outline->RefreshRenderers();
  outline->SetEnabled(true);
  // The bonuses live on this client while the stats are the master client's: ask it to add them.
  if (TimeSystem* bonuses = TimeSystem::Instance())
    MasterRPC(networkView(), &CharacterEntity::RpcServerAddBonuses, bonuses->DemoTime, bonuses->HealthBonus,
              bonuses->SpeedBonus, bonuses->LaserBonus, bonuses->ScopeBonus);
}

void CharacterEntity::RpcTargetRewardCurrency(std::string currencyId, int32_t amount) {
  if (!SentByMaster()) return;
  BaseMonetizationSave* save = MonetizationManager::Save();
  // A missing save is logged with the amount and the currency, because the reward is not sent a
  // second time.
  if (!save) {
    engine::Log::Error("[CharacterEntity] no currency save: {} {} from a kill not credited", amount,
                       currencyId);
    return;
  }
  save->AddCurrency(currencyId, amount);
}

void CharacterEntity::RpcInterruptReload() {
  if (SentByMaster()) InterruptReload();
}

// A stopped routine no longer reaches its own end, so the flag is cleared here. The handle is
// emptied too, which makes a second call harmless.
void CharacterEntity::InterruptReload() {
  if (reloadRoutine_) StopRoutine(reloadRoutine_);
  reloadRoutine_ = {};
  isReloading_ = false;
}

// ------------------------------------------------------------------------------ value receivers

void CharacterEntity::RpcUpdateHp(int32_t value) {
  // These receivers store the value and run no rules: on the other members a 0 here counts no
  // death and raises no event. The sender test lets the master client's values through and ignores
  // a call from anyone else.
  if (SentByMaster()) hp_ = value;
}
void CharacterEntity::RpcUpdateArmor(int32_t value) {
  if (SentByMaster()) armor_ = value;
}
void CharacterEntity::RpcUpdateExp(int32_t value) {
  if (SentByMaster()) exp_ = value;
}
void CharacterEntity::RpcUpdateLevel(int32_t value) {
  if (SentByMaster()) level_ = value;
}
void CharacterEntity::RpcUpdateStatPoint(int32_t value) {
  if (SentByMaster()) statPoint_ = value;
}
void CharacterEntity::RpcUpdateWatchAdsCount(int32_t value) {
  if (SentByMaster()) watchAdsCount_ = value;
}
void CharacterEntity::RpcUpdateIsInvincible(bool value) {
  if (SentByMaster()) isInvincible_ = value;
}
void CharacterEntity::RpcUpdateAttackingActionId(int32_t value) {
  // Tested against the controller, since the owner is the one that sends this value.
  if (SentByController()) attackingActionId_ = value;
}
void CharacterEntity::RpcUpdateAddStats(CharacterStats value) {
  if (SentByMaster()) addStats_ = value;
}
void CharacterEntity::RpcUpdateExtra(std::string value) {
  if (SentByMaster()) extra_ = std::move(value);
}

void CharacterEntity::RpcUpdateSelectCharacter(int32_t value) {
  if (!SentByMaster()) return;
  selectCharacter_ = value;
  RebuildModel();
}

// Replaces the body and dresses it again from the data held here, so it can run at any time after
// a selection changed.
void CharacterEntity::RebuildModel() {
  if (characterModel_) world().Destroy(&characterModel_->gameObject());
  // Emptied at once, so that characterModel_ stays unset if the new id is unknown or its model
  // cannot be used. The other methods test for that.
  characterModel_.Reset();
  characterData_ = GameInstance::GetCharacter(selectCharacter_);
  if (characterData_ && characterData_->modelObject) {
    engine::GameObject* mount = characterModelTransform ? characterModelTransform.Get() : &gameObject();
    if (engine::GameObject* body = characterData_->modelObject.Instantiate(world(), mount)) {
      CharacterModel* model = body->GetComponent<CharacterModel>();
      if (!model) {
        engine::Log::Error("[CharacterEntity] model \"{}\" of character {} has no CharacterModel",
                           characterData_->modelObject.name(), characterData_->GetId());
        // Without a CharacterModel the parts could not be attached, so the body is removed again
        // and the character goes without one.
        world().Destroy(body);
      } else {
        // Clears the placement stored with the model, leaving the mount to decide position,
        // rotation and size.
        body->transform().SetLocalPosition({0, 0, 0});
        body->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
        body->transform().SetLocalScale({1, 1, 1});
        // Stored before the parts are put on, because ApplySelectedWeaponModels works on
        // characterModel_ and would do nothing while it is unset.
        characterModel_ = model;
        if (headData_) model->SetHeadModel(headData_->modelObject);
        ApplySelectedWeaponModels();
        model->ClearCustomModels();
        for (const auto& [container, equipment] : customEquipmentDict_)
          if (equipment) model->SetCustomModel(container, equipment->modelObject);
        body->SetActive(true);
      }
    }
  }
  UpdateCharacterModelHiddingState();
}

void CharacterEntity::RpcUpdateSelectHead(int32_t value) {
  if (!SentByMaster()) return;
  selectHead_ = value;
  headData_ = GameInstance::GetHead(value);
  // The body may not exist yet. The head data is kept either way, and RebuildModel puts the head
  // on later.
  if (characterModel_ && headData_) characterModel_->SetHeadModel(headData_->modelObject);
  UpdateCharacterModelHiddingState();
}

void CharacterEntity::RpcUpdateSelectWeapons(std::vector<int32_t> value) {
  if (!SentByMaster()) return;
  selectWeapons_ = std::move(value);
  defaultWeaponIndex_ = -1;
  for (int32_t id : selectWeapons_) {
    WeaponData* weapon = GameInstance::GetWeapon(id);
    if (!weapon || !ValidSlot(weapon->equipPosition)) continue;
    const int32_t slot = weapon->equipPosition;
    // The lowest slot in the list becomes the default. Positions 2 and then 0 move it from -1 to 2
    // and on to 0.
    if (defaultWeaponIndex_ < 0 || slot < defaultWeaponIndex_) defaultWeaponIndex_ = slot;
    EquippedWeapon fresh;
    fresh.defaultId = fresh.weaponId = weapon->GetHashId();
    fresh.SetMaxAmmo();
    equippedWeapons_[static_cast<size_t>(slot)] = fresh;
    // Every member fills the slot by itself from the list; the master client also sends its
    // version, so the ammunition counts agree with its own.
    if (IsMasterClient()) SendEquippedWeapon(slot);
  }
  // Takes effect on the master client alone; the others receive the index by its own RPC. If the
  // index stays the same nothing is sent, and the slot update above has already refreshed the
  // weapon model.
  SetSelectWeaponIndex(defaultWeaponIndex_);
}

void CharacterEntity::RpcUpdateSelectCustomEquipments(std::vector<int32_t> value) {
  if (!SentByMaster()) return;
  selectCustomEquipments_ = std::move(value);
  if (characterModel_) characterModel_->ClearCustomModels();
  // The dictionary feeds both SumAddStats and RebuildModel, so clearing it together with the
  // models keeps the stats and the looks in step.
  customEquipmentDict_.clear();
  for (int32_t id : selectCustomEquipments_) {
    CustomEquipmentData* equipment = GameInstance::GetCustomEquipment(id);
    // One piece per container: a second one for the same container is not worn.
    if (!equipment || customEquipmentDict_.count(equipment->containerIndex)) continue;
    customEquipmentDict_[equipment->containerIndex] = equipment;
    if (characterModel_) characterModel_->SetCustomModel(equipment->containerIndex, equipment->modelObject);
  }
  UpdateCharacterModelHiddingState();
}

void CharacterEntity::RpcUpdateSelectWeaponIndex(int32_t value) {
  if (!SentByMaster()) return;
  selectWeaponIndex_ = value;
  ApplySelectedWeaponModels();
  UpdateCharacterModelHiddingState();
}

void CharacterEntity::ApplySelectedWeaponModels() {
  // Leaves the model as it is when there is no body or no selected slot; RebuildModel calls this
  // again once a body exists.
  if (!characterModel_ || !ValidSlot(selectWeaponIndex_)) return;
  if (WeaponData* weapon = GetWeaponData())
    characterModel_->SetWeaponModel(weapon->rightHandObject, weapon->leftHandObject, weapon->shieldObject);
}

void CharacterEntity::RpcUpdateEquippedWeapons(int32_t index, int32_t defaultId, int32_t weaponId,
                                               int32_t currentAmmo, int32_t currentReserveAmmo) {
  if (!SentByMaster() || !ValidSlot(index)) return;
  EquippedWeapon slot;
  slot.defaultId = defaultId;
  slot.weaponId = weaponId;
  slot.currentAmmo = currentAmmo;
  slot.currentReserveAmmo = currentReserveAmmo;
  equippedWeapons_[static_cast<size_t>(index)] = slot;
  // A change in a slot that is carried but not selected is not visible, so the model is left
  // alone.
  if (index == selectWeaponIndex_) {
    ApplySelectedWeaponModels();
    UpdateCharacterModelHiddingState();
  }
}

void CharacterEntity::RpcUpdateEquippedWeaponsAmmo(int32_t index, int32_t currentAmmo,
                                                   int32_t currentReserveAmmo) {
  if (!SentByMaster() || !ValidSlot(index)) return;
  // Changes the ammunition in place and keeps the weapon ids, so no model has to be refreshed.
  EquippedWeapon& slot = equippedWeapons_[static_cast<size_t>(index)];
  slot.currentAmmo = currentAmmo;
  slot.currentReserveAmmo = currentReserveAmmo;
}

// ------------------------------------------------------------------------------- slots and model

const EquippedWeapon& CharacterEntity::equippedWeapon(int index) const {
  // Returned for an index out of range, such as -1, so the caller gets a valid reference that
  // outlives the call.
  static const EquippedWeapon empty;
  return ValidSlot(index) ? equippedWeapons_[static_cast<size_t>(index)] : empty;
}

EquippedWeapon CharacterEntity::CurrentEquippedWeapon() const {
  return equippedWeapon(selectWeaponIndex_);
}

WeaponData* CharacterEntity::GetWeaponData() const {
  return ValidSlot(selectWeaponIndex_)
             ? equippedWeapons_[static_cast<size_t>(selectWeaponIndex_)].GetWeaponData()
             : nullptr;
}

void CharacterEntity::SetEquippedWeapon(int index, const EquippedWeapon& weapon) {
  if (!IsMasterClient() || !ValidSlot(index)) return;
  equippedWeapons_[static_cast<size_t>(index)] = weapon;
  SendEquippedWeapon(index);
}

void CharacterEntity::SendEquippedWeapon(int index) {
  // Expects a valid index, which its callers check or guarantee. The local handler writes the same
  // values back and, for the selected slot, refreshes the model.
  const EquippedWeapon slot = equippedWeapons_[static_cast<size_t>(index)];
  OthersRPC(networkView(), &CharacterEntity::RpcUpdateEquippedWeapons, index, slot.defaultId, slot.weaponId,
            slot.currentAmmo, slot.currentReserveAmmo);
  ApplyLocally([&] {
    RpcUpdateEquippedWeapons(index, slot.defaultId, slot.weaponId, slot.currentAmmo, slot.currentReserveAmmo);
  });
}

engine::GameObject* CharacterEntity::GetDamageLaunchTransform(bool isLeftHandWeapon) const {
  // Prefers the launch point of the weapon model, then the authored one, then the character
  // itself, so the result is never null.
  if (characterModel_)
    if (engine::GameObject* launch = characterModel_->TryGetDamageLaunchTransform(isLeftHandWeapon))
      return launch;
  return damageLaunchTransform ? damageLaunchTransform.Get() : &gameObject();
}

engine::GameObject* CharacterEntity::GetEffectTransform() const {
  return effectTransform ? effectTransform.Get() : &gameObject();
}

// Changes what this client shows and sends nothing. The flag is kept because parts added later
// have to follow it.
void CharacterEntity::SetIsHidding(bool value) {
  isHidding_ = value;
  ShowRenderers(gameObject(), !value);
  for (auto* canvas : gameObject().GetComponentsInChildren<engine::Canvas>(true)) canvas->SetEnabled(!value);
}

void CharacterEntity::UpdateCharacterModelHiddingState() {
  // Parts put on since the last call know nothing of the hidden state, so it is applied again to
  // the whole model.
  if (characterModel_) ShowRenderers(characterModel_->gameObject(), !isHidding_);
  // Every change of the model's parts ends here, so a lit outline takes the new parts at once.
  if (engine::Outline* outline = PlayerOutline.Get(); outline && outline->enabled())
    outline->RefreshRenderers();
}

void CharacterEntity::AddPickableEntity(engine::Component* pickup) {
  if (!pickup) return;
  // An item is listed once however often it is reported, so a single removal is enough.
  for (const auto& p : pickableEntities_)
    if (p == pickup) return;
  pickableEntities_.emplace_back(pickup);
}

void CharacterEntity::RemovePickableEntity(engine::Component* pickup) {
  // Also drops entries whose item no longer exists, since a destroyed pickup may never report that
  // it was left.
  std::erase_if(pickableEntities_,
                [pickup](const engine::Ref<engine::Component>& p) { return !p || p == pickup; });
}

// Each handler sent by the methods above has its line in this list; a new RPC needs one too.
ARENA_REGISTER_COMPONENT(CharacterEntity);
ARENA_REGISTER_RPC(CharacterEntity, RpcServerInit);
ARENA_REGISTER_RPC(CharacterEntity, RpcDash);
ARENA_REGISTER_RPC(CharacterEntity, RpcServerReady);
ARENA_REGISTER_RPC(CharacterEntity, RpcServerRespawn);
ARENA_REGISTER_RPC(CharacterEntity, RpcServerAddAttribute);
ARENA_REGISTER_RPC(CharacterEntity, RpcServerPickup);
ARENA_REGISTER_RPC(CharacterEntity, RpcServerAddBonuses);
ARENA_REGISTER_RPC(CharacterEntity, RpcTargetDead);
ARENA_REGISTER_RPC(CharacterEntity, RpcTargetSpawn);
ARENA_REGISTER_RPC(CharacterEntity, RpcTargetRewardCurrency);
ARENA_REGISTER_RPC(CharacterEntity, RpcInterruptReload);
ARENA_REGISTER_RPC(CharacterEntity, RpcServerReload);
ARENA_REGISTER_RPC(CharacterEntity, RpcServerChangeWeapon);
ARENA_REGISTER_RPC(CharacterEntity, RpcReload);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateHp);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateArmor);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateExp);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateLevel);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateStatPoint);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateWatchAdsCount);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateSelectCharacter);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateSelectHead);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateSelectWeapons);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateSelectCustomEquipments);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateSelectWeaponIndex);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateIsInvincible);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateAttackingActionId);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateAddStats);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateExtra);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateEquippedWeapons);
ARENA_REGISTER_RPC(CharacterEntity, RpcUpdateEquippedWeaponsAmmo);

}  // namespace game
