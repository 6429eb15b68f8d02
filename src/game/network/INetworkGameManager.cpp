/*
 * Looks up the World's SimpleNetworkManager and casts it to INetworkGameManager, giving null when
 * it does not implement that interface.
 */
#include "game/network/INetworkGameManager.h"

#include "engine/core/World.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

INetworkGameManager* FindNetworkGameManager(engine::World& world) {
  return dynamic_cast<INetworkGameManager*>(world.Instance<SimpleNetworkManager>());
}

}  // namespace game
