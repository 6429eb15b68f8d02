/*
 * Registers a view with the world's NetworkService from Awake until OnDestroy, and works out which
 * actor controls it. IsMine compares that actor with the local one, so both follow the service's
 * room state at the moment of the call.
 */
#include "engine/network/NetworkView.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkService.h"

namespace engine {

void NetworkView::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, viewId);
}

void NetworkView::Awake() {
  Register();
}

void NetworkView::OnDestroy() {
  Unregister();
}

void NetworkView::Register() {
  if (viewId != 0) NetworkService::Get(world()).RegisterView(*this);
}

void NetworkView::Unregister() {
  if (auto* service = world().FindService<NetworkService>()) service->UnregisterView(*this);
}

void NetworkView::SetViewId(int32_t id) {
  // The view leaves the service before its id changes and re-enters under the new one; id 0 leaves
  // it unregistered.
  Unregister();
  viewId = id;
  Register();
}

int32_t NetworkView::ControllerActor() const {
  const auto* service = world().FindService<NetworkService>();
  if (!service || (!service->InRoom() && !service->IsReconnecting())) return 0;
  // A room object has owner 0, so it falls through to the master client like a scene view.
  if (instantiated_ && ownerActor_ != 0) return ownerActor_;
  // Away from the room, this client cannot tell who leads it now.
  if (service->IsReconnecting()) return 0;
  const NetworkRoom* room = service->CurrentRoom();
  return room ? room->masterClientActor : 0;
}

bool NetworkView::IsMine() const {
  const auto* service = world().FindService<NetworkService>();
  if (!service || (!service->InRoom() && !service->IsReconnecting())) return true;
  return ControllerActor() == service->LocalActorNumber();
}

ARENA_REGISTER_COMPONENT(NetworkView);

}  // namespace engine
