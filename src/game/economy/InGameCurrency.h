#pragma once
// Currency records: an (id, amount) pair used for prices, package contents and rewards, and the
// authored setting of one currency.
#include <cstdint>
#include <string>

#include "engine/core/Fields.h"

namespace game {

struct InGameCurrency {
  std::string id;
  int amount = 0;

  void VisitFields(engine::FieldVisitor& v) {
    ARENA_FIELD(v, id);
    // Prices, package contents and rewards: a negative amount would pay the buyer.
    ARENA_FIELD_RANGE(v, amount, 0, INT32_MAX);
  }
};

struct InGameCurrencySetting {
  std::string id;       // the key of the registry and of the save
  int startAmount = 0;  // the balance before the currency was ever stored
  std::string name;
  std::string symbol;  // appended to price texts

  void VisitFields(engine::FieldVisitor& v) {
    ARENA_FIELD(v, id);
    ARENA_FIELD(v, startAmount);
    ARENA_FIELD(v, name);
    ARENA_FIELD(v, symbol);
  }
};

}  // namespace game
