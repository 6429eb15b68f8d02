#include "game/input/MobileTouchFilter.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"
#include "game/input/MobileMovementJoystick.h"

namespace game {

void MobileTouchFilter::AcceptTouches(engine::World& world, const engine::GameObject& area,
                                      std::vector<engine::Touch>& accepted,
                                      std::vector<engine::RaycastResult>& hits) {
  accepted.clear();
  auto& events = world.Service<engine::EventSystem>();
  const std::set<int>& sticks = MobileMovementJoystick::JoystickTouches(world);
  for (const engine::Touch& touch : world.Service<engine::Input>().touches()) {
    hits = events.RaycastAll(touch.position);
    if (hits.size() != 1 || hits.front().gameObject != &area) continue;
    if (sticks.count(touch.fingerId)) continue;
    accepted.push_back(touch);
  }
}

bool MobileTouchFilter::UseTouchPath(engine::World& world) {
  return world.Service<engine::Platform>().mobile && world.Service<engine::Input>().touchCount() > 0;
}

bool MobileTouchFilter::MouseOver(engine::World& world, const engine::GameObject& area, int button,
                                  std::vector<engine::RaycastResult>& hits) {
  // The mouse's pointer ids: -1 for the left button, -2 for the right.
  if (MobileMovementJoystick::JoystickTouches(world).count(-1 - button)) return false;
  const engine::Vec3 mouse = world.Service<engine::Input>().mousePosition();
  hits = world.Service<engine::EventSystem>().RaycastAll({mouse.x, mouse.y});
  return !hits.empty() && hits.front().gameObject == &area;
}

}  // namespace game
