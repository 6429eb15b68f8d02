/*
 * Keeps one match result across a scene change: SetRewards stores it in a World service and a
 * handler's Start pays it out later. The rank doubles as the pending flag, 0 meaning that nothing
 * waits, so it guards both against a second draw and against a second payment.
 */
#include "game/match/MatchRewardHandler.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"

namespace game {

namespace {
struct PendingMatchReward {
  int32_t rank = 0;
  AdsReward reward;
};

PendingMatchReward* Pending() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<PendingMatchReward>() : nullptr;
}
}  // namespace

void MatchRewardHandler::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, uiLastMatchResult);
}

void MatchRewardHandler::SetRewards(int32_t rank, const std::vector<MatchReward>& rewards) {
  PendingMatchReward* pending = Pending();
  // The first result stands until it is paid; a later call cannot redraw it.
  if (!pending || pending->rank > 0) return;
  if (rank < 1 || rank > static_cast<int32_t>(rewards.size())) return;
  pending->reward = rewards[static_cast<size_t>(rank - 1)].RandomReward();
  pending->rank = rank;
}

int32_t MatchRewardHandler::lastMatchRank() {
  PendingMatchReward* pending = Pending();
  return pending ? pending->rank : 0;
}

const AdsReward& MatchRewardHandler::lastMatchReward() {
  // Static, so the returned reference stays valid after the call when there is no World.
  static const AdsReward none;
  PendingMatchReward* pending = Pending();
  return pending ? pending->reward : none;
}

void MatchRewardHandler::Start() {
  PendingMatchReward& pending = world().Service<PendingMatchReward>();
  if (pending.rank <= 0) return;
  // The screen reads the pending rank and reward itself as it opens.
  if (uiLastMatchResult) uiLastMatchResult->SetActive(true);
  if (BaseMonetizationSave* save = MonetizationManager::Save()) {
    for (const auto& currency : pending.reward.currencies) save->AddCurrency(currency.id, currency.amount);
    for (const auto& item : pending.reward.items)
      if (item) save->AddPurchasedItem(item->GetId());
  } else {
    engine::Log::Error("[MatchRewardHandler] no currency save: the reward for rank {} is kept", pending.rank);
    // Returning before the rank is cleared lets a later handler try again.
    return;
  }
  // Must stay after the screen's activation, which reads the rank, and after the credit.
  pending.rank = 0;
}

ARENA_REGISTER_COMPONENT(MatchRewardHandler);

}  // namespace game
