/*
 * Enters and leaves the service's list of callbacks as the component is switched on and off,
 * leaving at most once per entry.
 */
#include "engine/network/NetworkCallbacks.h"

#include <utility>

#include "engine/network/NetworkService.h"

namespace engine {

void NetworkCallbacks::OnEnable() {
  NetworkService::Get(world()).AddCallbacks(*this);
  registered_ = true;
}

void NetworkCallbacks::OnDisable() {
  if (!std::exchange(registered_, false)) return;
  NetworkService::Get(world()).RemoveCallbacks(*this);
}

void NetworkCallbacks::OnDestroy() {
  OnDisable();
}

}  // namespace engine
