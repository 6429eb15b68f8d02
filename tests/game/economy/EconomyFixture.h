#pragma once
// A client runtime with two registered currencies and one save on a manager-less object, for the
// economy's unit tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"
#include "game/economy/AesPreferencesMonetizationSave.h"
#include "game/economy/CurrencyRegistry.h"
#include "game/economy/PreferencesMonetizationSave.h"

namespace economy_test {

inline constexpr const char* TEST_SALT = "0123456789abcdef0123456789abcdef";

enum class SaveKind { Plain, Aes };

inline const char* SaveKindName(SaveKind kind) {
  return kind == SaveKind::Plain ? "Plain" : "Aes";
}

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
    engine::World::ConstructionScope construction(world);
    engine::GameObject* o = world.CreateObject("Save");
    if (kind == SaveKind::Plain) return o->AddComponent<game::PreferencesMonetizationSave>();
    auto* aes = o->AddComponent<game::AesPreferencesMonetizationSave>();
    aes->salt = salt;
    return aes;
  }
};

}  // namespace economy_test
