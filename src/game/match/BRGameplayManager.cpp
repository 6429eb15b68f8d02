/*
 * Runs the clock of a battle royale: the wait for players, the aircraft's flight, then a zone that
 * pauses and shrinks from stage to stage until the last circle. The master client advances the
 * state machine and publishes each value as a room property, which the getters read back on every
 * member. The two countdowns also exist as local copies, lowered every frame for smooth movement
 * and overwritten by RPC whenever the published value changes. OnStartServer has to set the first
 * values before the state machine runs, and StartFlight publishes the route before the state that
 * uses it.
 */
#include "game/match/BRGameplayManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/character/CharacterEntity.h"
#include "game/match/BRCharacterEntityExtra.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/SimpleCubeData.h"
#include "game/match/SimpleLineData.h"
#include "game/match/SimpleSphereData.h"
#include "game/network/NetworkViewExt.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

namespace {
// Null for a character without the component. Each caller decides what that means: CanAttack and
// CanReceiveDamage do not hold it against the character, while CanSpawnCharacter refuses.
BRCharacterEntityExtra* ExtensionOf(const BaseNetworkGameCharacter& character) {
  return character.GetComponent<BRCharacterEntityExtra>();
}

// The share of a phase done: 1 at once for a phase without length.
float Progress(float duration, float countdown) {
  if (duration <= 0) return 1;
  // A 20 second phase with 5 seconds left gives 0.75. The clamp covers a countdown that has
  // slipped below 0 or stands above the duration.
  return std::clamp((duration - countdown) / duration, 0.f, 1.f);
}
}  // namespace

void BRCircle::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, circleData);
  ARENA_FIELD(v, shrinkDelay);
  ARENA_FIELD(v, shrinkDuration);
  ARENA_FIELD(v, hpRateDps);
}

// A stage without circleData sits at the origin, and Radius gives it 0, so callers need no null
// test of their own.
engine::Vec3 BRCircle::Center() const {
  return circleData ? circleData->transform().position() : engine::Vec3{0, 0, 0};
}

float BRCircle::Radius() const {
  return circleData ? circleData->radius : 0.f;
}

void BRPattern::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, circles);
  ARENA_FIELD(v, spawnerMovement);
  ARENA_FIELD(v, spawnerMoveDuration);
}

// Null when the scene is run by another kind of GameplayManager, which is how
// BRCharacterEntityExtra learns that it has nothing to do.
BRGameplayManager* BRGameplayManager::Singleton() {
  return dynamic_cast<BRGameplayManager*>(GameplayManager::Singleton());
}

void BRGameplayManager::VisitFields(engine::FieldVisitor& v) {
  GameplayManager::VisitFields(v);
  ARENA_FIELD(v, spawnType);
  ARENA_FIELD(v, waitForPlayersDuration);
  ARENA_FIELD(v, waitForFirstCircleDuration);
  ARENA_FIELD(v, spawnableArea);
  ARENA_FIELD(v, patterns);
  ARENA_FIELD(v, circleObject);
  ARENA_FIELD(v, airplaneTemplate);
}

void BRGameplayManager::OnDestroy() {
  // Update creates the aircraft as an object of its own, so it would outlive a controller
  // destroyed in mid-flight.
  if (airplane_) world().Destroy(airplane_.Get());
  GameplayManager::OnDestroy();
}

// ------------------------------------------------------------------------------- published values

SimpleNetworkManager* BRGameplayManager::roomManager() const {
  return world().Instance<SimpleNetworkManager>();
}

template <typename T>
T BRGameplayManager::Read(const char* key, const T& local) const {
  // A published property wins over the local member, which serves only when there is no manager or
  // the property is not set. Write does not touch the local members on other clients, so there
  // they are no more than a fallback.
  SimpleNetworkManager* manager = roomManager();
  if (!manager) return local;
  std::optional<T> value = manager->TryGetRoomProperty<T>(key, T{});
  return value ? *value : local;
}

template <typename T>
void BRGameplayManager::Write(const char* key, T& local, const T& value) {
  // The comparison is with the value Read returns, so setters may be called every frame and send
  // only real changes. Calls from members other than the master client are ignored.
  if (!IsMasterClient() || Read(key, local) == value) return;
  if (SimpleNetworkManager* manager = roomManager(); manager && net().InRoom())
    manager->SetRoomProperty(key, value);
  // Kept even without a room, where Read has nothing else to return.
  local = value;
}

