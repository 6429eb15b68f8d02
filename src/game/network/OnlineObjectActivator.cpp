/*
 * Reads the service's offline mode each frame and gives two lists of objects opposite active
 * states.
 */
#include "game/network/OnlineObjectActivator.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkService.h"

namespace game {

void OnlineObjectActivator::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, onlineObjects);
  ARENA_FIELD(v, offlineObjects);
}

void OnlineObjectActivator::Update() {
  const bool offline = engine::NetworkService::Get(world()).OfflineMode();
  for (auto& ref : onlineObjects) {
    // SetActive is called only on a difference, so a settled scene causes no calls, while an
    // object switched elsewhere is put back at the next update. Empty references are skipped.
    if (ref && ref->activeSelf() == offline) ref->SetActive(!offline);
  }
  for (auto& ref : offlineObjects) {
    if (ref && ref->activeSelf() != offline) ref->SetActive(offline);
  }
}

ARENA_REGISTER_COMPONENT(OnlineObjectActivator);

}  // namespace game
