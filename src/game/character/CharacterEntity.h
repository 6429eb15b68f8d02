#pragma once
// CharacterEntity: the networked fighter of a match, created by its owner through network
// instantiation; every member holds a copy of every character. Authority is split three ways:
// - the master client decides every game-state value (health, armour, experience, level, stat points,
//   watch-ads count, selections, invincibility, added stats, extra, weapon slots), damage, deaths, kill
//   rewards and spawning; those setters do nothing elsewhere and send only when the value changed
//   (addStats on every set);
// - the owner decides its input, movement and attackingActionId, and asks the master for the rest with
//   the Cmd... operations (RpcServer... handlers, which the service runs only for the view's controller);
// - every member applies the replicated values as they arrive (only from the master client, the action
//   id only from the controller) and builds the model, head, weapons and equipment locally.
//
// Frame work (Update, after the base's): death timeout, invincibility end, the over-head name, level and
// health bar, the attack signal objects; none of it once the network game manager reports the match
// ended. Totals are computed from SumAddStats at every read. Rates and their products are 32-bit
// floats and every ceiling is taken of the 32-bit product, so every member computes the same numbers.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Math.h"
#include "engine/render/Outline.h"
#include "game/character/BotBrain.h"
#include "game/character/BotSettings.h"
#include "game/character/EquippedWeapon.h"
#include "game/data/CharacterStats.h"
#include "game/network/BaseNetworkGameCharacter.h"

namespace engine {
class Animator;
class Camera;
struct Collision;
class Image;
class Text;
class Rigidbody;
class Collider;
}  // namespace engine

namespace game {

class CharacterData;
class CharacterModel;
class CustomEquipmentData;
class FollowCamera;
class IGameplayRules;
struct GameplaySettings;
class HeadData;
class WeaponData;

class CharacterEntity : public BaseNetworkGameCharacter {
 public:
  // Seconds a dead, non-master owner may stay dead before it leaves the room.
  static constexpr float DISCONNECT_WHEN_NOT_RESPAWN_DURATION = 60.0f;
  static constexpr int MAX_EQUIPPABLE_WEAPON_AMOUNT = 10;
  // Seconds an aiming aid takes to show once the owner attacks with its bonus.
  static constexpr float AIM_AID_SHOW_DELAY = 0.25f;
  // Seconds an automatic reload request may go unanswered before it is asked again (the master saw the
  // character mid-attack and could not act on it, or the request left with a master that went away).
  static constexpr float AUTO_RELOAD_RETRY_DURATION = 1.0f;

  // --- Authored references (each may be missing; every use checks) ---
  // The local player's outline highlight: authored switched off, so only the owner's copy lights up
  // when it spawns.
  engine::Ref<engine::Outline> PlayerOutline;
  engine::Ref<engine::GameObject> LaserRendererObject;
  engine::Ref<engine::GameObject> ScopeObject;
  // Mount points; each is the character's own object when unset.
  engine::Ref<engine::GameObject> damageLaunchTransform;
  engine::Ref<engine::GameObject> effectTransform;
  engine::Ref<engine::GameObject> characterModelTransform;
  std::vector<engine::Ref<engine::GameObject>> localPlayerObjects;  // shown only for the local player
  engine::Ref<engine::GameObject> hpBarContainer;
  engine::Ref<engine::Image> hpFillImage;
  engine::Ref<engine::Text> hpText;
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::GameObject> attackSignalObject;
  engine::Ref<engine::GameObject> attackSignalObjectForTeamA;
  engine::Ref<engine::GameObject> attackSignalObjectForTeamB;
  engine::Ref<engine::GameObject> invincibleEffect;

