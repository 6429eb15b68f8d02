#pragma once
// Grants a timed bonus for a watched ad: beside a watch-ads button, a finished ad gives its bonus
// button (one with adToUnlock) its time through BuyForAd; skipped, failed or unready ads give nothing.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace game {

class BonusButton;
class UIWatchAdsButton;

class UIBonusAdReward : public engine::Component {
 public:
  engine::Ref<BonusButton> bonusButton;
  engine::Ref<UIWatchAdsButton> watchAdsButton;  // default: the one on this object

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

 private:
  engine::Subscription result_;
};

}  // namespace game
