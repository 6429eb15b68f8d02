/*
 * Drives a buy button from the state of its entry's product: label, colour, style and whether it
 * can be pressed. Each update works out ownership first, because that decides whether the button
 * hides, is disabled or shows a price. A press does not buy anything here; it hands the entry and
 * the currency to the dialog.
 */
#include "game/ui/UIPurchaseButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/ItemData.h"
#include "game/economy/InGameProductData.h"
#include "game/ui/UIInGameProductData.h"
#include "game/ui/UIPurchaseDialog.h"
#include "game/ui/UITheme.h"
#include "game/ui/UIThemed.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIPurchaseButton);

void UIPurchaseButton::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, entry);
  ARENA_FIELD(v, textPrice);
  ARENA_FIELD(v, dialog);
  ARENA_FIELD(v, currencyId);
  ARENA_FIELD(v, ownedText);
  ARENA_FIELD(v, affordableStyle);
  ARENA_FIELD(v, shortStyle);
}

void UIPurchaseButton::Awake() {
  // An assigned entry wins; the parent search only fills an empty reference.
  if (!entry) entry = gameObject().GetComponentInParent<UIInGameProductData>();
  button_ = GetComponent<engine::Button>();
  if (button_) click_ = button_->onClick.Subscribe([this] { OnClick(); });
}

void UIPurchaseButton::Start() {
  if (!dialog) dialog = world().FindObjectOfType<UIPurchaseDialog>(true);
}

bool UIPurchaseButton::Owned() const {
  InGameProductData* p = entry ? entry->InGameProduct() : nullptr;
  if (!p) return false;
  // Items free to use from the start need no purchase either.
  if (auto* item = dynamic_cast<ItemData*>(p)) return item->IsUnlock();
  return p->canBuyOnlyOnce && p->IsBought();
}

bool UIPurchaseButton::HasPrice(const InGameProductData& product) const {
  for (const auto& [id, amount] : product.Prices())
    if (id == currencyId) return true;
  return false;
}

void UIPurchaseButton::Update() {
  InGameProductData* p = entry ? entry->InGameProduct() : nullptr;
  if (!p) return;
  const bool owned = Owned();
  if (!currencyId.empty() && (owned || !HasPrice(*p))) {
    // A second-currency button has nothing to offer here; its row closes up around it.
    gameObject().SetActive(false);
    return;
  }
  // Only ownership disables the button. A short balance leaves it clickable, so the press still
  // reaches the dialog.
  if (button_) button_->interactable = !owned;
  engine::Text* text = textPrice.Get();
  if (!text) return;
  text->text = owned ? ownedText : currencyId.empty() ? p->GetPriceText() : p->GetPriceText(currencyId);
  // The price and the affordability test use the same currency, so the warning colour always
  // refers to the price shown.
  const bool affordable = currencyId.empty() ? p->CanBuy() : p->CanBuy(currencyId);
  if (UITheme* theme = UITheme::Default(world()))
    text->color = theme->Colour(owned || affordable ? "buttonText" : "priceShort", text->color);
  // The button itself turns to the warning style while the balance is short.
  const std::string style = owned || affordable ? affordableStyle : shortStyle;
  // Applied only when the style differs, so an unchanged state does not restyle the button on
  // every update.
  if (auto* themed = GetComponent<UIThemed>(); themed && themed->style != style) themed->Apply(style);
}

void UIPurchaseButton::OnClick() {
  if (UIPurchaseDialog* d = dialog.Get(); d && entry) d->Ask(entry.Get(), currencyId);
}

}  // namespace game
