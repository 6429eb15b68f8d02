/*
 * Lays out the minimap by projecting world positions through the overhead camera. Awake settles
 * the frame's size and supplies ring pictures; Update then refits the size, computes the lock
 * offset, and places the marker, the map picture and the two circles. The order matters, because
 * MapPoint reads uiMapSize and lockOffset_, which must be current before any element is placed.
 * The map and marker work without a zone controller; only the circles need one.
 */
#include "game/ui/UIBRMinimap.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/match/IBattleRoyaleZone.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/ui/BRMiniMapCamera.h"
#include "game/ui/UIBRGameplay.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIBRMinimap);

namespace {

constexpr int RING_SIZE = 128;

// A white ring with a faint disc inside; the image's colour tints it.
std::shared_ptr<engine::Texture> MakeRing() {
  auto ring = std::make_shared<engine::Texture>(RING_SIZE, RING_SIZE);
  const float half = RING_SIZE * 0.5f;
  for (int y = 0; y < RING_SIZE; ++y)
    for (int x = 0; x < RING_SIZE; ++x) {
      // Distance is measured from the pixel's centre and scaled so that 1 is the edge of the
      // texture. The solid band from 0.93 to 1 is thus about 4.5 of the 64 pixels of radius.
      const float d = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;
      const float alpha = d > 1 ? 0.f : d > 0.93f ? 1.f : 0.12f;
      ring->SetPixel(x, y, {1, 1, 1, alpha});
    }
  return ring;
}

engine::RectTransform* ParentRect(engine::RectTransform& rt) {
  engine::Transform* parent = rt.gameObject().transform().parent();
  return parent ? parent->gameObject().GetComponent<engine::RectTransform>() : nullptr;
}

void Centre(engine::RectTransform& rt) {
  // With both anchors on one point, sizeDelta is the full size and anchoredPosition the offset
  // from the parent's centre, which the placement code relies on.
  rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
  rt.pivot = {0.5f, 0.5f};
}

}  // namespace

void UIBRMinimap::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, container);
  ARENA_FIELD(v, uiMap);
  ARENA_FIELD(v, uiPlayer);
  ARENA_FIELD(v, uiCurrentCircle);
  ARENA_FIELD(v, uiNextCircle);
  ARENA_FIELD(v, lockCenterAtPlayer);
  ARENA_FIELD(v, uiMapSize);
}

void UIBRMinimap::Awake() {
  engine::RectTransform* frame = container.Get();
  if (frame) {
    // A size set in the scene data is kept as it is; only a size taken from the frame follows the
    // parent later.
    if (uiMapSize.x == 0 && uiMapSize.y == 0) {
      uiMapSize = frame->size();
      if (auto* parent = ParentRect(*frame)) {
        fitsParent_ = true;
        // For example, a 380-wide frame in a 400-wide parent has a margin of 20; if the parent
        // becomes 300 wide, FitToParent makes the frame 280. This must be read before the frame is
        // re-anchored below.
        parentMargin_ = parent->size() - uiMapSize;
      }
    }
    Centre(*frame);
    frame->sizeDelta = uiMapSize;
    frame->anchoredPosition = {0, 0};
  }
  for (auto* ref : {&uiCurrentCircle, &uiNextCircle}) {
    engine::RectTransform* circle = ref->Get();
    engine::Image* image = circle ? circle->GetComponent<engine::Image>() : nullptr;
    // A texture with a name counts as a picture of the circle's own and is kept.
    if (!image || !image->texture.name().empty()) continue;
    // Built at most once and shared by both circles.
    if (!ring_) ring_ = MakeRing();
    image->SetTexture(ring_);
  }
}

// On a map 200 wide with no lock offset, u = 0.75 lands at (0.75 - 0.5) * 200 = 50 right of the
// centre.
engine::Vec2 UIBRMinimap::MapPoint(engine::Vec2 viewport) const {
  return {(viewport.x - 0.5f) * uiMapSize.x + lockOffset_.x,
          (viewport.y - 0.5f) * uiMapSize.y + lockOffset_.y};
}

