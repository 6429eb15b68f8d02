#pragma once
// A runtime with a monetization manager configured in code, and product assets made in code.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EconomyFixture.h"
#include "engine/content/Content.h"
#include "game/economy/InGameProductData.h"
#include "game/economy/MonetizationManager.h"

namespace economy_test {

// A runtime whose manager registers "A" (symbol A), "B" (symbol B) and "GOLD" (symbol G), all starting
// at 0, on the object "Monetization"; `configure` sets more fields before it wakes.
class ManagerWorld {
 public:
  engine::World world;
  engine::WorldScope scope{world};
  game::MonetizationManager* manager = nullptr;

  explicit ManagerWorld(const std::function<void(game::MonetizationManager&)>& configure = {},
                        SaveKind kind = SaveKind::Plain, SharedPreferences* shared = nullptr) {
    if (shared) shared->AttachTo(world);
    engine::World::ConstructionScope construction(world);
    engine::GameObject* o = world.CreateObject("Monetization");
    manager = o->AddComponent<game::MonetizationManager>();
    manager->currencies = {{"A", 0, "Coin A", "A"}, {"B", 0, "Coin B", "B"}, {"GOLD", 0, "Gold", "G"}};
    if (kind == SaveKind::Aes) o->AddComponent<game::AesPreferencesMonetizationSave>()->salt = TEST_SALT;
    if (configure) configure(*manager);
  }

  game::BaseMonetizationSave& save() { return *game::MonetizationManager::Save(); }
  engine::Preferences& prefs() { return world.Service<engine::Preferences>(); }

  // A product asset made in code; its id is `id`.
  template <typename T = game::InGameProductData>
  T* AddProduct(const std::string& id) {
    return world.Service<engine::Content>().Add<T>(id);
  }
};

}  // namespace economy_test
