#pragma once
// A runtime with a monetization manager (plain save) and a catalogue whose records are made in code.
#include <functional>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"
#include "game/data/GameInstance.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"

namespace data_test {

class CatalogueWorld {
 public:
  engine::World world;
  engine::WorldScope scope{world};
  game::MonetizationManager* manager = nullptr;
  game::GameInstance* catalogue = nullptr;

  CatalogueWorld() {
    engine::World::ConstructionScope construction(world);
    manager = world.CreateObject("Monetization")->AddComponent<game::MonetizationManager>();
    manager->currencies = {{"GOLD", 0, "Gold", "G"}};
  }

  engine::Content& content() { return world.Service<engine::Content>(); }

  template <typename T>
  T* Add(const std::string& id, std::function<void(T&)> configure = {}) {
    T* t = content().Add<T>(id);
    if (configure) configure(*t);
    return t;
  }
  game::WeaponData* Weapon(const std::string& id, int equipPosition, bool locked = false) {
    return Add<game::WeaponData>(id, [&](game::WeaponData& w) {
      w.equipPosition = equipPosition;
      w.isLock = locked;
    });
  }

  // Creates the catalogue; `configure` fills its fields before it wakes. Start runs on the first step.
  game::GameInstance* Create(const std::function<void(game::GameInstance&)>& configure) {
    {
      engine::World::ConstructionScope construction(world);
      catalogue = world.CreateObject("GameInstance")->AddComponent<game::GameInstance>();
      configure(*catalogue);
    }
    world.Step(1.0 / 60);
    return catalogue;
  }
};

}  // namespace data_test
