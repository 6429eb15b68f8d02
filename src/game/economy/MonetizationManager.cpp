/*
 * Sets up the economy at start-up and carries an ad from request to reward. ShowAd stores the
 * caller's handler under its placement in the runtime's AdsState, then an override action, the ad
 * service or an immediate NotReady takes over. The service's report comes back through
 * OnAdFinished, ConvertResult and CallHandler. ShowRewardedAd wraps the handler so that a Finished
 * result draws and saves a reward first. The ad functions are static and find their state through
 * the current world, whose reward table stays empty until Awake fills it.
 */
#include "game/economy/MonetizationManager.h"

#include <map>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "game/economy/AdService.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/PreferencesMonetizationSave.h"
#include "game/economy/WeightedRandomizer.h"

namespace game {

ARENA_REGISTER_COMPONENT(MonetizationManager);

namespace {

using RemakeShowResult = MonetizationManager::RemakeShowResult;

// The ads side's per-runtime tables: they outlive any one manager, as the game's handlers may be
// registered before a manager exists.
struct AdsState {
  std::map<std::string, MonetizationManager::ShowResultHandler> showResultCallbacks;
  std::vector<std::pair<AdsReward, int>> adsRewards;
  std::function<void(const AdsReward&)> overrideSaveAdsReward;
  std::optional<AdsReward> lastAdsReward;
};

// Does nothing for a placement without an entry, or for one whose request came with an empty
// handler.
void CallHandler(AdsState& state, const std::string& placement, RemakeShowResult result) {
  auto it = state.showResultCallbacks.find(placement);
  if (it == state.showResultCallbacks.end() || !it->second) return;
  // A copy: the handler may register another one for its placement while it runs.
  auto handler = it->second;
  handler(result);
}

}  // namespace

void MonetizationManager::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, currencies);
  ARENA_FIELD(v, save);
  ARENA_FIELD(v, androidGameId);
  ARENA_FIELD(v, testMode);
  ARENA_FIELD(v, adsOverrideActions);
  ARENA_FIELD(v, rewardVideoPlacement);
  ARENA_FIELD(v, adsRewards);
  ARENA_FIELD(v, localAds);
}

void MonetizationManager::Awake() {
  // A duplicate leaves here, before it can register its currencies or rebuild the reward table.
  if (!engine::ClaimSingleInstance(this)) return;
  engine::DontDestroyOnLoad(this);

  auto& registry = world().Service<CurrencyRegistry>();
  for (const auto& setting : currencies) registry.Register(setting);

  auto& ads = world().Service<AdService>();
  // Only the local provider takes these settings; with any other provider the cast gives null and
  // they are not used.
  if (auto* local = dynamic_cast<LocalAdProvider*>(&ads.provider())) local->Configure(localAds);
  // Subscribed before Initialize, so a report raised from within it would already be received.
  adFinished_ = ads.finished.Subscribe(
      [this](const std::string& placement, int result) { OnAdFinished(placement, result); });
  ads.Initialize(androidGameId, testMode);

  auto& state = world().Service<AdsState>();
  // The table outlives a manager, so without the clear a second manager in the same runtime would
  // append its rewards to the first one's.
  state.adsRewards.clear();
  for (const auto& reward : adsRewards) state.adsRewards.emplace_back(reward, reward.randomWeight);
}

MonetizationManager* MonetizationManager::Singleton() {
  return engine::Instance<MonetizationManager>();
}

CurrencyRegistry* MonetizationManager::Currencies() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<CurrencyRegistry>() : nullptr;
}

BaseMonetizationSave* MonetizationManager::Save() {
  MonetizationManager* m = Singleton();
  return m ? m->GetSave() : nullptr;
}

BaseMonetizationSave* MonetizationManager::GetSave() {
  if (!save) {
    save = GetComponent<BaseMonetizationSave>();
    if (!save) save = gameObject().AddComponent<PreferencesMonetizationSave>();
  }
  return save.Get();
}

MonetizationManager::RemakeShowResult MonetizationManager::ConvertResult(int serviceResult) {
  switch (serviceResult) {
    case static_cast<int>(AdShowResult::Failed):
      return RemakeShowResult::Failed;
    case static_cast<int>(AdShowResult::Skipped):
      return RemakeShowResult::Skipped;
    case static_cast<int>(AdShowResult::Finished):
      return RemakeShowResult::Finished;
    // A code outside the known ones counts as Failed, so it cannot grant a reward.
    default:
      return RemakeShowResult::Failed;
  }
}

