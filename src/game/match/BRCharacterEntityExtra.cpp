/*
 * Carries one character through a battle royale by checking the match state each frame: it moves
 * freely while players gather, is pinned to the aircraft once the flight begins and is let go when
 * its spawned flag turns true. The master client decides that flag, the drop, the damage outside
 * the zone, the removal of dead bots and the ranks. Other members ask it by RPC and take results
 * only from it. Awake must find both a zone controller and a CharacterEntity, otherwise the inert
 * flag stops the per-frame work and the drop.
 */
#include "game/match/BRCharacterEntityExtra.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterEntity.h"
#include "game/match/BRGameplayManager.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/IBattleRoyaleScreen.h"
#include "game/network/NetworkViewExt.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

// Looks the controller up on each call, so callers must test for null. An inert component gets
// null even if a controller appears after Awake.
BRGameplayManager* BRCharacterEntityExtra::zone() const {
  return inert_ ? nullptr : BRGameplayManager::Singleton();
}

bool BRCharacterEntityExtra::IsMasterClient() const {
  return engine::NetworkService::Get(world()).IsMasterClient();
}

// A handler called as a plain method, with no RPC in progress, passes. During an RPC the sender
// must be the current master client, and with no master client known the message is refused.
bool BRCharacterEntityExtra::SentByMaster() const {
  engine::NetworkService& net = engine::NetworkService::Get(world());
  const engine::RpcCallInfo* call = net.CurrentCall();
  if (!call) return true;
  const engine::NetworkPlayer* master = net.MasterClient();
  return master && master->actorNumber == call->senderActor;
}

// False until Awake has cached the character, and while that character has no network view.
bool BRCharacterEntityExtra::IsMine() const {
  CharacterEntity* c = character_.Get();
  return c && c->networkView() && c->networkView()->IsMine() && !c->IsBot();
}

void BRCharacterEntityExtra::Awake() {
  character_ = GetComponent<CharacterEntity>();
  BRGameplayManager* controller = BRGameplayManager::Singleton();
  inert_ = !controller || !character_;
  if (inert_) return;
  // Starts held; the first Update during the wait for players frees it again.
  SetFree(false);
  // The jump delay comes from the first quarter of the flight, so a 40 second flight gives 0 to 10
  // seconds. While no flight length is published it is drawn from 0 to 30.
  const float flight = controller->spawnerMoveDuration();
  botRandomSpawn_ = world().random().Range(0.f, flight > 0 ? flight / 4 : 30.f);
  // IsMine leaves bots out, so a bot created late does not make its owner leave the room.
  if (IsMine() && !controller->IsWaitingForPlayers()) {
    engine::Log::Info("[BRCharacterEntityExtra] the battle royale has begun: leaving the room");
    if (SimpleNetworkManager* manager = SimpleNetworkManager::Singleton()) manager->LeaveRoom();
  }
}

void BRCharacterEntityExtra::Start() {
  if (inert_) return;
  deadSubscription_ = character_->onDead.Subscribe([this] { OnDead(); });
}

// Update calls this every frame, so the component and the hidden flag are written only when they
// differ. Holding also clears the velocity, so speed gained on the ground is not carried aboard.
void BRCharacterEntityExtra::SetFree(bool free) {
  CharacterEntity* c = character_.Get();
  if (!c) return;
  if (engine::Rigidbody* body = c->rigidbody()) {
    body->useGravity = free;
    body->isKinematic = !free;
    if (!free) body->SetVelocity({0, 0, 0});
  }
  if (c->enabled() != free) c->SetEnabled(free);
  if (c->IsHidding() == free) c->SetIsHidding(!free);
}

// A newcomer missed the earlier RpcUpdateIsSpawned calls, so it is sent the present flag.
void BRCharacterEntityExtra::OnPlayerEnteredRoom(const engine::NetworkPlayer& player) {
  if (inert_ || !IsMasterClient()) return;
  TargetRPC(character_->networkView(), &BRCharacterEntityExtra::RpcUpdateIsSpawned, player, isSpawned_);
}

void BRCharacterEntityExtra::SetIsSpawned(bool value) {
  if (!IsMasterClient() || isSpawned_ == value) return;
  isSpawned_ = value;
  if (engine::NetworkService::Get(world()).InRoom())
    OthersRPC(character_->networkView(), &BRCharacterEntityExtra::RpcUpdateIsSpawned, value);
}

void BRCharacterEntityExtra::RpcUpdateIsSpawned(bool value) {
  if (SentByMaster()) isSpawned_ = value;
}

