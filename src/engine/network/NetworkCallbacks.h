#pragma once
// NetworkCallbacks: a component that hears the network service's events (the list is in
// NetworkEvents.h). It registers with its World's service when it becomes enabled on an active object
// and leaves when it is disabled or destroyed; the service delivers to registered callbacks only, in
// the order they registered, on the main thread at the start of a frame (BeginFrame, before the fixed
// steps), in the order the events happened. A callback disabled by an earlier handler of the same event
// does not hear it. While a level loads, room events wait until it has loaded; disconnects never wait.
// A handler may call any operation of the service.
//
// Subclasses that override OnEnable, OnDisable or OnDestroy call the base version too.
#include "engine/core/Component.h"
#include "engine/network/NetworkEvents.h"

namespace engine {

namespace detail {
template <typename... A>
void IgnoreNetworkArguments(const A&...) {}
}  // namespace detail

class NetworkCallbacks : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

#define ARENA_NETWORK_CALLBACK(handler, parameters, arguments) \
  virtual void handler parameters {                            \
    detail::IgnoreNetworkArguments arguments;                  \
  }
  ARENA_NETWORK_EVENTS(ARENA_NETWORK_CALLBACK)
#undef ARENA_NETWORK_CALLBACK

 private:
  bool registered_ = false;
};

}  // namespace engine