template <typename Handler>
void BRGameplayManager::SendCountdown(Handler handler, float value) {
  (this->*handler)(value);
  // The handler has already run here as a plain call, so the RPC goes to the others only and each
  // member sets its smooth copy through the same code.
  if (net().InRoom() && !net().OfflineMode()) OthersRPC(networkView(), handler, value);
}

int32_t BRGameplayManager::currentPattern() const {
  return Read(CUSTOM_ROOM_CURRENT_PATTERN, currentPattern_);
}
int32_t BRGameplayManager::currentCircle() const {
  return Read(CUSTOM_ROOM_CURRENT_CIRCLE, currentCircle_);
}
float BRGameplayManager::currentRadius() const {
  return Read(CUSTOM_ROOM_CURRENT_RADIUS, currentRadius_);
}
engine::Vec3 BRGameplayManager::currentCenterPosition() const {
  return Read(CUSTOM_ROOM_CURRENT_CENTER_POSITION, currentCenterPosition_);
}
float BRGameplayManager::nextRadius() const {
  return Read(CUSTOM_ROOM_NEXT_RADIUS, nextRadius_);
}
engine::Vec3 BRGameplayManager::nextCenterPosition() const {
  return Read(CUSTOM_ROOM_NEXT_CENTER_POSITION, nextCenterPosition_);
}
BRState BRGameplayManager::currentState() const {
  // A byte beyond the last known state is read as LastCircle, so the switch in UpdateStateMachine
  // always gets a state it handles.
  const uint8_t raw = Read(CUSTOM_ROOM_CURRENT_STATE, currentState_);
  return raw <= static_cast<uint8_t>(BRState::LastCircle) ? static_cast<BRState>(raw) : BRState::LastCircle;
}
float BRGameplayManager::currentDuration() const {
  return Read(CUSTOM_ROOM_CURRENT_DURATION, currentDuration_);
}
float BRGameplayManager::currentCountdown() const {
  return Read(CUSTOM_ROOM_CURRENT_COUNTDOWN, currentCountdown_);
}
engine::Vec3 BRGameplayManager::spawnerMoveFrom() const {
  return Read(CUSTOM_ROOM_SPAWNER_MOVE_FROM, spawnerMoveFrom_);
}
engine::Vec3 BRGameplayManager::spawnerMoveTo() const {
  return Read(CUSTOM_ROOM_SPAWNER_MOVE_TO, spawnerMoveTo_);
}
float BRGameplayManager::spawnerMoveDuration() const {
  return Read(CUSTOM_ROOM_SPAWNER_MOVE_DURATION, spawnerMoveDuration_);
}
float BRGameplayManager::spawnerMoveCountdown() const {
  return Read(CUSTOM_ROOM_SPAWNER_MOVE_COUNTDOWN, spawnerMoveCountdown_);
}
int32_t BRGameplayManager::countAliveCharacters() const {
  return Read(CUSTOM_ROOM_COUNT_ALIVE_CHARACTERS, countAliveCharacters_);
}
int32_t BRGameplayManager::countAllCharacters() const {
  return Read(CUSTOM_ROOM_COUNT_ALL_CHARACTERS, countAllCharacters_);
}

