#pragma once
// The network service's own client, for the engine's tests and for tools that drive the room service
// directly. Game code never uses it: it speaks to rooms through NetworkService alone.
#include "engine/network/NetworkService.h"
#include "roomnet/client/Client.h"

namespace engine {

roomnet::Client& ServiceClient(NetworkService& service);

}  // namespace engine