void BRCharacterEntityExtra::Update() {
  BRGameplayManager* controller = zone();
  CharacterEntity* c = character_.Get();
  if (!controller || !c) return;
  const bool master = IsMasterClient();
  const BRState state = controller->currentState();
  if (master && state != BRState::WaitingForPlayers) UpdateZoneDamage(*controller);
  if (state == BRState::WaitingForPlayers || isSpawned_) {
    // The body stays dead for several seconds; without the flag each frame of them would start
    // another removal.
    if (master && c->IsBot() && c->IsDead() && !botDeadRemoveCalled_) {
      botDeadRemoveCalled_ = true;
      StartRoutine(BotRemoveRoutine());
    }
    SetFree(true);
  }
  if (state == BRState::WaitingForPlayers || isSpawned_) return;
  if (controller->spawnType == BRSpawnType::BattleRoyale) {
    // The bot's delay starts when the aircraft is first over the drop area, not at take-off.
    if (master && c->IsBot() && !botSpawnCalled_ && controller->CanSpawnCharacter(*c)) {
      botSpawnCalled_ = true;
      StartRoutine(BotJumpRoutine());
    }
    SetFree(false);
    // The master client and the owner each move the rider by their own smoothed countdown; other
    // members leave the transform alone here.
    if (master || IsMine()) {
      c->transform().SetPosition(controller->GetSpawnerPosition());
      c->transform().SetRotation(controller->GetSpawnerRotation());
    }
  } else if (master) {
    // Placement happens once, because SetIsSpawned(true) below sends the next Update into the free
    // branch.
    const engine::Vec3 position = controller->GetCharacterSpawnPosition(*c);
    c->transform().SetPosition(position);
    const engine::NetworkView* view = c->networkView();
    const engine::NetworkPlayer* owner =
        view ? engine::NetworkService::Get(world()).FindPlayer(view->OwnerActor()) : nullptr;
    if (owner && !c->IsBot())
      TargetRPC(c->networkView(), &CharacterEntity::RpcTargetSpawn, *owner, position.x, position.y,
                position.z);
    SetIsSpawned(true);
    SetFree(true);
  }
}

void BRCharacterEntityExtra::UpdateZoneDamage(BRGameplayManager& controller) {
  CharacterEntity& c = *character_;
  // Unscaled time keeps the one second interval independent of the time scale.
  const double now = world().time().unscaledTime();
  if (now - lastCircleCheckTime_ < 1.0) return;
  lastCircleCheckTime_ = now;
  const engine::Vec3 centre = controller.currentCenterPosition();
  const engine::Vec3 position = c.transform().position();
  // Distance is measured on the ground plane, so height does not matter.
  const float d = glm::length(engine::Vec2(position.x - centre.x, position.z - centre.z));
  // Before the first stage the radius is 0 and nearly everyone is outside, but the rate is 0 too
  // and its ceiling takes nothing.
  const float radius = controller.currentRadius();
  // Riders are out of the zone's reach: they take no damage until they have left the aircraft.
  if (d > radius && isSpawned_ && !c.IsDead()) {
    // The rate is a share of maximum hit points: 0.015 of 150 is 2.25, so 3 points go.
    const float loss = controller.CurrentCircleHpRateDps * static_cast<float>(c.TotalHp());
    c.SetHp(c.hp() - static_cast<int32_t>(std::ceil(loss)));
  }
  if (auto* bot = dynamic_cast<BotEntity*>(&c)) {
    bot->fixRandomMoveAroundPoint = {centre.x, 0, centre.z};
    bot->fixRandomMoveAroundDistance = radius;
    bot->isFixRandomMoveAroundPoint = d > radius && radius > 0;
  }
}

// The drop area is not tested again after the wait; if the forced drop came first,
// ServerCharacterSpawn returns.
engine::Routine BRCharacterEntityExtra::BotJumpRoutine() {
  co_await engine::Seconds(botRandomSpawn_);
  ServerCharacterSpawn();
}

engine::Routine BRCharacterEntityExtra::BotRemoveRoutine() {
  co_await engine::Seconds(BOT_REMOVE_DELAY);
  // The room is checked after the wait, since it may have been left meanwhile.
  engine::NetworkService& net = engine::NetworkService::Get(world());
  if (net.InRoom())
    net.Destroy(&gameObject());
  else
    world().Destroy(&gameObject());
}

void BRCharacterEntityExtra::CmdCharacterSpawn() {
  if (character_) MasterRPC(character_->networkView(), &BRCharacterEntityExtra::RpcServerCharacterSpawn);
}

// The master client judges the request by its own view of the aircraft; one that arrives too late
// is dropped without a reply.
void BRCharacterEntityExtra::RpcServerCharacterSpawn() {
  BRGameplayManager* controller = zone();
  if (!controller || !IsMasterClient() || isSpawned_ || !controller->CanSpawnCharacter(*character_)) return;
  ServerCharacterSpawn();
}