void BRGameplayManager::SetCurrentPattern(int32_t value) {
  Write(CUSTOM_ROOM_CURRENT_PATTERN, currentPattern_, value);
}
void BRGameplayManager::SetCurrentCircle(int32_t value) {
  Write(CUSTOM_ROOM_CURRENT_CIRCLE, currentCircle_, value);
}
void BRGameplayManager::SetCurrentRadius(float value) {
  Write(CUSTOM_ROOM_CURRENT_RADIUS, currentRadius_, value);
}
void BRGameplayManager::SetCurrentCenterPosition(const engine::Vec3& value) {
  Write(CUSTOM_ROOM_CURRENT_CENTER_POSITION, currentCenterPosition_, value);
}
void BRGameplayManager::SetNextRadius(float value) {
  Write(CUSTOM_ROOM_NEXT_RADIUS, nextRadius_, value);
}
void BRGameplayManager::SetNextCenterPosition(const engine::Vec3& value) {
  Write(CUSTOM_ROOM_NEXT_CENTER_POSITION, nextCenterPosition_, value);
}
void BRGameplayManager::SetCurrentState(BRState value) {
  Write(CUSTOM_ROOM_CURRENT_STATE, currentState_, static_cast<uint8_t>(value));
}
void BRGameplayManager::SetCurrentDuration(float value) {
  Write(CUSTOM_ROOM_CURRENT_DURATION, currentDuration_, value);
}
void BRGameplayManager::SetCurrentCountdown(float value) {
  // The test is made here as well as in Write, because an unchanged value must not send the RPC
  // either: it would set the smooth copy on every member back to the last whole step.
  if (!IsMasterClient() || currentCountdown() == value) return;
  Write(CUSTOM_ROOM_CURRENT_COUNTDOWN, currentCountdown_, value);
  SendCountdown(&BRGameplayManager::RpcOnCurrentCountdownChanged, value);
}
void BRGameplayManager::SetSpawnerMoveFrom(const engine::Vec3& value) {
  Write(CUSTOM_ROOM_SPAWNER_MOVE_FROM, spawnerMoveFrom_, value);
}
void BRGameplayManager::SetSpawnerMoveTo(const engine::Vec3& value) {
  Write(CUSTOM_ROOM_SPAWNER_MOVE_TO, spawnerMoveTo_, value);
}
void BRGameplayManager::SetSpawnerMoveDuration(float value) {
  Write(CUSTOM_ROOM_SPAWNER_MOVE_DURATION, spawnerMoveDuration_, value);
}
void BRGameplayManager::SetSpawnerMoveCountdown(float value) {
  // Works as SetCurrentCountdown does, with SpawnerMoveCountdown as the smooth copy.
  if (!IsMasterClient() || spawnerMoveCountdown() == value) return;
  Write(CUSTOM_ROOM_SPAWNER_MOVE_COUNTDOWN, spawnerMoveCountdown_, value);
  SendCountdown(&BRGameplayManager::RpcOnSpawnerMoveCountdownChanged, value);
}
void BRGameplayManager::SetCountAliveCharacters(int32_t value) {
  Write(CUSTOM_ROOM_COUNT_ALIVE_CHARACTERS, countAliveCharacters_, value);
}
void BRGameplayManager::SetCountAllCharacters(int32_t value) {
  Write(CUSTOM_ROOM_COUNT_ALL_CHARACTERS, countAllCharacters_, value);
}

// Replaces the locally lowered countdown with the published one, which removes any drift between
// members. A sender other than the master client is ignored; with no sender, as in the direct call
// from SendCountdown, the value is taken.
void BRGameplayManager::RpcOnCurrentCountdownChanged(float value) {
  const engine::NetworkPlayer* sender = net().CurrentSender();
  const engine::NetworkPlayer* master = net().MasterClient();
  if (sender && master && sender->actorNumber != master->actorNumber) return;
  CurrentCountdown = value;
}

void BRGameplayManager::RpcOnSpawnerMoveCountdownChanged(float value) {
  const engine::NetworkPlayer* sender = net().CurrentSender();
  const engine::NetworkPlayer* master = net().MasterClient();
  if (sender && master && sender->actorNumber != master->actorNumber) return;
  SpawnerMoveCountdown = value;
}

// ---------------------------------------------------------------------------------------- queries

const BRPattern* BRGameplayManager::randomedPattern() const {
  // The index may come from a room property, so it is checked against the local list. An empty
  // list gives null for index 0. The pointer leads into patterns and holds only while that list is
  // left unchanged.
  const int32_t index = currentPattern();
  if (index < 0 || index >= static_cast<int32_t>(patterns.size())) return nullptr;
  return &patterns[static_cast<size_t>(index)];
}

bool BRGameplayManager::TryGetCircle(BRCircle& circle) const {
  return TryGetCircle(currentCircle(), circle);
}

bool BRGameplayManager::TryGetCircle(int32_t index, BRCircle& circle) const {
  // Cleared first, so a failed call does not leave an earlier stage in the caller's variable.
  // Asking for the index after the last stage is normal: UpdateStateMachine learns from the false
  // result that no further shrink follows.
  circle = BRCircle{};
  const BRPattern* pattern = randomedPattern();
  if (!pattern || index < 0 || index >= static_cast<int32_t>(pattern->circles.size())) return false;
  circle = pattern->circles[static_cast<size_t>(index)];
  return true;
}