  // --- Movement (authored) ---
  float jumpHeight = 2.0f;    // world units
  float dashDuration = 1.5f;  // seconds
  // The camera whose yaw turns the owner's input into world directions (none: world axes as they are).
  engine::Ref<engine::Camera> targetCamera;
  // The scene's follow camera, bound when the local player's character starts (none elsewhere).
  engine::Ref<FollowCamera> targetFollowCamera;
  // Movement input above this keeps the camera at its bound distance; at or below it the camera eases
  // to that distance times its ZoomMultiplier.
  static constexpr float ZOOM_MOVE_THRESHOLD = 0.1f;
  static constexpr float ZOOM_EASE_RATE = 4.0f;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  // Measures the velocity (every member) and runs UpdateMovements while the match runs.
  void FixedUpdate() override;
  // A contact pushing the character up means it stands on something.
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionStay(const engine::Collision& collision) override;
  void OnPlayerEnteredRoom(const engine::NetworkPlayer& player) override;

  bool IsDead() const override { return hp_ <= 0; }
  bool IsBot() const override { return false; }

  // --- Replicated values ---
  int32_t hp() const { return hp_; }
  int32_t armor() const { return armor_; }
  int32_t exp() const { return exp_; }
  int32_t level() const { return level_; }
  int32_t statPoint() const { return statPoint_; }
  int32_t watchAdsCount() const { return watchAdsCount_; }
  int32_t selectCharacter() const { return selectCharacter_; }
  int32_t selectHead() const { return selectHead_; }
  const std::vector<int32_t>& selectWeapons() const { return selectWeapons_; }
  const std::vector<int32_t>& selectCustomEquipments() const { return selectCustomEquipments_; }
  int32_t selectWeaponIndex() const { return selectWeaponIndex_; }
  bool isInvincible() const { return isInvincible_; }
  int32_t attackingActionId() const { return attackingActionId_; }
  const CharacterStats& addStats() const { return addStats_; }
  const std::string& extra() const { return extra_; }

  // Stores and replicates as they are (master client; the action id on the controller).
  virtual void SetRawHp(int32_t value);
  virtual void SetRawArmor(int32_t value);
  virtual void SetRawExp(int32_t value);
  virtual void SetLevel(int32_t value);
  virtual void SetStatPoint(int32_t value);
  virtual void SetWatchAdsCount(int32_t value);
  virtual void SetSelectCharacter(int32_t value);
  virtual void SetSelectHead(int32_t value);
  virtual void SetSelectWeapons(const std::vector<int32_t>& value);
  virtual void SetSelectCustomEquipments(const std::vector<int32_t>& value);
  virtual void SetSelectWeaponIndex(int32_t value);
  virtual void SetIsInvincible(bool value);
  virtual void SetAttackingActionId(int32_t value);
  virtual void SetAddStats(const CharacterStats& value);
  virtual void SetExtra(const std::string& value);

  // Raised on the master client when the health setter records a death (hit points already 0).
  engine::Event<> onDead;

  // Game-logic setters (master client): health clamps to 0..TotalHp and counts the first death;
  // armour clamps to 0..TotalArmor; experience turns into levels and stat points.
  void SetHp(int32_t value);
  void SetArmor(int32_t value);
  virtual void SetExp(int32_t value);

  // --- Totals ---
  // addStats, then the head's, the character's, the held weapon's and every worn equipment's stats.
  CharacterStats SumAddStats() const;
  int32_t TotalHp() const;
  int32_t TotalArmor() const;
  int32_t TotalMoveSpeed() const;
  float TotalWeaponDamageRate() const;
  float TotalWeaponReduceRecoil() const;
  float TotalReduceDamageRate() const;
  float TotalArmorReduceDamage() const;
  float TotalExpRate() const;
  float TotalScoreRate() const;
  float TotalHpRecoveryRate() const;
  float TotalArmorRecoveryRate() const;
  float TotalDamageRateLeechHp() const;

  // --- Match operations (master client) ---
  // Applies a hit; true when it was accepted (also when it came to no loss). attacker may be nullptr.
  virtual bool ReceiveDamage(CharacterEntity* attacker, int32_t damage);
  // Rewards this character for killing the target.
  void KilledTarget(CharacterEntity& target);
  void ServerSpawn(bool isWatchedAds);
  void ServerRespawn(bool isWatchedAds);
  void ServerRevive();
  void ServerInvincible();
  virtual engine::Vec3 GetSpawnPosition();
  // After a successful respawn, before the character is placed.
  virtual void OnSpawn() {}

