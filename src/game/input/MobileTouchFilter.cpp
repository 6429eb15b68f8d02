/*
 * Decides which touches, or whether the mouse, may drive a touch area. Both checks combine the
 * interface's hit test with the ids held by sticks. Hit tests go through HitsAt, which keeps its
 * answers in a service of the world until the frame number changes.
 */
#include "game/input/MobileTouchFilter.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"
#include "game/input/MobileMovementJoystick.h"

namespace game {

namespace {

// The frame's hit tests by screen point.
struct FrameHits {
  // Starts below any frame number, so the first request clears and stamps the cache.
  int64_t frame = -1;
  std::vector<std::pair<engine::Vec2, std::vector<engine::RaycastResult>>> points;
};

}  // namespace

// The returned reference points into the cache and may dangle once a later call adds a point or
// starts a new frame. The callers here finish with it before they ask again.
const std::vector<engine::RaycastResult>& MobileTouchFilter::HitsAt(engine::World& world,
                                                                    engine::Vec2 screen) {
  auto& cache = world.Service<FrameHits>();
  const int64_t frame = world.time().frameCount();
  if (cache.frame != frame) {
    cache.frame = frame;
    cache.points.clear();
  }
  // Exact comparison is enough, because areas asking about the same finger pass the same position.
  for (const auto& [point, hits] : cache.points)
    if (point == screen) return hits;
  cache.points.emplace_back(screen, world.Service<engine::EventSystem>().RaycastAll(screen));
  return cache.points.back().second;
}

void MobileTouchFilter::AcceptTouches(engine::World& world, const engine::GameObject& area,
                                      std::vector<engine::Touch>& accepted) {
  accepted.clear();
  const std::set<int>& sticks = MobileMovementJoystick::JoystickTouches(world);
  for (const engine::Touch& touch : world.Service<engine::Input>().touches()) {
    const std::vector<engine::RaycastResult>& hits = HitsAt(world, touch.position);
    // Exactly one hit is required, so a finger over the area and another element is refused
    // whichever lies on top.
    if (hits.size() != 1 || hits.front().gameObject != &area) continue;
    if (sticks.count(touch.fingerId)) continue;
    accepted.push_back(touch);
  }
}

bool MobileTouchFilter::UseTouchPath(engine::World& world) {
  return world.Service<engine::Platform>().mobile && world.Service<engine::Input>().touchCount() > 0;
}

bool MobileTouchFilter::MouseOver(engine::World& world, const engine::GameObject& area, int button) {
  // The mouse's pointer ids: -1 for the left button, -2 for the right.
  if (MobileMovementJoystick::JoystickTouches(world).count(-1 - button)) return false;
  const engine::Vec3 mouse = world.Service<engine::Input>().mousePosition();
  const std::vector<engine::RaycastResult>& hits = HitsAt(world, {mouse.x, mouse.y});
  // Looser than the rule for touches: only the topmost hit has to be the area, and elements
  // beneath it do not matter.
  return !hits.empty() && hits.front().gameObject == &area;
}

}  // namespace game