// Sets the smooth local countdown against the published duration. On a route from x = 0 to x = 400
// lasting 40 seconds, 10 seconds left give a progress of 0.75 and x = 300.
engine::Vec3 BRGameplayManager::GetSpawnerPosition() const {
  const float t = Progress(spawnerMoveDuration(), SpawnerMoveCountdown);
  const engine::Vec3 from = spawnerMoveFrom();
  return from + t * (spawnerMoveTo() - from);
}

engine::Quat BRGameplayManager::GetSpawnerRotation() const {
  engine::Vec3 heading = spawnerMoveTo() - spawnerMoveFrom();
  // Height is dropped so that a climbing or sinking route does not pitch the aircraft.
  heading.y = 0;
  // A route without ground length has no heading, and normalizing a zero vector would give NaN, so
  // the identity rotation is used.
  if (glm::length(heading) <= 0) return engine::Quat(1, 0, 0, 0);
  return engine::LookRotation(glm::normalize(heading), engine::Vec3(0, 1, 0));
}

bool BRGameplayManager::IsSpawnerInsideSpawnableArea() const {
  // Before the flight the route's ends are still unset, so the aircraft would seem to hover at the
  // origin, which may well lie in the drop area.
  if (!spawnableArea || currentState() == BRState::WaitingForPlayers) return false;
  const float d = engine::Distance(GetSpawnerPosition(), spawnableArea->transform().position());
  // One distance is held against half of both sides, so the shorter side decides: an area of 200
  // by 100 reaches 50 units from its centre.
  return d <= spawnableArea->size.x * 0.5f && d <= spawnableArea->size.z * 0.5f;
}

BRZoneStatus BRGameplayManager::ZoneStatus() const {
  BRZoneStatus status;
  status.currentState = currentState();
  // Taken from the copy lowered every frame, so a display runs evenly instead of stepping once a
  // second.
  status.currentCountdown = CurrentCountdown;
  status.currentDuration = currentDuration();
  status.countAliveCharacters = countAliveCharacters();
  status.countAllCharacters = countAllCharacters();
  status.currentCenterPosition = currentCenterPosition();
  status.currentRadius = currentRadius();
  status.nextCenterPosition = nextCenterPosition();
  status.nextRadius = nextRadius();
  status.spawnerInsideSpawnableArea = IsSpawnerInsideSpawnableArea();
  return status;
}

// ------------------------------------------------------------------------------------ permissions

bool BRGameplayManager::CanRespawn(const BaseNetworkGameCharacter&) const {
  // Refused in every state, the wait for players included.
  return false;
}

bool BRGameplayManager::CanReceiveDamage(const BaseNetworkGameCharacter& damageReceiver,
                                         const BaseNetworkGameCharacter* attacker) const {
  // The base rules come first and can only refuse; passing them is not enough for a character that
  // has yet to leave the aircraft.
  if (!GameplayManager::CanReceiveDamage(damageReceiver, attacker)) return false;
  // A character without the extension never boards, so it is on the map like any other.
  const BRCharacterEntityExtra* extension = ExtensionOf(damageReceiver);
  // The flag is still false during the wait for players, so characters with the extension take no
  // damage then either.
  return !extension || extension->isSpawned();
}

bool BRGameplayManager::CanAttack(const BaseNetworkGameCharacter& character) const {
  if (MatchEnded()) return false;
  // Attacks are open during the wait, although the damage check above still refuses hits on
  // characters with the extension.
  if (currentState() == BRState::WaitingForPlayers) return true;
  const BRCharacterEntityExtra* extension = ExtensionOf(character);
  // Leaving the aircraft is not enough: a character still falling has had no ground contact and
  // may not attack yet.
  return !extension || (extension->isSpawned() && extension->isGroundOnce());
}

// Other members get false whatever the aircraft's position, so this answers only on the master
// client.
bool BRGameplayManager::CanSpawnCharacter(const BaseNetworkGameCharacter& character) const {
  if (!IsMasterClient()) return false;
  const BRCharacterEntityExtra* extension = ExtensionOf(character);
  return extension && !extension->isSpawned() && IsSpawnerInsideSpawnableArea();
}

// Returns the aircraft's exact position; ServerCharacterSpawn adds the random offset to it.
engine::Vec3 BRGameplayManager::SpawnCharacter(CharacterEntity& character) {
  const engine::Vec3 position = GetSpawnerPosition();
  character.transform().SetPosition(position);
  return position;
}

