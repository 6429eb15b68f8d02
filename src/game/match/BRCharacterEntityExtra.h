#pragma once
// BRCharacterEntityExtra: a character's side of a battle royale, on the character's object beside its
// CharacterEntity (sharing its networked view). Without a zone controller in the scene it does nothing.
//
// Life: while the match waits for players the character is free. Once the flight begins it is aboard:
// hidden, its character component off (no input, moves or attacks), no gravity, carried with the
// aircraft. It leaves the aircraft (the master client's ServerCharacterSpawn) when its player asks
// (CmdCharacterSpawn, only over the drop area), when a bot's jump timer fires, or when the aircraft
// leaves the drop area; it then lands 2.5 units or less from the aircraft on each ground axis, falls,
// and may attack from its first ground contact. In Random spawn mode it is placed in the character
// spawn areas instead. On the master client the zone takes the ceiling of the stage's rate x its
// maximum hit points once a second while it stands outside, a bot wanders back towards the zone, and a
// death hands its owner the rank (the living count + 1; the rule tells the last one standing it is
// first); a dead bot is removed 5 seconds later. A player character created after the wait for players
// leaves the room at once.
//
// The template author adds this component to every character and bot template used in battle royale.
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Math.h"
#include "engine/network/NetworkCallbacks.h"
#include "game/match/IBattleRoyaleCharacter.h"

namespace game {

class BRGameplayManager;
class CharacterEntity;

class BRCharacterEntityExtra : public engine::NetworkCallbacks, public IBattleRoyaleCharacter {
 public:
  // The largest distance from the aircraft, on each ground axis, at which a character lands.
  static constexpr float SPAWN_OFFSET = 2.5f;
  // Seconds a dead bot's body stays.
  static constexpr float BOT_REMOVE_DELAY = 5.0f;
  // Seconds between a rank result and the rank on screen.
  static constexpr float SHOW_RANK_DELAY = 3.0f;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionStay(const engine::Collision& collision) override;
  void OnPlayerEnteredRoom(const engine::NetworkPlayer& player) override;

  bool isSpawned() const { return isSpawned_; }
  bool isGroundOnce() const { return isGroundOnce_; }
  float botRandomSpawn() const { return botRandomSpawn_; }
  double lastCircleCheckTime() const { return lastCircleCheckTime_; }
  // The rank this character was handed on the master client, 0 until then.
  int32_t rank() const { return rank_; }
  CharacterEntity* CacheCharacterEntity() const { return character_.Get(); }
  // The local player's own character (this member owns it and it is not a bot).
  bool IsMine() const;

  // Master client: stores a change and sends it to the others.
  void SetIsSpawned(bool value);
  // Master client: leaves the aircraft (once, with a zone controller).
  void ServerCharacterSpawn();
  // Master client: the rank to the character's owner (bots keep it here).
  void SendRankResult(int32_t rank) override;
  bool IsSpawned() const override { return isSpawned_; }
  void CmdCharacterSpawn() override;
  // Master client, from the character's death event.
  void OnDead();

  void RpcServerCharacterSpawn();
  void RpcCharacterSpawned(engine::Vec3 position);
  void RpcUpdateIsSpawned(bool value);
  void RpcRankResult(int32_t rank);

 private:
  BRGameplayManager* zone() const;
  bool IsMasterClient() const;
  bool SentByMaster() const;
  // Gravity, character component and visibility together (aboard: all off).
  void SetFree(bool free);
  void UpdateZoneDamage(BRGameplayManager& zone);
  void Landing(const engine::Collision& collision);
  engine::Routine BotJumpRoutine();
  engine::Routine BotRemoveRoutine();
  engine::Routine ShowRankRoutine(int32_t rank);

  engine::Ref<CharacterEntity> character_;
  engine::Subscription deadSubscription_;
  bool inert_ = true;
  bool isSpawned_ = false;
  bool isGroundOnce_ = false;
  float botRandomSpawn_ = 0;
  bool botSpawnCalled_ = false;
  bool botDeadRemoveCalled_ = false;
  double lastCircleCheckTime_ = 0;
  int32_t rank_ = 0;
};

}  // namespace game
