/*
 * Writes a currency amount into a text element each frame by filling a format string. Update asks
 * DisplayText for the line; that finds the currency's setting by id and hands the amount, name and
 * symbol to Format. The line is not cached, so a change of currency or displayFormat shows at the
 * next Update.
 */
#include "game/ui/UIInGameCurrency.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/InGameProductData.h"
#include "game/economy/MonetizationManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIInGameCurrency);

void UIInGameCurrency::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textCurrencyAmount);
  ARENA_FIELD(v, currency);
  ARENA_FIELD(v, displayFormat);
}

std::string UIInGameCurrency::Format(const std::string& format, const std::string& amount,
                                     const std::string& name, const std::string& symbol) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // The length test comes before the reads at i + 1 and i + 2, which keeps them inside the
    // string. Text such as {3} or a lone brace fails the test and is copied as it is.
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' &&
        format[i + 1] <= '2') {
      const char which = format[i + 1];
      out += which == '0' ? amount : which == '1' ? name : symbol;
      // Together with the loop's ++i this steps over all three characters of the placeholder.
      i += 2;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string UIInGameCurrency::DisplayText() const {
  CurrencyRegistry* registry = MonetizationManager::Currencies();
  const InGameCurrencySetting* setting = registry ? registry->Find(currency.id) : nullptr;
  if (!setting) return "N/A";
  return Format(displayFormat, InGameProductData::FormatAmount(currency.amount), setting->name,
                setting->symbol);
}

void UIInGameCurrency::Update() {
  if (engine::Text* t = textCurrencyAmount.Get()) t->text = DisplayText();
}

}  // namespace game
