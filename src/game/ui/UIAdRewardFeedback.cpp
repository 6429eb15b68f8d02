/*
 * Turns the outcome of a video ad into a sentence for the player. Awake subscribes to the button's
 * result event and Start finds the dialog; each result then goes through OnResult to MessageFor,
 * which asks DescribeReward for the wording when a rewarded video finished. Without a button
 * nothing is subscribed, and without a dialog the message is dropped.
 */
#include "game/ui/UIAdRewardFeedback.h"

#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/economy/AdsReward.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/InGameProductData.h"
#include "game/economy/UIWatchAdsButton.h"
#include "game/ui/UIMessageDialog.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIAdRewardFeedback);

void UIAdRewardFeedback::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, watchAdsButton);
  ARENA_FIELD(v, messageDialog);
  ARENA_FIELD(v, messageFinished);
  ARENA_FIELD(v, messageSkipped);
  ARENA_FIELD(v, messageFailed);
}

void UIAdRewardFeedback::Awake() {
  if (!watchAdsButton) watchAdsButton = GetComponent<UIWatchAdsButton>();
  if (UIWatchAdsButton* ads = watchAdsButton.Get())
    result_ = ads->onShowAdResult.Subscribe([this](MonetizationManager::RemakeShowResult r) { OnResult(r); });
}

void UIAdRewardFeedback::Start() {
  if (!messageDialog) messageDialog = world().FindObjectOfType<UIMessageDialog>(true);
}

// Collects one phrase per currency and product first, because the separators depend on how many
// there are.
std::string UIAdRewardFeedback::DescribeReward(const AdsReward& reward) {
  std::vector<std::string> parts;
  CurrencyRegistry* registry = MonetizationManager::Currencies();
  for (const InGameCurrency& c : reward.currencies) {
    // Zero and negative amounts are left out, so a reward made up only of those counts as empty.
    if (c.amount <= 0) continue;
    const InGameCurrencySetting* setting = registry ? registry->Find(c.id) : nullptr;
    // A currency that is not registered, or has no name, is shown by its id.
    parts.push_back(InGameProductData::FormatAmount(c.amount) + " " +
                    (setting && !setting->name.empty() ? setting->name : c.id));
  }
  for (const auto& item : reward.items)
    if (const InGameProductData* product = item.Get()) parts.push_back(product->GetTitle());
  if (parts.empty()) return {};
  std::string text = "You got ";
  for (size_t i = 0; i < parts.size(); ++i) {
    // The last part is joined with "and", earlier ones with a comma: three parts read "You got A,
    // B and C!", two read "You got A and B!".
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text + "!";
}

std::string UIAdRewardFeedback::MessageFor(MonetizationManager::RemakeShowResult result) const {
  using R = MonetizationManager::RemakeShowResult;
  switch (result) {
    case R::Finished: {
      const UIWatchAdsButton* ads = watchAdsButton.Get();
      // The last reward is consulted only for a currency button; a finish on another type of
      // button would otherwise announce a reward left from an earlier video.
      const bool rewarded = ads && ads->buttonType == WatchAdsButtonType::RewardCurrency;
      const AdsReward* reward = rewarded ? MonetizationManager::LastAdsReward() : nullptr;
      const std::string told = reward ? DescribeReward(*reward) : std::string();
      // An empty description, from no reward or one with nothing to name, falls back to the
      // configured text.
      return told.empty() ? messageFinished : told;
    }
    case R::Skipped:
      return messageSkipped;
    case R::Failed:
    case R::NotReady:
      return messageFailed;
  }
  return {};
}

void UIAdRewardFeedback::OnResult(MonetizationManager::RemakeShowResult result) {
  const std::string message = MessageFor(result);
  if (message.empty()) return;
  if (UIMessageDialog* dialog = messageDialog.Get()) dialog->Show(message);
}

}  // namespace game