void BRCharacterEntityExtra::ServerCharacterSpawn() {
  BRGameplayManager* controller = zone();
  if (!controller || !IsMasterClient() || isSpawned_) return;
  // Sent before the position: while a receiver's flag is false, its Update holds the character and
  // pulls the owner's back to the aircraft.
  SetIsSpawned(true);
  const engine::Vec3 position = controller->SpawnCharacter(*character_);
  // The axes are drawn separately, so landings fill a square and a corner lies about 3.5 units
  // away.
  const float x = world().random().Range(-SPAWN_OFFSET, SPAWN_OFFSET);
  const float z = world().random().Range(-SPAWN_OFFSET, SPAWN_OFFSET);
  const engine::Vec3 landing = position + engine::Vec3(x, 0, z);
  // Here at once, so the master client never carries a jumper for a round trip longer.
  RpcCharacterSpawned(landing);
  engine::NetworkService& net = engine::NetworkService::Get(world());
  if (net.InRoom() && !net.OfflineMode())
    OthersRPC(character_->networkView(), &BRCharacterEntityExtra::RpcCharacterSpawned, landing);
}

void BRCharacterEntityExtra::RpcCharacterSpawned(engine::Vec3 position) {
  CharacterEntity* c = character_.Get();
  if (!c || !SentByMaster()) return;
  c->transform().SetPosition(position);
  if (engine::Rigidbody* body = c->rigidbody()) body->SetPosition(position);
  SetFree(true);
}

void BRCharacterEntityExtra::OnCollisionEnter(const engine::Collision& collision) {
  Landing(collision);
}

void BRCharacterEntityExtra::OnCollisionStay(const engine::Collision& collision) {
  Landing(collision);
}

// Only a contact with an upward impulse counts as ground, so a purely sideways push does not.
// Nothing clears the flag later, and CanAttack relies on it.
void BRCharacterEntityExtra::Landing(const engine::Collision& collision) {
  if (inert_ || !isSpawned_ || isGroundOnce_) return;
  if (collision.impulse.y > 0) isGroundOnce_ = true;
}

void BRCharacterEntityExtra::OnDead() {
  if (!zone() || !IsMasterClient()) return;
  auto* manager = dynamic_cast<BaseNetworkGameManager*>(SimpleNetworkManager::Singleton());
  // With 4 characters counted alive the rank is 5; without a BaseNetworkGameManager the count is 0
  // and the rank 1.
  const int32_t alive = manager ? manager->CountAliveCharacters() : 0;
  SendRankResult(alive + 1);
}

void BRCharacterEntityExtra::SendRankResult(int32_t rank) {
  // One rank per character: the rule repeats the winner's while others still ride the aircraft.
  if (!IsMasterClient() || rank_ > 0 || !character_) return;
  rank_ = rank;
  if (character_->IsBot()) return;
  const engine::NetworkView* view = character_->networkView();
  engine::NetworkService& net = engine::NetworkService::Get(world());
  const engine::NetworkPlayer* owner = view ? net.FindPlayer(view->OwnerActor()) : nullptr;
  // An owner who is this member or unknown, or play without a network room, gets a direct call,
  // which IsMine then filters.
  if (!owner || owner->actorNumber == net.LocalActorNumber() || !net.InRoom() || net.OfflineMode())
    RpcRankResult(rank);
  else
    TargetRPC(character_->networkView(), &BRCharacterEntityExtra::RpcRankResult, *owner, rank);
}

void BRCharacterEntityExtra::RpcRankResult(int32_t rank) {
  if (!SentByMaster() || !IsMine()) return;
  auto* manager = dynamic_cast<BaseNetworkGameManager*>(SimpleNetworkManager::Singleton());
  if (auto* rule = manager ? dynamic_cast<BattleRoyaleNetworkGameRule*>(manager->gameRule()) : nullptr)
    rule->SetRewards(rank);
  StartRoutine(ShowRankRoutine(rank));
}

engine::Routine BRCharacterEntityExtra::ShowRankRoutine(int32_t rank) {
  // The rewards are already set; only the display waits, and the screen is looked up after the
  // delay.
  co_await engine::RealSeconds(SHOW_RANK_DELAY);
  if (IBattleRoyaleScreen* screen = world().FindObjectOfType<IBattleRoyaleScreen>(true))
    screen->ShowRankResult(rank);
}

ARENA_REGISTER_COMPONENT(BRCharacterEntityExtra);
ARENA_REGISTER_RPC(BRCharacterEntityExtra, RpcServerCharacterSpawn);
ARENA_REGISTER_RPC(BRCharacterEntityExtra, RpcCharacterSpawned);
ARENA_REGISTER_RPC(BRCharacterEntityExtra, RpcUpdateIsSpawned);
ARENA_REGISTER_RPC(BRCharacterEntityExtra, RpcRankResult);

}  // namespace game
