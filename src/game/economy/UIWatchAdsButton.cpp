/*
 * Asks every frame whether the placement this button stands for has an ad ready, and turns a click
 * into a show request whose result comes back through a callback. OnClick tests the flag Update
 * stored, so a click acts on readiness as of the last Update.
 */
#include "game/economy/UIWatchAdsButton.h"

#include "engine/core/TypeRegistry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIWatchAdsButton);

void UIWatchAdsButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, adsPlacement);
  ARENA_FIELD(v, buttonType);
}

std::string UIWatchAdsButton::Placement() const {
  if (buttonType == WatchAdsButtonType::Custom) return adsPlacement;
  // Without a manager the literal name stands in, so the readiness check still has a placement to
  // ask about.
  MonetizationManager* m = MonetizationManager::Singleton();
  return m ? m->rewardVideoPlacement : std::string("rewardedVideo");
}

void UIWatchAdsButton::Awake() {
  button = GetComponent<engine::Button>();
  if (button) click_ = button->onClick.Subscribe([this] { OnClick(); });
}

void UIWatchAdsButton::Update() {
  interactable = MonetizationManager::IsAdsReady(Placement());
  if (button) button->interactable = interactable;
}

void UIWatchAdsButton::OnClick() {
  if (!interactable) return;
  // The handler may outlive the button (a placement keeps its last handler for the whole run).
  engine::Ref<UIWatchAdsButton> self(this);
  // Captures the weak reference, not `this`; a result arriving after the component is gone is
  // dropped.
  auto raise = [self](MonetizationManager::RemakeShowResult result) {
    if (UIWatchAdsButton* alive = self.Get()) alive->onShowAdResult.Raise(result);
  };
  if (buttonType == WatchAdsButtonType::Custom)
    MonetizationManager::ShowAd(adsPlacement, raise);
  else
    MonetizationManager::ShowRewardedAd(raise);
}

}  // namespace game
