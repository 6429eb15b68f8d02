#pragma once
// The runtime's single monetization manager: it registers the currencies, owns the currency and
// purchase save, and runs the rewarded ads. Every other part of the game reaches balances and
// ownership only through Save() and the product operations.
//
// When created it becomes the single instance (a duplicate destroys its object), keeps its object
// across scene loads, registers `currencies` (a later entry with the same id replaces an earlier one),
// starts the ad service with `androidGameId` and `testMode`, and builds the reward table from
// `adsRewards`. The save is the `save` field if set, else the save component on the manager's object,
// else a plain save added to it; the choice is made once.
//
// Ads: ShowAd registers the handler as the placement's one handler (the last request wins, so a late
// report reaches the most recent requester) and either hands the placement to one of its authored
// override actions (drawn by weight) or shows it; an ad that is not ready is reported NotReady at once.
// A rewarded video watched to the end grants one reward drawn by weight. Handlers are called
// synchronously from the ad service's report, at the start of a frame.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/economy/AdsReward.h"
#include "game/economy/InGameCurrency.h"
#include "game/economy/LocalAdProvider.h"
#include "game/economy/StringEvent.h"

namespace game {

class BaseMonetizationSave;
class CurrencyRegistry;

class MonetizationManager : public engine::Component {
 public:
  enum class RemakeShowResult { Finished = 0, Skipped = 1, Failed = 2, NotReady = 3 };
  using ShowResultHandler = std::function<void(RemakeShowResult)>;

  // An authored alternative to showing an ad for a placement; `action` is raised with the placement.
  struct ShowAdOverrideAction {
    std::string placement;
    int weight = 0;
    StringEvent action;

    void VisitFields(engine::FieldVisitor& v) {
      ARENA_FIELD(v, placement);
      ARENA_FIELD(v, weight);
    }
  };

  // Currency and save side.
  std::vector<InGameCurrencySetting> currencies;
  engine::Ref<BaseMonetizationSave> save;

  // Ads side.
  std::string androidGameId;
  bool testMode = false;
  std::vector<ShowAdOverrideAction> adsOverrideActions;
  std::string rewardVideoPlacement = "rewardedVideo";
  std::vector<AdsReward> adsRewards;
  // How the local ad provider behaves, when it is the runtime's provider.
  LocalAdSettings localAds;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  // The current runtime's manager, or nullptr.
  static MonetizationManager* Singleton();
  // The current runtime's currency registry (empty until a manager registers its currencies), or
  // nullptr outside a runtime.
  static CurrencyRegistry* Currencies();
  // The save in use, or nullptr when the current runtime has no manager.
  static BaseMonetizationSave* Save();
  BaseMonetizationSave* GetSave();

  static void ShowAd(const std::string& placement, ShowResultHandler showResultHandler);
  static void ShowRewardedAd(ShowResultHandler showResultHandler);
  static bool IsAdsReady(const std::string& placement);
  // Adds the reward's currencies, then records its products as owned (packages are not unpacked).
  static void DefaultSaveAdsReward(const AdsReward& reward);
  // Replaces DefaultSaveAdsReward for the current runtime when set; nullptr outside a runtime.
  static std::function<void(const AdsReward&)>* OverrideSaveAdsReward();
  // The reward table built at start-up: each entry of `adsRewards` with its weight, in order.
  static const std::vector<std::pair<AdsReward, int>>* AdsRewards();
  // The reward the last finished rewarded video granted in this runtime (screens tell the player
  // what they got); nullptr before the first one.
  static const AdsReward* LastAdsReward();

  // The service's result code as the game's result: 0 failed, 1 skipped, 2 finished, else failed.
  static RemakeShowResult ConvertResult(int serviceResult);

 private:
  void OnAdFinished(const std::string& placement, int result);

  engine::Subscription adFinished_;
};

}  // namespace game
