#pragma once
// The menu scene as the game ships it, in a headless runtime with its own stored profile on disk, and
// a scripted mouse that clicks UI elements through the event system where the layout put them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameRuntime.h"
#include "game/data/GameInstance.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/MonetizationManager.h"
#include "game/ui/UIInGameProductData.h"
#include "game/ui/UIMainMenu.h"
#include "game/ui/UIProductList.h"

namespace menu_test {

namespace fs = std::filesystem;

// One client runtime on the menu; destroying it and making another on the same directory is a restart.
class MenuClient {
 public:
  explicit MenuClient(const fs::path& dataDir, int width = 1280, int height = 720) {
    game::ClientOptions options;
    options.headless = true;
    options.dataDir = dataDir.string();
    ok = game::SetUpClient(world, options);
    world.Service<engine::Window>().SetSize(width, height);
    ok = ok && world.LoadScene("Menu");
    Frames(3);  // the menu loads the saved selection one frame after the catalogue started
  }

  engine::World world;
  engine::WorldScope scope{world};
  bool ok = false;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60);
  }
  engine::GameObject* Find(const std::string& path) const { return world.Find(path); }
  template <typename T>
  T* Get(const std::string& path) const {
    engine::GameObject* o = world.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  game::UIMainMenu* menu() const { return world.FindObjectOfType<game::UIMainMenu>(); }
  game::BaseMonetizationSave* save() const { return game::MonetizationManager::Save(); }
  game::UIProductList* shop() const { return Get<game::UIProductList>("Canvas/Side/Shop/Products"); }
  std::string TextAt(const std::string& path) const {
    auto* t = Get<engine::Text>(path);
    return t ? t->text : "<no text at " + path + ">";
  }

  // A left click at the centre of the element, as the window's mouse would deliver it.
  void Click(engine::GameObject* target) {
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->activeInHierarchy()) << target->name() << " is not shown";
    auto* rect = target->GetComponent<engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    const engine::Vec2 centre = rect->screenRect().center();
    auto& events = world.Service<engine::EventSystem>();
    events.Push(engine::PointerInput::Down(-1, centre));
    events.Push(engine::PointerInput::Up(-1, centre));
    Frames(2);
  }
  void Click(const std::string& path) {
    engine::GameObject* o = Find(path);
    ASSERT_NE(o, nullptr) << "no element " << path;
    Click(o);
  }
  // Scrolls the shop list with the mouse wheel until the element lies wholly inside its viewport.
  void Reveal(engine::GameObject* part) {
    ASSERT_NE(part, nullptr);
    auto* view = Find("Canvas/Side/Shop/Products");
    ASSERT_NE(view, nullptr);
    const engine::Rect viewport = view->GetComponent<engine::RectTransform>()->screenRect();
    auto& events = world.Service<engine::EventSystem>();
    for (int i = 0; i < 60; ++i) {
      const engine::Rect r = part->GetComponent<engine::RectTransform>()->screenRect();
      if (r.y >= viewport.y && r.y + r.height <= viewport.y + viewport.height) return;
      // Content below the viewport comes up when the wheel turns towards the player.
      const float direction = r.y < viewport.y ? -1.f : 1.f;
      events.Push(engine::PointerInput::Scroll(-1, viewport.center(), {0, direction}));
      Frames(1);
    }
    FAIL() << part->name() << " never scrolled into view";
  }
  // The shop entry of a product; its buttons by path ("Buttons/Buy", "Buttons/BuyGem",
  // "Buttons/Actions/Equip", "Buttons/Actions/Try").
  game::UIInGameProductData* Entry(const std::string& productId) const {
    return dynamic_cast<game::UIInGameProductData*>(shop()->Find(productId));
  }
  engine::GameObject* EntryPart(const std::string& productId, const std::string& part) const {
    auto* entry = Entry(productId);
    if (!entry) return nullptr;
    engine::GameObject* o = &entry->gameObject();
    std::string rest = part;
    while (o && !rest.empty()) {
      const auto slash = rest.find('/');
      const std::string name = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      engine::GameObject* next = nullptr;
      for (auto* c : o->transform().children())
        if (c->name() == name) next = c;
      o = next;
    }
    return o;
  }
};

// A fresh stored profile per test, removed afterwards.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("arena-menu-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    client.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  MenuClient& Start(int width = 1280, int height = 720) {
    client.reset();
    client = std::make_unique<MenuClient>(dir_, width, height);
    EXPECT_TRUE(client->ok);
    return *client;
  }

  fs::path dir_;
  std::unique_ptr<MenuClient> client;
};

}  // namespace menu_test
