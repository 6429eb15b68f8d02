/*
 * Runs a shop purchase from the question to the result. Ask turns away an owned or unaffordable
 * product with a message; otherwise it stores the entry and currency as the pending purchase,
 * fills in the texts and opens the dialog. Confirm reads that pending state, closes the dialog and
 * starts the buy, so it does nothing useful unless an Ask was accepted before it. The result comes
 * back through a callback that informs the entry first and OnResult second.
 */
#include "game/ui/UIPurchaseDialog.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/ItemData.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/InGameProductData.h"
#include "game/economy/MonetizationManager.h"
#include "game/ui/UIInGameProductData.h"
#include "game/ui/UIMainMenu.h"
#include "game/ui/UIMessageDialog.h"
#include "game/ui/UIPurchaseButton.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIPurchaseDialog);

namespace {

// When there is no registry or the id is not registered, the raw id after a space stands in for
// the symbol, so an amount in an unknown currency "gems" ends in " gems".
std::string Amount(const std::string& currencyId, int amount) {
  CurrencyRegistry* registry = MonetizationManager::Currencies();
  const InGameCurrencySetting* s = registry ? registry->Find(currencyId) : nullptr;
  return InGameProductData::FormatAmount(amount) + (s ? s->symbol : " " + currencyId);
}

std::string CurrencyName(const std::string& currencyId) {
  CurrencyRegistry* registry = MonetizationManager::Currencies();
  const InGameCurrencySetting* s = registry ? registry->Find(currencyId) : nullptr;
  return s && !s->name.empty() ? s->name : currencyId;
}

// The prices a purchase in `currencyId` is about ("" for the product's own rule).
InGameProductData::PriceList Relevant(const InGameProductData& product, const std::string& currencyId) {
  // A Requisite product is paid with all of its prices together, so naming one currency does not
  // narrow the list.
  if (currencyId.empty() || product.pricesOption == PricesOption::Requisite) return product.Prices();
  for (const auto& [id, amount] : product.Prices())
    if (id == currencyId) return {{id, amount}};
  // A currency the product has no price in gives an empty list, which ShortBalanceMessage reports
  // as "You cannot buy ... yet."
  return {};
}

// Uses `last` only before the final part: with " or ", the parts A, B, C give "A, B or C", A and B
// give "A or B", and a single part comes back alone.
std::string Join(const std::vector<std::string>& parts, const std::string& last) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? last : ", ";
    out += parts[i];
  }
  return out;
}

}  // namespace

void UIPurchaseDialog::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, textTitle);
  ARENA_FIELD(v, textMessage);
  ARENA_FIELD(v, iconImage);
  ARENA_FIELD(v, confirmButton);
  ARENA_FIELD(v, cancelButton);
  ARENA_FIELD(v, messageDialog);
  ARENA_FIELD(v, uiMainMenu);
}

void UIPurchaseDialog::Awake() {
  UIBase::Awake();
  if (confirmButton) confirm_ = confirmButton->onClick.Subscribe([this] { Confirm(); });
  if (cancelButton) cancel_ = cancelButton->onClick.Subscribe([this] { Cancel(); });
}

std::string UIPurchaseDialog::ShortBalanceMessage(const InGameProductData& product,
                                                  const std::string& currencyId) {
  BaseMonetizationSave* save = MonetizationManager::Save();
  const auto prices = Relevant(product, currencyId);
  std::vector<std::string> costs, balances, shortNames;
  for (const auto& [id, amount] : prices) {
    // Without a save the balance counts as 0, so a price above 0 is then reported as short.
    const int balance = save ? save->GetCurrency(id) : 0;
    costs.push_back(Amount(id, amount));
    balances.push_back(Amount(id, balance));
    if (balance < amount) shortNames.push_back(CurrencyName(id));
  }
  if (prices.empty()) return "You cannot buy " + product.GetTitle() + " yet.";
  const bool all = product.pricesOption == PricesOption::Requisite || !currencyId.empty();
  // Names the currency only when exactly one is short. With prices of 100 and 5 against balances
  // of 40 and 2 both are short, and the sentence starts "Not enough currency".
  const std::string what = shortNames.size() == 1 ? shortNames.front() : std::string("currency");
  return "Not enough " + what + ". " + product.GetTitle() + " costs " + Join(costs, all ? " and " : " or ") +
         " and you have " + Join(balances, " and ") + ".";
}

