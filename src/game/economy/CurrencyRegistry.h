#pragma once
// The runtime's currency registry: currency id to its setting. Filled by the monetization manager when
// it is created and read by the saves, the price texts and the currency widgets. Only registered
// currencies can be read or written. Reach it as world.Service<game::CurrencyRegistry>().
#include <map>
#include <string>
#include <string_view>

#include "game/economy/InGameCurrency.h"

namespace game {

class CurrencyRegistry {
 public:
  // A later setting with the same id replaces the earlier one.
  void Register(const InGameCurrencySetting& setting) { settings_[setting.id] = setting; }
  const InGameCurrencySetting* Find(std::string_view id) const {
    auto it = settings_.find(id);
    return it == settings_.end() ? nullptr : &it->second;
  }
  bool Contains(std::string_view id) const { return Find(id) != nullptr; }
  const std::map<std::string, InGameCurrencySetting, std::less<>>& all() const { return settings_; }
  size_t size() const { return settings_.size(); }
  void Clear() { settings_.clear(); }

 private:
  std::map<std::string, InGameCurrencySetting, std::less<>> settings_;
};

}  // namespace game
