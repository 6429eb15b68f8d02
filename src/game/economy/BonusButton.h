#pragma once
// A menu button that buys time for one timed bonus: with "GOLD" on click, or without payment through
// BuyForAd (the only way for a button with adToUnlock). It is clickable only while its bonus is not
// active, refreshed on every tick of the timed bonuses; the Button on its object follows that and
// delivers the clicks.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "game/economy/BonusType.h"

namespace game {

class BonusButton : public engine::Component {
 public:
  static constexpr const char* GOLD = "GOLD";

  BonusType bonusType = BonusType::None;  // authored as "BonusType"
  bool adToUnlock = false;
  int TimeToAdd = 0;  // seconds
  int PriceInGold = 0;
  // Whether the button takes clicks; its Button follows it.
  bool interactable = true;
  engine::Ref<engine::Button> button;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;

  // What the button's click does: buys with gold unless adToUnlock; ignored while not clickable.
  void OnClick();
  void Refresh();
  void BuyForGold();
  // False, changing nothing, when the "GOLD" balance is below `price`; else spends it.
  bool TryBuyForGold(int price);
  // Adds to the bonus's remaining time, sets every flag from its remaining time and raises OnTick.
  void AddBonusTime(int time);
  void BuyForAd();

 private:
  engine::Subscription tick_;
  engine::Subscription click_;
};

}  // namespace game
