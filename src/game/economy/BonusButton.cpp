/*
 * A button that sells bonus time for gold and is disabled while its bonus runs. A purchase takes
 * the gold first, then extends the remaining time in TimeSystem and raises OnTick, which brings
 * every subscribed button back to Refresh.
 */
#include "game/economy/BonusButton.h"

#include <algorithm>
#include <limits>

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"
#include "game/economy/TimeSystem.h"

namespace game {

ARENA_REGISTER_COMPONENT(BonusButton);

void BonusButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD_AS(v, bonusType, "BonusType");
  ARENA_FIELD(v, adToUnlock);
  ARENA_FIELD(v, TimeToAdd);
  ARENA_FIELD(v, PriceInGold);
}

void BonusButton::Start() {
  button = GetComponent<engine::Button>();
  if (button && !adToUnlock) click_ = button->onClick.Subscribe([this] { BuyForGold(); });
  if (TimeSystem* ts = TimeSystem::Instance()) tick_ = ts->OnTick.Subscribe([this] { Refresh(); });
  // Sets the right state at once instead of waiting for the first tick.
  Refresh();
}

void BonusButton::OnClick() {
  if (!interactable || adToUnlock) return;
  BuyForGold();
}

void BonusButton::Refresh() {
  if (bonusType == BonusType::None) return;
  TimeSystem* ts = TimeSystem::Instance();
  const bool active = ts && *ts->Flag(bonusType);
  interactable = !active;
  if (button) button->interactable = interactable;
}

void BonusButton::BuyForGold() {
  if (TryBuyForGold(PriceInGold)) AddBonusTime(TimeToAdd);
}

bool BonusButton::TryBuyForGold(int price) {
  BaseMonetizationSave* save = MonetizationManager::Save();
  if (!save || save->GetCurrency(GOLD) < price) return false;
  // The save's answer is passed on, so a refused write, such as one without a usable key, adds no
  // bonus time.
  return save->AddCurrency(GOLD, -price);
}

void BonusButton::AddBonusTime(int time) {
  TimeSystem* ts = TimeSystem::Instance();
  if (!ts) return;
  if (int* remain = ts->RemainTime(bonusType)) {
    // Added to what is left, not replacing it: 100 remaining and 3600 bought give 3700. The 64-bit
    // sum lets the clamp see an overflow.
    const int64_t total = static_cast<int64_t>(*remain) + time;
    *remain = static_cast<int>(std::clamp<int64_t>(total, 0, std::numeric_limits<int>::max()));
  }
  // Flags are updated before the event because Refresh reads them in its handler.
  ts->RefreshFlags();
  ts->OnTick.Raise();
}

void BonusButton::BuyForAd() {
  AddBonusTime(TimeToAdd);
}

}  // namespace game
