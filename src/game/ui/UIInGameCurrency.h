#pragma once
// Shows a currency amount every frame through `displayFormat`: {0} the amount with digit grouping,
// {1} the currency's name, {2} its symbol ("Gold 12,500 G"); "N/A" for a currency that is not
// registered.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/economy/InGameCurrency.h"

namespace engine {
class Text;
}

namespace game {

class UIInGameCurrency : public engine::Component {
 public:
  engine::Ref<engine::Text> textCurrencyAmount;
  InGameCurrency currency;
  std::string displayFormat = "{1} {0} {2}";

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;

  // What the text shows now.
  std::string DisplayText() const;
  // `format` with {0}, {1} and {2} replaced; other text is kept as written.
  static std::string Format(const std::string& format, const std::string& amount, const std::string& name,
                            const std::string& symbol);
};

}  // namespace game
