#pragma once
// A button that shows an ad when clicked and is clickable only while the ad is ready (checked every
// frame); the Button on its object, taken when it wakes, follows and delivers the clicks. RewardCurrency
// shows the manager's rewarded video (a reward is granted on completion); Custom shows `adsPlacement` with no
// reward. Either way the outcome is raised as onShowAdResult.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "game/economy/MonetizationManager.h"

namespace game {

ARENA_ENUM(WatchAdsButtonType, RewardCurrency = 0, Custom = 1)

class UIWatchAdsButton : public engine::Component {
 public:
  std::string adsPlacement;
  WatchAdsButtonType buttonType = WatchAdsButtonType::RewardCurrency;
  engine::Event<MonetizationManager::RemakeShowResult> onShowAdResult;
  // Whether the button takes clicks; its Button follows it.
  bool interactable = false;
  engine::Ref<engine::Button> button;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  std::string Placement() const;
  // What the button's click does; ignored while it is not clickable.
  void OnClick();

 private:
  engine::Subscription click_;
};

}  // namespace game
