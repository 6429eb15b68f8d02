#pragma once
// BRGameplayManager: the gameplay manager of a battle-royale scene and its zone controller. The master
// client runs the phases (a wait for players, the drop aircraft's flight and the wait for the first
// safe zone, then per stage a rest and a shrink, and the last circle) and publishes them in room
// properties "b01" to "b15" plus two countdown calls; every member reads those to draw the zone and
// the aircraft and to show the countdowns. Nobody respawns; a character may be hurt only once it has
// left the aircraft, and may attack while the match waits for players or once it has landed.
//
// Each published value reads the room property (the master client reads back what it wrote last) and,
// outside a room, this member's own copy; a write does something only on the master client and only
// when the value changes, and goes out with the room manager's next property send.
//
// A stage or a flight of zero (or negative) duration moves the zone or the aircraft at once, with a
// logged warning, never through a division by zero.
//
// What a map author sets besides the gameplay manager's fields: `spawnType` (BattleRoyale: characters
// ride the aircraft; Random: they are placed in the character spawn areas once the wait ends),
// `waitForPlayersDuration`, `waitForFirstCircleDuration`, `spawnableArea` (a SimpleCubeData: where the
// aircraft may be left; only its X and Z sizes count), `patterns` (one chosen per match: its `circles`,
// each a SimpleSphereData with `shrinkDelay`, `shrinkDuration` and `hpRateDps`; `spawnerMovement`, a
// SimpleLineData route; `spawnerMoveDuration`), `circleObject` (a unit-diameter zone shape, scaled and
// moved here) and `airplaneTemplate` (the aircraft's look, made locally on every member).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/TemplateRef.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/match/GameplayManager.h"
#include "game/match/IBattleRoyaleZone.h"

namespace game {

class BRCharacterEntityExtra;
class CharacterEntity;
class SimpleCubeData;
class SimpleLineData;
class SimpleSphereData;
class SimpleNetworkManager;

ARENA_ENUM(BRSpawnType, BattleRoyale, Random)

// One zone stage.
struct BRCircle {
  engine::Ref<SimpleSphereData> circleData;  // centre at the marker, radius its radius
  float shrinkDelay = 0;                     // seconds resting at this circle
  float shrinkDuration = 0;                  // seconds shrinking from this circle to the next
  float hpRateDps = 0;                       // share of maximum hit points lost per second outside
  void VisitFields(engine::FieldVisitor& v);
  engine::Vec3 Center() const;
  float Radius() const;
};

// One authored layout of a match.
struct BRPattern {
  std::vector<BRCircle> circles;  // first (largest) to last
  engine::Ref<SimpleLineData> spawnerMovement;
  float spawnerMoveDuration = 0;
  void VisitFields(engine::FieldVisitor& v);
};

class BRGameplayManager : public GameplayManager, public IBattleRoyaleZone {
 public:
  static constexpr const char* CUSTOM_ROOM_CURRENT_PATTERN = "b01";
  static constexpr const char* CUSTOM_ROOM_CURRENT_CIRCLE = "b02";
  static constexpr const char* CUSTOM_ROOM_CURRENT_RADIUS = "b03";
  static constexpr const char* CUSTOM_ROOM_CURRENT_CENTER_POSITION = "b04";
  static constexpr const char* CUSTOM_ROOM_NEXT_RADIUS = "b05";
  static constexpr const char* CUSTOM_ROOM_NEXT_CENTER_POSITION = "b06";
  static constexpr const char* CUSTOM_ROOM_CURRENT_STATE = "b07";
  static constexpr const char* CUSTOM_ROOM_CURRENT_DURATION = "b08";
  static constexpr const char* CUSTOM_ROOM_CURRENT_COUNTDOWN = "b09";
  static constexpr const char* CUSTOM_ROOM_SPAWNER_MOVE_FROM = "b10";
  static constexpr const char* CUSTOM_ROOM_SPAWNER_MOVE_TO = "b11";
  static constexpr const char* CUSTOM_ROOM_SPAWNER_MOVE_DURATION = "b12";
  static constexpr const char* CUSTOM_ROOM_SPAWNER_MOVE_COUNTDOWN = "b13";
  static constexpr const char* CUSTOM_ROOM_COUNT_ALIVE_CHARACTERS = "b14";
  static constexpr const char* CUSTOM_ROOM_COUNT_ALL_CHARACTERS = "b15";

  BRSpawnType spawnType = BRSpawnType::BattleRoyale;
  float waitForPlayersDuration = 0;
  float waitForFirstCircleDuration = 0;
  engine::Ref<SimpleCubeData> spawnableArea;
  std::vector<BRPattern> patterns;
  engine::Ref<engine::GameObject> circleObject;
  engine::TemplateRef<> airplaneTemplate;

  // The running World's gameplay manager when it is a zone controller, else nullptr.
  static BRGameplayManager* Singleton();

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
  void OnDestroy() override;

  // Starts the wait for players; nothing is spawned yet.
  void OnStartServer() override;
  bool CanRespawn(const BaseNetworkGameCharacter& character) const override;
  bool CanReceiveDamage(const BaseNetworkGameCharacter& damageReceiver,
                        const BaseNetworkGameCharacter* attacker) const override;
  bool CanAttack(const BaseNetworkGameCharacter& character) const override;