void UIBRMinimap::FitToParent() {
  engine::RectTransform* frame = container.Get();
  engine::RectTransform* parent = frame ? ParentRect(*frame) : nullptr;
  if (!fitsParent_ || !parent) return;
  const engine::Vec2 size = parent->size() - parentMargin_;
  // A parent smaller than the margin, such as one not laid out yet, would give a zero or negative
  // size; the last usable size stays.
  if (size.x <= 0 || size.y <= 0) return;
  uiMapSize = size;
  frame->sizeDelta = size;
}

void UIBRMinimap::Update() {
  FitToParent();
  BRMiniMapCamera* overhead = BRMiniMapCamera::Singleton();
  engine::Camera* cam = overhead ? overhead->camera() : nullptr;
  if (!cam) return;
  const float w = uiMapSize.x, h = uiMapSize.y;

  // Cleared each frame, so the map returns to the centre when there is no local character or the
  // lock is off.
  lockOffset_ = {0, 0};
  if (BaseNetworkGameCharacter* character = BaseNetworkGameCharacter::Local()) {
    const engine::Transform& t = character->gameObject().transform();
    const engine::Vec3 p = cam->WorldToViewportPoint(t.position());
    // The exact opposite of the player's unlocked position: at u = 0.75 on a map 200 wide the
    // offset is -50, and MapPoint then gives 50 - 50 = 0.
    if (lockCenterAtPlayer) lockOffset_ = {(0.5f - p.x) * w, (0.5f - p.y) * h};
    if (engine::RectTransform* marker = uiPlayer.Get()) {
      marker->anchorMin = marker->anchorMax = {0.5f, 0.5f};
      marker->anchoredPosition = MapPoint({p.x, p.y});
      const engine::Vec3 f = t.forward();
      // Measured from the +z axis towards +x: facing +z gives 0, facing +x gives 90. The marker is
      // turned by the negative of it about z.
      const float heading = std::atan2(f.x, f.z) * 180.f / 3.14159265f;
      marker->gameObject().transform().SetLocalRotation(engine::Euler(0, 0, -heading));
    }
  }

  if (engine::Image* map = uiMap.Get()) {
    // Until the capture has run there is no picture, and the image keeps the one it has.
    if (overhead->mapTexture()) map->SetTexture(overhead->mapTexture());
    engine::RectTransform& rt = map->rectTransform();
    Centre(rt);
    rt.sizeDelta = {w, h};
    // The picture shifts by the same offset MapPoint adds, so markers stay on their spots of the
    // map.
    rt.anchoredPosition = lockOffset_;
  }

  const IBattleRoyaleZone* zone = IBattleRoyaleZone::Find(world(), zone_);
  if (!zone) return;
  const BRZoneStatus status = zone->ZoneStatus();
  const bool shown = status.currentState == BRState::ShrinkDelaying ||
                     status.currentState == BRState::Shrinking || status.currentState == BRState::LastCircle;
  // Wider than shown: during the wait for the first circle the circles are hidden but already
  // placed.
  const bool placed = status.currentState != BRState::WaitingForPlayers;
  PlaceCircle(uiCurrentCircle.Get(), status.currentCenterPosition, status.currentRadius, shown, placed);
  PlaceCircle(uiNextCircle.Get(), status.nextCenterPosition, status.nextRadius, shown, placed);
}

void UIBRMinimap::PlaceCircle(engine::RectTransform* circle, engine::Vec3 center, float radius, bool shown,
                              bool placed) {
  if (!circle) return;
  circle->gameObject().SetActive(shown);
  if (!placed) return;
  // Callable only after Update has found the overhead camera, since the singleton is dereferenced
  // directly.
  engine::Camera* cam = BRMiniMapCamera::Singleton()->camera();
  const engine::Vec3 c = cam->WorldToViewportPoint(center);
  const engine::Vec3 edge = cam->WorldToViewportPoint(center + engine::Vec3(radius, radius, radius));
  // The radius as a fraction of the picture's width: a centre at 0.5 and an edge at 0.6 give 0.1,
  // so a map 200 wide draws a circle 40 across.
  const float r = std::fabs(edge.x - c.x);
  Centre(*circle);
  circle->sizeDelta = {uiMapSize.x * 2 * r, uiMapSize.y * 2 * r};
  circle->anchoredPosition = MapPoint({c.x, c.y});
}

}  // namespace game
