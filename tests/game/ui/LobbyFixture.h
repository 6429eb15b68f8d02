#pragma once
// The Lobby scene as the game ships it, in a headless runtime with in-memory preferences, and a
// scripted mouse that clicks UI elements through the event system where the layout put them.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameRuntime.h"

namespace lobby_test {

// A left click at the centre of a shown UI element, as the window's mouse would deliver it (the caller
// steps the World for it to arrive).
inline void PushClick(engine::World& world, engine::GameObject* target) {
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(target->activeInHierarchy()) << target->name() << " is not shown";
  auto* rect = target->GetComponent<engine::RectTransform>();
  ASSERT_NE(rect, nullptr);
  const engine::Vec2 centre = rect->screenRect().center();
  auto& events = world.Service<engine::EventSystem>();
  events.Push(engine::PointerInput::Down(-1, centre));
  events.Push(engine::PointerInput::Up(-1, centre));
}

class LobbyClient {
 public:
  explicit LobbyClient(int width = 1280, int height = 720) {
    game::ClientOptions options;
    options.headless = true;
    options.inMemoryPreferences = true;
    ok = game::SetUpClient(world, options);
    world.Service<engine::Window>().SetSize(width, height);
    ok = ok && world.LoadScene("Lobby");
    Frames(2);
  }

  engine::World world;
  engine::WorldScope scope{world};
  bool ok = false;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60);
  }
  template <typename T>
  T* Screen() const {
    return world.FindObjectOfType<T>(true);
  }
  template <typename T>
  T* Get(const std::string& path) const {
    engine::GameObject* o = world.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  std::string TextAt(const std::string& path) const {
    auto* t = Get<engine::Text>(path);
    return t ? t->text : "<no text at " + path + ">";
  }
  void Click(engine::GameObject* target) {
    PushClick(world, target);
    Frames(2);
  }
  void Click(const std::string& path) {
    engine::GameObject* o = world.Find(path);
    ASSERT_NE(o, nullptr) << "no element " << path;
    Click(o);
  }
};

}  // namespace lobby_test