  // Master client: the character has not left the aircraft and the aircraft is over the drop area.
  bool CanSpawnCharacter(const BaseNetworkGameCharacter& character) const;
  // Moves the character to the aircraft and answers the aircraft's position.
  engine::Vec3 SpawnCharacter(CharacterEntity& character);
  engine::Vec3 GetSpawnerPosition() const;
  engine::Quat GetSpawnerRotation() const;
  bool IsSpawnerInsideSpawnableArea() const;
  // The stage at the current (or given) index of the chosen pattern; false with an empty record.
  bool TryGetCircle(BRCircle& circle) const;
  bool TryGetCircle(int32_t index, BRCircle& circle) const;
  // The chosen pattern, or nullptr.
  const BRPattern* randomedPattern() const;

  // IBattleRoyaleZone.
  bool IsWaitingForPlayers() const override { return currentState() == BRState::WaitingForPlayers; }
  BRZoneStatus ZoneStatus() const override;

  // --- Published values ---
  int32_t currentPattern() const;
  int32_t currentCircle() const;
  float currentRadius() const;
  engine::Vec3 currentCenterPosition() const;
  float nextRadius() const;
  engine::Vec3 nextCenterPosition() const;
  BRState currentState() const;
  float currentDuration() const;
  float currentCountdown() const;
  engine::Vec3 spawnerMoveFrom() const;
  engine::Vec3 spawnerMoveTo() const;
  float spawnerMoveDuration() const;
  float spawnerMoveCountdown() const;
  int32_t countAliveCharacters() const;
  int32_t countAllCharacters() const;
  void SetCurrentPattern(int32_t value);
  void SetCurrentCircle(int32_t value);
  void SetCurrentRadius(float value);
  void SetCurrentCenterPosition(const engine::Vec3& value);
  void SetNextRadius(float value);
  void SetNextCenterPosition(const engine::Vec3& value);
  void SetCurrentState(BRState value);
  void SetCurrentDuration(float value);
  // Also sets every member's smooth countdown (RpcOnCurrentCountdownChanged).
  void SetCurrentCountdown(float value);
  void SetSpawnerMoveFrom(const engine::Vec3& value);
  void SetSpawnerMoveTo(const engine::Vec3& value);
  void SetSpawnerMoveDuration(float value);
  // Also sets every member's smooth flight countdown (RpcOnSpawnerMoveCountdownChanged).
  void SetSpawnerMoveCountdown(float value);
  void SetCountAliveCharacters(int32_t value);
  void SetCountAllCharacters(int32_t value);

  // --- Local values ---
  // Smooth countdowns of this member, lowered by the unscaled frame time.
  float CurrentCountdown = 0;
  float SpawnerMoveCountdown = 0;
  // The damage rate of the current stage (master client).
  float CurrentCircleHpRateDps = 0;
  // The extensions of everyone present when the flight began (master client).
  const std::vector<engine::Ref<BRCharacterEntityExtra>>& SpawningCharacters() const {
    return spawningCharacters_;
  }
  bool isInSpawnableArea() const { return isInSpawnableArea_; }
  // The aircraft's look while it flies, or nullptr.
  engine::GameObject* spawnedAirplaneObject() const { return airplane_.Get(); }

  void RpcOnCurrentCountdownChanged(float value);
  void RpcOnSpawnerMoveCountdownChanged(float value);

 private:
  template <typename T>
  T Read(const char* key, const T& local) const;
  template <typename T>
  void Write(const char* key, T& local, const T& value);
  // The countdown calls reach the others at once and this member directly.
  template <typename Handler>
  void SendCountdown(Handler handler, float value);
  SimpleNetworkManager* roomManager() const;

  void UpdateStateMachine();
  void UpdateShrink();
  void UpdateForcedDrop();
  void UpdateDisplay();
  void StartFlight();
  void PlaceZoneOn(const BRCircle& circle);
  void EnterLastCircle();

  // Local copies of the published values.
  int32_t currentPattern_ = 0;
  int32_t currentCircle_ = 0;
  float currentRadius_ = 0;
  engine::Vec3 currentCenterPosition_{0, 0, 0};
  float nextRadius_ = 0;
  engine::Vec3 nextCenterPosition_{0, 0, 0};
  uint8_t currentState_ = 0;
  float currentDuration_ = 0;
  float currentCountdown_ = 0;
  engine::Vec3 spawnerMoveFrom_{0, 0, 0};
  engine::Vec3 spawnerMoveTo_{0, 0, 0};
  float spawnerMoveDuration_ = 0;
  float spawnerMoveCountdown_ = 0;
  int32_t countAliveCharacters_ = 0;
  int32_t countAllCharacters_ = 0;

  std::vector<engine::Ref<BRCharacterEntityExtra>> spawningCharacters_;
  float currentShrinkDuration_ = 0;
  float startShrinkRadius_ = 0;
  engine::Vec3 startShrinkCenterPosition_{0, 0, 0};
  bool isInSpawnableArea_ = false;
  float secondCollector_ = 0;
  bool spawnedAirplane_ = false;
  bool flightStranded_ = false;
  engine::Ref<engine::GameObject> airplane_;
};

}  // namespace game
