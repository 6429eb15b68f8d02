#pragma once
// A game with a menu scene (the timed bonuses on a kept object, the bonus texts on the camera) and a
// match scene, on a pinned device clock and a preferences store that survives restarts.
#include <chrono>
#include <memory>
#include <string>

#include "EconomyFixture.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/economy/BonusTextHolder.h"
#include "game/economy/TimeSystem.h"
#include "game/economy/WallClock.h"

namespace economy_test {

// 2026-03-10 12:00:00 UTC: no daylight-saving change within hours of it in most zones.
inline game::WallClock::TimePoint BaseTime() {
  return std::chrono::system_clock::time_point(std::chrono::seconds(1773144000));
}

class BonusGame {
 public:
  engine::World world;
  engine::WorldScope scope{world};
  static constexpr double FRAME = 0.25;

  // `beforeStart` runs after the menu is built and before the first frame (when Start runs).
  explicit BonusGame(SharedPreferences& prefs, game::WallClock::TimePoint now = BaseTime(),
                     const std::function<void(BonusGame&)>& beforeStart = {}) {
    prefs.AttachTo(world);
    world.Service<game::WallClock>().Pin(now);
    world.RegisterScene("Menu", [](engine::World& w, std::string&) {
      engine::GameObject* systems = w.CreateObject("Systems");
      w.DontDestroyOnLoad(systems);
      systems->AddComponent<game::TimeSystem>();
      engine::GameObject* camera = w.CreateObject("Main Camera");
      auto* holder = camera->AddComponent<game::BonusTextHolder>();
      auto label = [&](const char* name) {
        return w.CreateObject(name, camera)->AddComponent<engine::Text>();
      };
      holder->LaserBonusText = label("Laser");
      holder->ScopeBonusText = label("Scope");
      holder->HealthBonusText = label("Health");
      holder->SpeedBonusText = label("Speed");
      return true;
    });
    world.RegisterScene("Arena", [](engine::World& w, std::string&) {
      w.CreateObject("Ground");
      return true;
    });
    world.SetBuildOrder({"Menu", "Arena"});
    world.LoadScene("Menu");
    if (beforeStart) beforeStart(*this);
    world.Step(FRAME);
  }

  game::TimeSystem& ts() { return *game::TimeSystem::Instance(); }
  void Seconds(double s) { world.Advance(s, FRAME); }
  void Load(const std::string& scene) {
    world.LoadScene(scene);
    world.Step(FRAME);
  }
};

}  // namespace economy_test
