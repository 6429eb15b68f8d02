/*
 * Supplies the worlds and storage that economy tests build on. EconomyWorld registers its
 * currencies when constructed, and AddSave puts a plain or an AES save on a new object.
 * SharedPreferences keeps its values behind a shared pointer, and each backend it gives to a world
 * uses that same map. To imitate a restart, attach it to a second world before that world touches
 * its preferences.
 */
#pragma once
// A runtime for the economy's unit tests with two registered currencies and bare saves, and a
// preferences store that survives a restart.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"
#include "game/economy/AesPreferencesMonetizationSave.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/PreferencesMonetizationSave.h"

namespace economy_test {

// 32 characters, a length AES accepts for a key; AddSave uses it unless a test passes its own
// salt.
inline constexpr const char* TEST_SALT = "0123456789abcdef0123456789abcdef";

enum class SaveKind { Plain, Aes };

inline const char* SaveKindName(SaveKind kind) {
  return kind == SaveKind::Plain ? "Plain" : "Aes";
}

// A preferences store that outlives its runtime, so a test can quit and start the game again.
class SharedPreferences {
 public:
  void AttachTo(engine::World& world) {
    world.Service<engine::Preferences>().SetBackend(std::make_unique<Backend>(values_));
  }

 private:
  using Values = std::map<std::string, engine::PreferenceValue, std::less<>>;
  class Backend final : public engine::PreferencesBackend {
   public:
    explicit Backend(std::shared_ptr<Values> v) : values_(std::move(v)) {}
    std::optional<engine::PreferenceValue> Get(std::string_view key) const override {
      // The map's transparent comparator lets a string_view be looked up without building a
      // string.
      auto it = values_->find(key);
      if (it == values_->end()) return std::nullopt;
      return it->second;
    }
    void Set(std::string_view key, const engine::PreferenceValue& value) override {
      (*values_)[std::string(key)] = value;
    }
    void Delete(std::string_view key) override {
      // Deleting a key that isn't there does nothing.
      auto it = values_->find(key);
      if (it != values_->end()) values_->erase(it);
    }
    void DeleteAll() override { values_->clear(); }
    void Flush() override {}

   private:
    std::shared_ptr<Values> values_;
  };
  std::shared_ptr<Values> values_ = std::make_shared<Values>();
};

class EconomyWorld {
 public:
  engine::World world;
  engine::WorldScope scope{world};

  EconomyWorld() {
    auto& registry = world.Service<game::CurrencyRegistry>();
    registry.Register({"GOLD", 100, "Gold", "G"});
    registry.Register({"GEM", 5, "Gem", "D"});
  }

  engine::Preferences& prefs() { return world.Service<engine::Preferences>(); }

  game::BaseMonetizationSave* AddSave(SaveKind kind, const std::string& salt = TEST_SALT) {
    // Still open when the salt is assigned below, so the component gets its salt within the
    // construction scope.
    engine::World::ConstructionScope construction(world);
    engine::GameObject* o = world.CreateObject("Save");
    if (kind == SaveKind::Plain) return o->AddComponent<game::PreferencesMonetizationSave>();
    auto* aes = o->AddComponent<game::AesPreferencesMonetizationSave>();
    aes->salt = salt;
    return aes;
  }
};

}  // namespace economy_test