  // --- Owner requests ---
  void CmdInit(int32_t selectHead, int32_t selectCharacter, const std::vector<int32_t>& selectWeapons,
               const std::vector<int32_t>& selectCustomEquipments, const std::string& extra);
  void CmdReady();
  void CmdRespawn(bool isWatchedAds);
  void CmdAddAttribute(const std::string& name);
  void CmdPickup(int32_t viewId);

  // --- Loadout and model (every member) ---
  CharacterData* characterData() const { return characterData_; }
  HeadData* headData() const { return headData_; }
  const std::map<int32_t, CustomEquipmentData*>& customEquipmentDict() const { return customEquipmentDict_; }
  CharacterModel* characterModel() const { return characterModel_.Get(); }
  const EquippedWeapon& equippedWeapon(int index) const;
  int32_t defaultWeaponIndex() const { return defaultWeaponIndex_; }
  // A copy of the selected slot, or an empty record when none is selected.
  EquippedWeapon CurrentEquippedWeapon() const;
  // The record of the selected slot's weapon, or nullptr.
  WeaponData* GetWeaponData() const;
  // The point the held weapon's damage starts from: the model's launch point, else damageLaunchTransform.
  engine::GameObject* GetDamageLaunchTransform(bool isLeftHandWeapon) const;
  engine::GameObject* GetEffectTransform() const;
  // The character's own body and collider, taken at creation (nullptr when the template has none).
  engine::Rigidbody* rigidbody() const { return rigidbody_.Get(); }
  engine::Collider* collider() const { return collider_.Get(); }

  // --- Weapons, attacks and reloading ---
  // Attacking is the owner's choice of an attack action (every physics step while it attacks); every
  // member then plays the attack routine for the chosen action (launch wait, launch, recovery wait, end
  // of frame), launches its own damage entities and plays the sounds, and the master client spends the
  // round. Reloading is asked of the master client, which reloads the slot and tells the others to play
  // the reload too; a one-round weapon reloads as a chain of such requests, which an attack pressed
  // during the last fifth of a round ends after that round. A reload ends early on a weapon change or
  // death; an attack routine always runs to its end. Attack and reload exclude each other.
  void Attack();
  void StopAttack();
  // True when a request was sent.
  bool Reload();
  // Sends the request to the master client (virtual so a test can hold it on its way).
  virtual void CmdReload();
  void CmdChangeWeapon(int32_t index);
  // Master client: reload the held weapon (here and on every member).
  void ServerReload();
  // Master client: select a slot that holds a weapon; a running reload ends even for the same slot.
  void ServerChangeWeapon(int32_t index);
  // Master client, for pickups: put a weapon in its slot, give a weapon's slot ammunition, or give
  // whatever weapon is in a slot ammunition; true when the pickup was used.
  bool ServerChangeSelectWeapon(WeaponData* weaponData, int32_t ammoAmount);
  bool ServerFillWeaponAmmo(WeaponData* weaponData, int32_t ammoAmount);
  bool ServerFillCommonWeaponAmmo(int32_t ammoAmount, int32_t equipPosition);
  // How far the held weapon's damage reaches; 0 without a weapon or damage template.
  virtual float GetAttackRange();
  // Reload progress for the gameplay screen: 0 at the start of a reload, 1 at its end.
  float FinishReloadTimeRate() const;
  // Attack routines between their animation start and end on this member.
  int shots() const { return shots_; }
  bool hasAttackInterruptReload() const { return hasAttackInterruptReload_; }

  // Hiding in foliage: every renderer and over-head canvas of the character, on this client only.
  bool IsHidding() const { return isHidding_; }
  void SetIsHidding(bool value);
  void UpdateCharacterModelHiddingState();

