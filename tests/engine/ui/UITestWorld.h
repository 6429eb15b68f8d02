#pragma once
// A headless runtime with an 800 x 600 screen and one canvas, plus helpers that build UI elements and
// drive pointers through the event system the way the window run does.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace uitest {

constexpr float SCREEN_W = 800, SCREEN_H = 600;

struct UIWorld {
  engine::World world;
  engine::WorldScope scope{world};
  engine::GameObject* canvas = nullptr;

  UIWorld() {
    world.Service<engine::Platform>().headless = true;
    world.Service<engine::Window>().SetSize(static_cast<int>(SCREEN_W), static_cast<int>(SCREEN_H));
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }

  engine::EventSystem& events() { return world.Service<engine::EventSystem>(); }

  // An element of `size` whose centre sits `centre` pixels from the screen's bottom-left corner (when
  // placed on the canvas), or from its parent's centre otherwise.
  engine::GameObject* Element(const std::string& name, engine::Vec2 centre, engine::Vec2 size,
                              engine::GameObject* parent = nullptr) {
    engine::GameObject* o = world.CreateObject(name, parent ? parent : canvas);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->sizeDelta = size;
    if (!parent) {
      rt->anchorMin = rt->anchorMax = engine::Vec2(0, 0);
      rt->anchoredPosition = centre;
    } else {
      rt->anchoredPosition = centre;
    }
    return o;
  }
  engine::Image* ImageAt(const std::string& name, engine::Vec2 centre, engine::Vec2 size,
                         engine::GameObject* parent = nullptr) {
    return Element(name, centre, size, parent)->AddComponent<engine::Image>();
  }
  template <typename T>
  T* Widget(const std::string& name, engine::Vec2 centre, engine::Vec2 size,
            engine::GameObject* parent = nullptr) {
    engine::GameObject* o = Element(name, centre, size, parent);
    o->AddComponent<engine::Image>();
    return o->AddComponent<T>();
  }

  void Frame() { world.Step(1.0 / 60.0); }
  void Down(engine::Vec2 p, int id = -1) { events().Push(engine::PointerInput::Down(id, p)); }
  void Move(engine::Vec2 p, int id = -1) { events().Push(engine::PointerInput::Move(id, p)); }
  void Up(engine::Vec2 p, int id = -1) { events().Push(engine::PointerInput::Up(id, p)); }
  // Press and release at a point within one frame.
  void Click(engine::Vec2 p, int id = -1) {
    Down(p, id);
    Up(p, id);
    Frame();
  }
  // Press at `from`, move in `steps` frames to `to`, release there.
  void Drag(engine::Vec2 from, engine::Vec2 to, int steps = 4, int id = -1) {
    Down(from, id);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), id);
      Frame();
    }
    Up(to, id);
    Frame();
  }
};

}  // namespace uitest
