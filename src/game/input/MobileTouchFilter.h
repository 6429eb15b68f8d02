#pragma once
// Which fingers a swipe or pinch area may take: those whose position hits exactly one interface
// element, that element being the area itself, and that hold no stick (JoystickTouches). A finger that
// starts on a stick and slides over the area, or one that lies over the area and a button at once, is
// left alone. Areas poll the touch list themselves every frame, on a touch device; elsewhere, and on
// a touch build played with a mouse while no finger is down, they follow the mouse instead.
#include <vector>

#include "engine/input/Touch.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

class MobileTouchFilter {
 public:
  // Fills `accepted` (cleared first) with this frame's touches the area may take.
  static void AcceptTouches(engine::World& world, const engine::GameObject& area,
                            std::vector<engine::Touch>& accepted);
  // Whether the touch path runs this frame (a touch device with a finger down).
  static bool UseTouchPath(engine::World& world);
  // Whether the topmost element under the mouse is the area, and the mouse button `button` (0 left,
  // 1 right) is not holding a stick.
  static bool MouseOver(engine::World& world, const engine::GameObject& area, int button);
  // Every element under a screen point, topmost first. A hit test walks the whole interface, so the
  // answers are kept for the rest of the frame and shared by every area that asks.
  static const std::vector<engine::RaycastResult>& HitsAt(engine::World& world, engine::Vec2 screen);
};

}  // namespace game