  // Pickups in reach of the local player's character (kept by the pickups themselves).
  const std::vector<engine::Ref<engine::Component>>& PickableEntities() const { return pickableEntities_; }
  void AddPickableEntity(engine::Component* pickup);
  void RemovePickableEntity(engine::Component* pickup);

  // Master-side flags and clocks (unscaled seconds).
  bool isReady() const { return isReady_; }
  double deathTime() const { return deathTime_; }
  double invincibleTime() const { return invincibleTime_; }
  bool isPlayingAttackAnim() const { return isPlayingAttackAnim_; }
  bool isReloading() const { return isReloading_; }

  // --- Movement and animation (see CharacterEntityMovement.cpp) ---
  // Moves the position by direction (world axes, at most unit length, vertical dropped) x GetMoveSpeed
  // for one physics step, unless something pushes the body faster than 1 unit per second.
  virtual void Move(engine::Vec3 direction);
  // Faces the heading of (d.x, 0, d.y) turned by the camera's yaw, in whole degrees.
  void Rotate(engine::Vec2 direction);
  virtual float GetMoveSpeed() const;
  float CalculateJumpVerticalSpeed() const;
  // Starts a dash now, locked to direction, and tells the others.
  void StartDash(engine::Vec2 direction);
  // Tells the others that a dash started.
  void CmdDash();
  void RpcDash();

  // Binds the scene's follow camera to this character (the owner, when its local player starts).
  void BindCamera();
  // The follow camera's distance when it was bound.
  float defaultZoom() const { return defaultZoom_; }

  bool isMobileInput() const { return isMobileInput_; }
  engine::Vec2 inputMove() const { return inputMove_; }
  engine::Vec2 inputDirection() const { return inputDirection_; }
  bool inputAttack() const { return inputAttack_; }
  bool inputJump() const { return inputJump_; }
  bool isGround() const { return isGround_; }
  bool isDashing() const { return isDashing_; }
  engine::Vec2 dashInputMove() const { return dashInputMove_; }
  double dashingTime() const { return dashingTime_; }
  engine::Vec3 currentVelocity() const { return currentVelocity_; }

  // --- Bot control ---
  // The bot decision loop (BotBrain) can drive a character instead of its owner's input: every
  // BotEntity is driven so from its creation, and a headless match or a bot client puts its own
  // player's character under it (EnableBotControl with the tuning to use). While it drives, the loop
  // runs in the physics step on the member that controls the character, input is not read, and hits
  // the master client accepts feed its retaliation. A member that stops controlling the character
  // (the master client changed) lets go, and the one that takes over starts with fresh clocks.
  void EnableBotControl(const BotSettings& settings = {});
  void DisableBotControl();
  BotBrain* botBrain() const { return botBrain_.get(); }

  // --- Remote-call handlers ---
  void RpcServerInit(int32_t selectHead, int32_t selectCharacter, std::vector<int32_t> selectWeapons,
                     std::vector<int32_t> selectCustomEquipments, std::string extra);
  void RpcServerReady();
  void RpcServerRespawn(bool isWatchedAds);
  void RpcServerAddAttribute(std::string name);
  void RpcServerPickup(int32_t viewId);
  // The owner's timed bonuses at spawn: the demo time left and the four bonus flags.
  void RpcServerAddBonuses(int32_t demoTime, bool health, bool speed, bool laser, bool scope);
  void RpcTargetDead();
  void RpcTargetSpawn(float x, float y, float z);
  void RpcTargetRewardCurrency(std::string currencyId, int32_t amount);
  void RpcInterruptReload();
  void RpcServerReload();
  void RpcServerChangeWeapon(int32_t index);
  void RpcReload();
  virtual void RpcUpdateHp(int32_t value);
  virtual void RpcUpdateArmor(int32_t value);
  virtual void RpcUpdateExp(int32_t value);
  virtual void RpcUpdateLevel(int32_t value);
  virtual void RpcUpdateStatPoint(int32_t value);
  virtual void RpcUpdateWatchAdsCount(int32_t value);
  virtual void RpcUpdateSelectCharacter(int32_t value);
  virtual void RpcUpdateSelectHead(int32_t value);
  virtual void RpcUpdateSelectWeapons(std::vector<int32_t> value);
  virtual void RpcUpdateSelectCustomEquipments(std::vector<int32_t> value);
  virtual void RpcUpdateSelectWeaponIndex(int32_t value);
  virtual void RpcUpdateIsInvincible(bool value);
  virtual void RpcUpdateAttackingActionId(int32_t value);
  virtual void RpcUpdateAddStats(CharacterStats value);
  virtual void RpcUpdateExtra(std::string value);
  virtual void RpcUpdateEquippedWeapons(int32_t index, int32_t defaultId, int32_t weaponId,
                                        int32_t currentAmmo, int32_t currentReserveAmmo);
  virtual void RpcUpdateEquippedWeaponsAmmo(int32_t index, int32_t currentAmmo, int32_t currentReserveAmmo);