// Without a message dialog the text goes to the log, so the outcome still leaves a trace.
void UIPurchaseDialog::Tell(const std::string& message) {
  if (UIMessageDialog* d = messageDialog.Get())
    d->Show(message);
  else
    engine::Log::Info("[UIPurchaseDialog] {}", message);
}

void UIPurchaseDialog::Ask(UIInGameProductData* entry, const std::string& currencyId) {
  InGameProductData* p = entry ? entry->InGameProduct() : nullptr;
  if (!p) return;
  // An ItemData product counts as bought once for good even when its canBuyOnlyOnce flag is off.
  const bool onlyOnce = p->canBuyOnlyOnce || dynamic_cast<ItemData*>(p) != nullptr;
  // Tested before the price, so an owned product the player could not pay for again is still
  // reported as owned.
  if (onlyOnce && p->IsBought()) {
    Tell("You already own " + p->GetTitle() + ".");
    return;
  }
  // An empty id selects the overload for the product's own price rule; Confirm chooses between the
  // Buy overloads by the same test, so the check and the purchase must stay in step.
  const bool affordable = currencyId.empty() ? p->CanBuy() : p->CanBuy(currencyId);
  if (!affordable) {
    Tell(ShortBalanceMessage(*p, currencyId));
    return;
  }
  // Stored only after the refusals above have returned, so a refused request never becomes the
  // pending purchase.
  pending_ = entry;
  pendingCurrency_ = currencyId;
  if (engine::Text* t = textTitle.Get()) t->text = "Buy " + p->GetTitle() + "?";
  if (engine::Text* t = textMessage.Get()) {
    std::vector<std::string> costs;
    for (const auto& [id, amount] : Relevant(*p, currencyId)) costs.push_back(Amount(id, amount));
    const bool all = p->pricesOption == PricesOption::Requisite || !currencyId.empty();
    t->text = p->GetDescription() + "\n\nPrice: " + Join(costs, all ? " and " : " or ");
  }
  if (engine::Image* i = iconImage.Get()) i->texture = p->iconTexture;
  Show();
}

void UIPurchaseDialog::Confirm() {
  Hide();
  UIInGameProductData* entry = pending_.Get();
  InGameProductData* p = entry ? entry->InGameProduct() : nullptr;
  // Cleared as soon as it has been read, so a second Confirm without a new Ask finds no product
  // and buys nothing.
  pending_.Reset();
  if (!p) return;
  // The callback captures Refs and a copy of the title instead of `this` and p, and looks each Ref
  // up when the result arrives; a side that is empty by then is skipped.
  engine::Ref<UIPurchaseDialog> self(this);
  engine::Ref<UIInGameProductData> target(entry);
  const std::string title = p->GetTitle();
  // The entry's BuyResult runs before OnResult, so the entry has handled the purchase by the time
  // the menu is updated.
  auto done = [self, target, title](bool success, const std::string& message) {
    if (UIInGameProductData* e = target.Get()) e->BuyResult(success, message);
    if (UIPurchaseDialog* d = self.Get()) d->OnResult(success, success ? title + " is yours!" : message);
  };
  if (pendingCurrency_.empty())
    p->Buy(done);
  else
    p->Buy(pendingCurrency_, done);
}

void UIPurchaseDialog::OnResult(bool success, const std::string& message) {
  if (!success) {
    Tell(message);
    return;
  }
  // Searched for only when the field is empty, and then kept, so an assigned menu takes precedence
  // and later purchases reuse the one found.
  if (!uiMainMenu) uiMainMenu = world().FindObjectOfType<UIMainMenu>();
  // Updated before Tell, so the menu has taken in the purchase when the success message appears.
  if (UIMainMenu* menu = uiMainMenu.Get()) menu->UpdateAvailableItems();
  Tell(message);
}

}  // namespace game
