/*
 * Links the ad button's result event to the bonus button: Awake subscribes, and a Finished result
 * calls BuyForAd on whatever bonusButton refers to at that moment.
 */
#include "game/ui/UIBonusAdReward.h"

#include "engine/core/TypeRegistry.h"
#include "game/economy/BonusButton.h"
#include "game/economy/UIWatchAdsButton.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIBonusAdReward);

void UIBonusAdReward::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, bonusButton);
  ARENA_FIELD(v, watchAdsButton);
}

void UIBonusAdReward::Awake() {
  // With no button found either way, nothing is subscribed.
  if (!watchAdsButton) watchAdsButton = GetComponent<UIWatchAdsButton>();
  if (UIWatchAdsButton* ads = watchAdsButton.Get())
    result_ = ads->onShowAdResult.Subscribe([this](MonetizationManager::RemakeShowResult r) {
      if (r == MonetizationManager::RemakeShowResult::Finished)
        if (BonusButton* b = bonusButton.Get()) b->BuyForAd();
    });
}

}  // namespace game