  // The most timed bonuses a spawn can add (what the menu can give a player).
  static constexpr int32_t HEALTH_BONUS_MAX_HP = 50;
  static constexpr int32_t SPEED_BONUS_MOVE_SPEED = 30;
  static constexpr float LASER_BONUS_RECOIL = 1.5f;
  static constexpr float SCOPE_BONUS_RECOIL = 1.5f;
  static constexpr float DEMO_TIME_RECOIL_SECONDS = 120.0f;

 protected:
  void Init() override;
  void SyncData() override;
  void OnStartLocalPlayer() override;
  // The match's gameplay rules, or nullptr.
  IGameplayRules* gameplayRules() const;
  // The gameplay manager's settings, or the defaults without one.
  const GameplaySettings& settings() const;
  // The ready routine: a moment for the scene to settle, then the owner reports ready.
  engine::Routine ReadyRoutine();
  // Stops a running reload (weapon change, death).
  void InterruptReload();
  // The master client's interruption: here, then on every other member.
  void ServerInterruptReload();
  // Every frame on every member: plays the attack the owner has chosen once the last one ended.
  void UpdateAttackRoutine();
  engine::Routine AttackRoutine(int32_t actionId);
  engine::Routine ReloadRoutine();
  void StartReloadRoutine();
  // The launch moment of an attack (every member; the master also spends the round).
  void LaunchAttack(bool isLeftHandWeapon);
  // The recoil reduction the attacker's timed bonuses give each launch.
  float LaunchRecoilBonus() const;
  void SendEquippedWeaponAmmo(int index);
  void SetEquippedWeapon(int index, const EquippedWeapon& weapon);
  void SendEquippedWeapon(int index);
  // The aiming aids (LaserRendererObject, ScopeObject) show AIM_AID_SHOW_DELAY after they are asked
  // for and hide at once; each client shows or hides them for the character it plays (the aids are its
  // own scene objects, seen by nobody else), whether or not it is the master client.
  struct AimAid {
    bool wanted = false;
    engine::RoutineHandle pending;
  };
  void TimedActive(const engine::Ref<engine::GameObject>& object, AimAid& aid, bool show,
                   float delay = AIM_AID_SHOW_DELAY);
  void HideAimAids();
  // Hides one aid here whoever controls the character (a death on the master client).
  void DropAimAid(const engine::Ref<engine::GameObject>& object, AimAid& aid);
  engine::Routine ShowAimAidAfter(engine::Ref<engine::GameObject> object, AimAid& aid, float delay);
  AimAid laserAid_;
  AimAid scopeAid_;
  // Drives the character with the decision loop over settings the caller keeps alive (a BotEntity's
  // own fields).
  void AttachBotBrain(const BotSettings& settings);
  // Eases the bound follow camera's distance by the movement input (every frame on the binding client).
  void UpdateCameraZoom();
  // Owner input of this frame (owner only, while alive); bots read none.
  virtual void UpdateInput();
  // The physics step's movement: the owner's input turned into moves, turns, attacks and jumps.
  virtual void UpdateMovements();
  // The model's animation parameters from the measured velocity and the replicated state.
  virtual void UpdateAnimation();
  double Now() const;