void MonetizationManager::OnAdFinished(const std::string& placement, int result) {
  CallHandler(world().Service<AdsState>(), placement, ConvertResult(result));
}

void MonetizationManager::ShowAd(const std::string& placement, ShowResultHandler showResultHandler) {
  engine::World* w = engine::World::Current();
  if (!w) {
    if (showResultHandler) showResultHandler(RemakeShowResult::NotReady);
    return;
  }
  AdsState& state = w->Service<AdsState>();
  // Stored before anything is started, because CallHandler looks the handler up here, even for a
  // report raised during the show itself.
  state.showResultCallbacks[placement] = std::move(showResultHandler);

  if (MonetizationManager* m = Singleton(); m && !m->adsOverrideActions.empty()) {
    // Pairs of index and weight, the index counting in the full list. With actions for placements
    // A, B, A weighted 1, 5, 3, a request for A gives (0, 1) and (2, 3), so the pick is 0 or 2.
    std::vector<std::pair<size_t, int>> matching;
    for (size_t i = 0; i < m->adsOverrideActions.size(); ++i)
      if (m->adsOverrideActions[i].placement == placement)
        matching.emplace_back(i, m->adsOverrideActions[i].weight);
    if (auto pick = WeightedRandomizer::From(matching).TakeOne(w->random())) {
      // The alternative is responsible for any outcome; the handler waits for a later report.
      m->adsOverrideActions[*pick].action.Raise(placement);
      return;
    }
  }

  AdService& ads = w->Service<AdService>();
  if (ads.IsReady(placement))
    ads.Show(placement);
  else
    CallHandler(state, placement, RemakeShowResult::NotReady);
}

void MonetizationManager::ShowRewardedAd(ShowResultHandler showResultHandler) {
  MonetizationManager* m = Singleton();
  const std::string placement = m ? m->rewardVideoPlacement : std::string("rewardedVideo");
  ShowAd(placement, [handler = std::move(showResultHandler)](RemakeShowResult result) {
    if (result == RemakeShowResult::Finished) {
      if (engine::World* w = engine::World::Current()) {
        AdsState& state = w->Service<AdsState>();
        // Cleared first, so a draw that yields nothing does not leave the previous video's reward
        // in place.
        state.lastAdsReward.reset();
        std::vector<std::pair<size_t, int>> weights;
        for (size_t i = 0; i < state.adsRewards.size(); ++i)
          weights.emplace_back(i, state.adsRewards[i].second);
        if (auto pick = WeightedRandomizer::From(weights).TakeOne(w->random())) {
          // Copied, so the reference passed to the saving function stays valid even if the table
          // changes meanwhile.
          const AdsReward reward = state.adsRewards[*pick].first;
          state.lastAdsReward = reward;
          if (state.overrideSaveAdsReward)
            state.overrideSaveAdsReward(reward);
          else
            DefaultSaveAdsReward(reward);
        }
      }
    }
    // Runs last and for every result, so on Finished the handler can already read LastAdsReward().
    if (handler) handler(result);
  });
}

bool MonetizationManager::IsAdsReady(const std::string& placement) {
  engine::World* w = engine::World::Current();
  return w && w->Service<AdService>().IsReady(placement);
}

void MonetizationManager::DefaultSaveAdsReward(const AdsReward& reward) {
  BaseMonetizationSave* s = Save();
  if (!s) {
    engine::Log::Error("[MonetizationManager] no manager to credit an ad reward to");
    return;
  }
  for (const auto& c : reward.currencies) s->AddCurrency(c.id, c.amount);
  for (const auto& item : reward.items)
    if (item) s->AddPurchasedItem(item->GetId());
}

// Points at the stored function itself: assigning through it takes effect from the next reward,
// and assigning an empty function brings DefaultSaveAdsReward back.
std::function<void(const AdsReward&)>* MonetizationManager::OverrideSaveAdsReward() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<AdsState>().overrideSaveAdsReward : nullptr;
}

// The pointer leads into the stored optional, which the next finished rewarded video resets, so
// copy the reward to keep it longer.
const AdsReward* MonetizationManager::LastAdsReward() {
  engine::World* w = engine::World::Current();
  if (!w) return nullptr;
  const auto& last = w->Service<AdsState>().lastAdsReward;
  return last ? &*last : nullptr;
}

const std::vector<std::pair<AdsReward, int>>* MonetizationManager::AdsRewards() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<AdsState>().adsRewards : nullptr;
}

}  // namespace game