// ------------------------------------------------------------------------------------ match start

void BRGameplayManager::OnStartServer() {
  // With no patterns the index is 0, which randomedPattern turns into null, and no random number
  // is drawn from an empty range.
  SetCurrentPattern(patterns.empty() ? 0 : world().random().Range(0, static_cast<int>(patterns.size())));
  SetCurrentCircle(0);
  SetCurrentRadius(0);
  SetCurrentState(BRState::WaitingForPlayers);
  SetCurrentCountdown(waitForPlayersDuration);
  SetCurrentDuration(waitForPlayersDuration);
  // Set directly too, because SetCurrentCountdown does nothing when the published value is already
  // the same, and the smooth copy would keep its old value.
  CurrentCountdown = waitForPlayersDuration;
  SpawnerMoveCountdown = 0;
  CurrentCircleHpRateDps = 0;
  isInSpawnableArea_ = false;
}

// ------------------------------------------------------------------------------------ every frame

void BRGameplayManager::Update() {
  const float dt = static_cast<float>(world().time().unscaledDeltaTime());
  const bool master = IsMasterClient();
  SimpleNetworkManager* manager = roomManager();
  // Other members take the room's size from the published count. It is capped at 255 before the
  // cast to a byte, where 300 would wrap to 44.
  if (!master && manager && countAllCharacters() > 0)
    manager->maxConnections = static_cast<uint8_t>(std::min(countAllCharacters(), 255));
  // The order matters: the shrink uses the state and starting values the state machine may have
  // set in this same frame, and the forced drop tests the aircraft on a route that StartFlight may
  // just have published.
  if (master) {
    UpdateStateMachine();
    UpdateShrink();
    UpdateForcedDrop();
  }
  UpdateDisplay();
  // Fills the time between published steps. It may end slightly below 0, which Progress clamps.
  if (CurrentCountdown > 0) CurrentCountdown -= dt;
  if (SpawnerMoveCountdown > 0) {
    SpawnerMoveCountdown -= dt;
    // The flag stays set after the aircraft is gone, so a late countdown that rises above 0 again
    // does not create a second one.
    if (!spawnedAirplane_) {
      spawnedAirplane_ = true;
      if (airplaneTemplate) airplane_ = airplaneTemplate.Instantiate(world());
    }
  }
  if (airplane_) {
    if (SpawnerMoveCountdown <= 0) {
      world().Destroy(airplane_.Get());
      airplane_.Reset();
    } else {
      // Riders read the same position in BRCharacterEntityExtra::Update, which keeps them with the
      // model.
      airplane_->transform().SetPosition(GetSpawnerPosition());
      airplane_->transform().SetRotation(GetSpawnerRotation());
    }
  }
  if (!master) return;
  // Countdowns are published about once a second, which spares the room a message per frame.
  secondCollector_ += dt;
  if (secondCollector_ > 1.0f) {
    secondCollector_ = 0;
    // The last circle holds its countdown at 0: lowering it would only send a value undone next frame.
    if (currentState() != BRState::LastCircle) SetCurrentCountdown(currentCountdown() - 1);
    // Testing for 0 or more lets the published value take one step below zero: 2, 1, 0, -1, then
    // it stops. UpdateForcedDrop takes a value below 0 as the end of the flight.
    if (currentState() != BRState::WaitingForPlayers && spawnerMoveCountdown() >= 0)
      SetSpawnerMoveCountdown(spawnerMoveCountdown() - 1);
  }
}

void BRGameplayManager::UpdateDisplay() {
  if (!circleObject) return;
  const bool shown = currentState() != BRState::WaitingForPlayers;
  if (circleObject->activeSelf() != shown) circleObject->SetActive(shown);
  if (!shown) return;
  // A radius of 50 gives a scale of 100, which fits a model one unit across.
  const float diameter = 2 * currentRadius();
  circleObject->transform().SetLocalScale({diameter, diameter, diameter});
  circleObject->transform().SetPosition(currentCenterPosition());
}

void BRGameplayManager::PlaceZoneOn(const BRCircle& circle) {
  // The start is kept apart from the published radius and centre, because UpdateShrink overwrites
  // those every frame and needs a fixed point to measure from.
  startShrinkRadius_ = circle.Radius();
  startShrinkCenterPosition_ = circle.Center();
  SetCurrentRadius(startShrinkRadius_);
  SetCurrentCenterPosition(startShrinkCenterPosition_);
}