  // Movement state (local to every member).
  bool isMobileInput_ = false;
  engine::Vec2 inputMove_{0, 0};
  engine::Vec2 inputDirection_{0, 0};
  bool inputAttack_ = false;
  bool inputJump_ = false;
  bool isGround_ = false;
  bool isDashing_ = false;
  engine::Vec2 dashInputMove_{0, 0};
  double dashingTime_ = 0;
  std::optional<engine::Vec3> previousPosition_;
  float defaultZoom_ = 0;
  engine::Vec3 currentVelocity_{0, 0, 0};

  // Attack and reload state that the weapons keep.
  bool isPlayingAttackAnim_ = false;
  bool isReloading_ = false;
  engine::RoutineHandle reloadRoutine_;
  int shots_ = 0;
  bool hasAttackInterruptReload_ = false;
  double startReloadTime_ = 0;
  float reloadDuration_ = 0;
  // The automatic reload asked for the empty magazine of this slot (-1: none outstanding) and when.
  int autoReloadSlot_ = -1;
  double autoReloadAskedAt_ = 0;
  // The timed bonuses the owner reported for this life (master client).
  int32_t reportedDemoTime_ = 0;
  bool reportedLaserBonus_ = false;
  bool reportedScopeBonus_ = false;

 private:
  // The decision loop keeps the dash clock the way the input does.
  friend class BotBrain;

  template <typename T, typename Handler>
  void Replicate(T& field, const T& value, Handler handler, bool toAll);
  // A call to the member that controls this character alone.
  template <typename Handler, typename... A>
  void SendToController(Handler handler, A&&... args);
  // The values a member needs, in the order that lets it build the model before the parts.
  template <typename Send>
  void SendValues(Send send);
  void ApplySelectedWeaponModels();
  void RebuildModel();
  void UpdateOverhead();
  bool MatchEnded() const;
  void GroundContact(const engine::Collision& collision);

  int32_t hp_ = 0;
  int32_t armor_ = 0;
  int32_t exp_ = 0;
  int32_t level_ = 1;
  int32_t statPoint_ = 0;
  int32_t watchAdsCount_ = 0;
  int32_t selectCharacter_ = 0;
  int32_t selectHead_ = 0;
  std::vector<int32_t> selectWeapons_;
  std::vector<int32_t> selectCustomEquipments_;
  int32_t selectWeaponIndex_ = -1;
  bool isInvincible_ = false;
  int32_t attackingActionId_ = -1;
  CharacterStats addStats_;
  std::string extra_;

  std::array<EquippedWeapon, MAX_EQUIPPABLE_WEAPON_AMOUNT> equippedWeapons_{};
  int32_t defaultWeaponIndex_ = -1;
  CharacterData* characterData_ = nullptr;
  HeadData* headData_ = nullptr;
  std::map<int32_t, CustomEquipmentData*> customEquipmentDict_;
  engine::Ref<CharacterModel> characterModel_;
  engine::Ref<engine::Rigidbody> rigidbody_;
  engine::Ref<engine::Collider> collider_;

  bool isReady_ = false;
  bool isDead_ = false;
  // The owner's loadout is taken once: a repeated init would refill health at will.
  bool initialised_ = false;
  // The owner's timed bonuses are taken once per spawn.
  bool bonusesTaken_ = true;
  double deathTime_ = 0;
  double invincibleTime_ = 0;
  bool isHidding_ = false;
  bool leavingRoom_ = false;
  std::vector<engine::Ref<engine::Component>> pickableEntities_;
  std::unique_ptr<BotSettings> botControlSettings_;
  std::unique_ptr<BotBrain> botBrain_;
};

}  // namespace game
