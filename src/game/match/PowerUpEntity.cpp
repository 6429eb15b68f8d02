/*
 * Applies a one-time boost on contact, with the work divided by who holds the state it changes.
 * isDead_ is each member's own flag, set at the first valid touch, so effect and hiding need no
 * message. Character values are written by the master client alone and currencies by the
 * character's owner alone, which keeps either from being added once per member. RemoveRoutine then
 * finishes the job, using the template name that SetTemplateName shares with the others.
 */
#include "game/match/PowerUpEntity.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/NetworkView.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/BaseRenderer.h"
#include "game/character/CharacterEntity.h"
#include "game/character/EffectEntity.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"
#include "game/match/GameplayManager.h"
#include "game/match/PickupEntity.h"
#include "game/network/NetworkViewExt.h"

namespace game {

namespace {
// The same integer on every member: the product is rounded to a 32-bit float first.
int32_t CeilProduct(float rate, int32_t value) {
  // A rate of 1.5 on 25 gives 37.5 and so 38. The float step matters: 1.1 on 10 rounds to exactly
  // 11, while a double product of the same float rate would lie just above 11 and give 12.
  return static_cast<int32_t>(std::ceil(rate * static_cast<float>(value)));
}
}  // namespace

void PowerUpEntity::VisitFields(engine::FieldVisitor& v) {
  NetworkCallbacks::VisitFields(v);
  ARENA_FIELD_RANGE(v, hp, 0, INT32_MAX);
  ARENA_FIELD_RANGE(v, armor, 0, INT32_MAX);
  ARENA_FIELD_RANGE(v, exp, 0, INT32_MAX);
  ARENA_FIELD(v, currencies);
  ARENA_FIELD(v, powerUpEffect);
}

void PowerUpEntity::Awake() {
  for (auto* collider : gameObject().GetComponents<engine::Collider>()) collider->isTrigger = true;
  gameObject().SetLayer(PickupEntity::PICKUP_LAYER);
  world().Service<engine::PhysicsWorld>().IgnoreLayerCollision(PickupEntity::PICKUP_LAYER,
                                                               PickupEntity::PICKUP_LAYER, true);
}

bool PowerUpEntity::IsMasterClient() const {
  return engine::NetworkService::Get(world()).IsMasterClient();
}

void PowerUpEntity::OnTriggerEnter(engine::Collider& other) {
  if (isDead_ || other.gameObject().layer() == PickupEntity::PICKUP_LAYER) return;
  CharacterEntity* character = other.gameObject().GetComponentInParent<CharacterEntity>();
  if (!character || character->hp() <= 0) return;
  // Set before anything is granted, so a second character touching during the removal delay gets
  // nothing.
  isDead_ = true;
  EffectEntity::PlayEffect(powerUpEffect, character->GetEffectTransform());
  if (IsMasterClient()) {
    // An amount left at 0 adds 0, so one power-up may carry just some of the three.
    character->SetHp(character->hp() + CeilProduct(character->TotalHpRecoveryRate(), hp));
    character->SetArmor(character->armor() + CeilProduct(character->TotalArmorRecoveryRate(), armor));
    character->SetExp(character->exp() + CeilProduct(character->TotalExpRate(), exp));
  }
  // The save belongs to the player at this machine, so a bot's touch must not pay into it even
  // where this member owns the bot.
  if (character->networkView() && character->networkView()->IsMine() && !character->IsBot() &&
      !currencies.empty()) {
    if (BaseMonetizationSave* save = MonetizationManager::Save()) {
      for (const auto& currency : currencies) save->AddCurrency(currency.id, currency.amount);
    } else {
      engine::Log::Error("[PowerUpEntity] no currency save: the power-up's currencies are not credited");
    }
  }
  StartRoutine(RemoveRoutine());
}

engine::Routine PowerUpEntity::RemoveRoutine() {
  // Only the look goes now; the object itself stays until the delay is over.
  for (auto* renderer : gameObject().GetComponentsInChildren<engine::BaseRenderer>(true))
    renderer->SetEnabled(false);
  co_await engine::Seconds(DestroyDelay);
  // Asked after the wait, not before it, so the member that is master client by then does the
  // removal even if the role changed meanwhile.
  if (!IsMasterClient()) co_return;
  engine::NetworkView* view = GetComponent<engine::NetworkView>();
  if (view && view->IsInstantiated())
    engine::NetworkService::Get(world()).Destroy(&gameObject());
  else
    world().Destroy(&gameObject());
  if (GameplayManager* manager = GameplayManager::Singleton()) manager->SpawnPowerUp(templateName_);
}

void PowerUpEntity::SetTemplateName(const std::string& value) {
  // Only the master client names the power-up, and an unchanged name is not sent again.
  if (!IsMasterClient() || value == templateName_) return;
  templateName_ = value;
  if (engine::NetworkService::Get(world()).InRoom())
    OthersRPC(GetComponent<engine::NetworkView>(), &PowerUpEntity::RpcUpdateTemplateName, value);
}

void PowerUpEntity::RpcUpdateTemplateName(std::string value) {
  engine::NetworkService& net = engine::NetworkService::Get(world());
  const engine::NetworkPlayer* sender = net.CurrentSender();
  const engine::NetworkPlayer* master = net.MasterClient();
  // A name from a member other than the current master client is dropped.
  if (sender && master && sender->actorNumber != master->actorNumber) return;
  templateName_ = std::move(value);
}

ARENA_REGISTER_COMPONENT(PowerUpEntity);
ARENA_REGISTER_RPC(PowerUpEntity, RpcUpdateTemplateName);

}  // namespace game