// The radius, centre and damage rate are left as they are, so the zone goes on hurting those
// outside at the rate last set.
void BRGameplayManager::EnterLastCircle() {
  SetCurrentState(BRState::LastCircle);
  SetCurrentCountdown(0);
  SetCurrentDuration(0);
}

void BRGameplayManager::StartFlight() {
  // Without a pattern, or with one that has no movement, the route's ends are not written here,
  // and a missing pattern also gives a flight of length 0.
  const BRPattern* pattern = randomedPattern();
  if (pattern && pattern->spawnerMovement) {
    SetSpawnerMoveFrom(pattern->spawnerMovement->GetFromPosition());
    SetSpawnerMoveTo(pattern->spawnerMovement->GetToPosition());
  }
  const float duration = pattern ? pattern->spawnerMoveDuration : 0.f;
  if (duration <= 0)
    engine::Log::Warning(
        "[BRGameplayManager] the aircraft's flight lasts {} seconds: it is at its route's end at once",
        duration);
  SetSpawnerMoveCountdown(duration);
  SetSpawnerMoveDuration(duration);
  // The bots come with the flight, and draw their jump times from it.
  auto* networkManager = dynamic_cast<BaseNetworkGameManager*>(roomManager());
  if (networkManager)
    if (auto* rule = dynamic_cast<BattleRoyaleNetworkGameRule*>(networkManager->gameRule())) rule->AddBots();
  // The list is built after the bots are added so that it can hold them too. Characters without
  // the extension are left out, since they never board.
  spawningCharacters_.clear();
  if (networkManager) {
    for (const auto& character : networkManager->Characters())
      if (character)
        if (BRCharacterEntityExtra* extension = ExtensionOf(*character))
          spawningCharacters_.emplace_back(extension);
  }
  flightStranded_ = false;
}

void BRGameplayManager::UpdateStateMachine() {
  if (auto* networkManager = dynamic_cast<BaseNetworkGameManager*>(roomManager())) {
    SetCountAliveCharacters(networkManager->CountAliveCharacters());
    // This is the room's capacity, not a head count; Update on the other members turns it into
    // maxConnections.
    SetCountAllCharacters(networkManager->RoomCapacity());
  }
  // Read once before the switch, so at most one phase ends per frame even when the next has no
  // length.
  const bool runOut = currentCountdown() <= 0;
  BRCircle circle;
  BRCircle next;
  switch (currentState()) {
    case BRState::WaitingForPlayers:
      if (!runOut) break;
      // Comes before the change of state: characters start to ride as soon as they see the new
      // state, and by then the route must be published.
      StartFlight();
      SetCurrentState(BRState::WaitingForFirstCircle);
      SetCurrentCountdown(waitForFirstCircleDuration);
      SetCurrentDuration(waitForFirstCircleDuration);
      SpawnTables();
      // Nobody enters a battle royale that has begun.
      if (net().InRoom() && !net().OfflineMode()) {
        net().SetRoomOpen(false);
        net().SetRoomVisible(false);
      }
      break;
    case BRState::WaitingForFirstCircle:
      if (!runOut) break;
      SetCurrentCircle(0);
      // A pattern without stages goes straight to the last circle, with the radius and damage rate
      // still 0 from OnStartServer.
      if (TryGetCircle(0, circle)) {
        SetCurrentState(BRState::ShrinkDelaying);
        SetCurrentCountdown(circle.shrinkDelay);
        SetCurrentDuration(circle.shrinkDelay);
        CurrentCircleHpRateDps = circle.hpRateDps;
        PlaceZoneOn(circle);
        // During the first delay the next zone equals the present one; the real target is
        // published only when the shrink begins.
        SetNextRadius(circle.Radius());
        SetNextCenterPosition(circle.Center());
      } else {
        EnterLastCircle();
      }
      break;
    case BRState::ShrinkDelaying:
      if (!runOut) break;
      // A shrink needs this stage and the one after it as its target, so a pattern with a single
      // stage ends here with its zone unchanged.
      if (TryGetCircle(currentCircle(), circle) && TryGetCircle(currentCircle() + 1, next)) {
        SetCurrentState(BRState::Shrinking);
        if (circle.shrinkDuration <= 0)
          engine::Log::Warning("[BRGameplayManager] stage {} shrinks in {} seconds: the zone moves at once",
                               currentCircle(), circle.shrinkDuration);
        // UpdateShrink measures its progress against this local copy of the length.
        currentShrinkDuration_ = circle.shrinkDuration;
        SetCurrentCountdown(circle.shrinkDuration);
        SetCurrentDuration(circle.shrinkDuration);
        CurrentCircleHpRateDps = circle.hpRateDps;
        PlaceZoneOn(circle);
        SetNextRadius(next.Radius());
        SetNextCenterPosition(next.Center());
      } else {
        EnterLastCircle();
      }
      break;
    case BRState::Shrinking:
      if (!runOut) break;
      // The smooth countdown may stop a hair short of the end: the shrink finishes on the stage.
      SetCurrentRadius(nextRadius());
      SetCurrentCenterPosition(nextCenterPosition());
      // With stages 0, 1 and 2, the first shrink makes 1 current, and since 2 exists another delay
      // follows. The second shrink makes 2 current, which has no successor, so the last circle
      // begins.
      SetCurrentCircle(currentCircle() + 1);
      if (TryGetCircle(currentCircle(), circle) && TryGetCircle(currentCircle() + 1, next)) {
        SetCurrentState(BRState::ShrinkDelaying);
        SetCurrentCountdown(circle.shrinkDelay);
        SetCurrentDuration(circle.shrinkDelay);
        CurrentCircleHpRateDps = circle.hpRateDps;
      } else {
        EnterLastCircle();
      }
      break;
    case BRState::LastCircle:
      // Repeated every frame, but the setters drop equal values, so nothing is sent once both are
      // 0.
      SetCurrentCountdown(0);
      SetCurrentDuration(0);
      break;
  }
}

