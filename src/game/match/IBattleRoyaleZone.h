#pragma once
// What the battle-royale rule and the match screens ask of the match's zone controller: whether it is
// still in its first state, waiting for players before the drop, and (for the status panel and the
// minimap) where the zone stands now. The controller implements this; the rule and the screens find it
// among the current scene's components.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace game {

// The phases of a battle royale, in the order they follow each other (one byte on the wire).
enum class BRState : uint8_t {
  WaitingForPlayers = 0,
  WaitingForFirstCircle = 1,
  ShrinkDelaying = 2,
  Shrinking = 3,
  LastCircle = 4,
};

// The zone as every member sees it (the published values and the smooth local countdown).
struct BRZoneStatus {
  BRState currentState = BRState::WaitingForPlayers;
  float currentCountdown = 0;  // the smooth local countdown of the phase, seconds
  float currentDuration = 0;   // the full length of the phase, seconds
  int32_t countAliveCharacters = 0;
  int32_t countAllCharacters = 0;
  engine::Vec3 currentCenterPosition{0, 0, 0};
  float currentRadius = 0;
  engine::Vec3 nextCenterPosition{0, 0, 0};
  float nextRadius = 0;
  bool spawnerInsideSpawnableArea = false;  // the drop aircraft may be left now
};

class IBattleRoyaleZone {
 public:
  virtual ~IBattleRoyaleZone() = default;
  virtual bool IsWaitingForPlayers() const = 0;
  // The zone now; a controller that publishes no zone answers its phase alone.
  virtual BRZoneStatus ZoneStatus() const {
    BRZoneStatus status;
    status.currentState = IsWaitingForPlayers() ? BRState::WaitingForPlayers : BRState::WaitingForFirstCircle;
    return status;
  }

  // The zone controller of `world`'s scene, or nullptr. What was found is kept in `cache`, so the
  // search over every component of the scene (which the rule and the screens would otherwise make each
  // frame) runs again only once the controller is gone.
  static IBattleRoyaleZone* Find(engine::World& world, engine::Ref<engine::Component>& cache) {
    if (engine::Component* kept = cache.Get(); kept && !kept->gameObject().destroying())
      if (auto* zone = dynamic_cast<IBattleRoyaleZone*>(kept)) return zone;
    IBattleRoyaleZone* zone = world.FindObjectOfType<IBattleRoyaleZone>(true);
    cache = dynamic_cast<engine::Component*>(zone);
    return zone;
  }
};

}  // namespace game
