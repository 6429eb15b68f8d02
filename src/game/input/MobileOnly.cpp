/*
 * Switches its own object off in Awake when the platform is not mobile and desktopToo is unset;
 * nothing here switches it on again.
 */
#include "game/input/MobileOnly.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileOnly);

void MobileOnly::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, desktopToo);
}

void MobileOnly::Awake() {
  if (!desktopToo && !world().Service<engine::Platform>().mobile) gameObject().SetActive(false);
}

}  // namespace game