void BRGameplayManager::UpdateShrink() {
  if (currentState() != BRState::Shrinking) return;
  // The smooth countdown moves the zone a little each frame. From radius 100 to 40 over 30
  // seconds, with 10 left, progress is 2/3 and the radius 60.
  const float t = Progress(currentShrinkDuration_, CurrentCountdown);
  SetCurrentRadius(startShrinkRadius_ + t * (nextRadius() - startShrinkRadius_));
  SetCurrentCenterPosition(startShrinkCenterPosition_ +
                           t * (nextCenterPosition() - startShrinkCenterPosition_));
}

void BRGameplayManager::UpdateForcedDrop() {
  if (currentState() == BRState::WaitingForPlayers) return;
  const bool inside = IsSpawnerInsideSpawnableArea();
  // The flag holds whether the aircraft was over the drop area at the last check. Entering only
  // sets it; the drop comes on the first frame found outside again.
  if (!isInSpawnableArea_) {
    if (inside) {
      isInSpawnableArea_ = true;
    } else if (!flightStranded_ && spawnerMoveCountdown() < 0 && SpawnerMoveCountdown <= 0) {
      // A flight over without a pass over the drop area would keep its riders aboard for good.
      flightStranded_ = true;
      // This loop only looks for one rider still aboard, so the warning appears once; the next
      // loop does the dropping. After a normal pass the branch also runs once at the flight's end,
      // finds nobody aboard and logs nothing.
      for (const auto& extension : spawningCharacters_)
        if (extension && !extension->isSpawned()) {
          engine::Log::Warning(
              "[BRGameplayManager] the flight ended with riders aboard: they drop at its end");
          break;
        }
      for (const auto& extension : spawningCharacters_)
        if (extension) extension->ServerCharacterSpawn();
    }
    return;
  }
  if (inside) return;
  // The list is not filtered, because ServerCharacterSpawn returns at once for those who have
  // already jumped. Entries may have become null since the flight began.
  for (const auto& extension : spawningCharacters_)
    if (extension) extension->ServerCharacterSpawn();
  isInSpawnableArea_ = false;
}

ARENA_REGISTER_COMPONENT(BRGameplayManager);
// Only the two countdown handlers are sent as RPCs by this class; its other published values
// travel as room properties.
ARENA_REGISTER_RPC(BRGameplayManager, RpcOnCurrentCountdownChanged);
ARENA_REGISTER_RPC(BRGameplayManager, RpcOnSpawnerMoveCountdownChanged);

}  // namespace game
