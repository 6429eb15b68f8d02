#pragma once
// Typed remote calls: the one way game code asks the networking service to run a handler on a
// networked view. The handler is passed as a bound method (&ScoreBoard::RpcUpdateScore, registered
// with ARENA_REGISTER_RPC) and its declared name is what the receivers dispatch on; the parameters
// follow in the handler's order, 0 to 10 of them, each kept in its own kind.
//
//   AllRPC(view, &GameNetworkManager::RpcKillNotify, killer, victim, weaponId);
//
// AllRPC runs it on every member, the sender included; OthersRPC on every member but the sender;
// MasterRPC on the current master client (possibly the sender); TargetRPC on exactly one member. No
// call is kept for members who join later. A missing view or handler is logged and nothing is sent;
// outside a room nothing is sent either (there is nobody to hear it).
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/network/NetworkService.h"
#include "engine/network/RpcRegistry.h"
#include "game/data/CharacterStats.h"

// CharacterStats travels as a remote-call parameter (custom type code 0, RegisterCharacterStatsType).
template <>
inline constexpr uint8_t engine::NETWORK_CUSTOM_USES<game::CharacterStats> = engine::NETWORK_IN_CALLS;

namespace game {

namespace detail {

template <typename C, typename... P, typename... A>
void SendRpc(engine::NetworkView* view, void (C::*handler)(P...), engine::RpcTarget target, int32_t actor,
             A&&... params) {
  static_assert((engine::TRAVELS_IN_CALLS<P> && ...),
                "a handler parameter is of a kind the game does not send");
  static_assert(sizeof...(P) <= engine::MAX_RPC_PARAMETERS, "remote calls take at most 10 parameters");
  if (!view) {
    engine::Log::Error("[NetworkViewExt] remote call without a networked view");
    return;
  }
  if (!handler) {
    engine::Log::Error("[NetworkViewExt] remote call on view {} without a handler", view->ViewId());
    return;
  }
  engine::NetworkService& net = engine::NetworkService::Get(view->world());
  if (!net.InRoom()) {
    // Out of any room (the frames between leaving one and the menu loading) there is nobody to tell:
    // expected, not a fault.
    const engine::RpcHandler* entry = engine::RpcRegistry::FindMethod(handler);
    engine::Log::Debug("[NetworkViewExt] {} on view {} goes nowhere: not in a room",
                       entry ? entry->name() : std::string("a remote call"), view->ViewId());
    return;
  }
  net.SendRpc(*view, handler, target, actor, std::forward<A>(params)...);
}

}  // namespace detail

template <typename C, typename... P, typename... A>
void AllRPC(engine::NetworkView* view, void (C::*handler)(P...), A&&... params) {
  detail::SendRpc(view, handler, engine::RpcTarget::All, 0, std::forward<A>(params)...);
}

template <typename C, typename... P, typename... A>
void OthersRPC(engine::NetworkView* view, void (C::*handler)(P...), A&&... params) {
  detail::SendRpc(view, handler, engine::RpcTarget::Others, 0, std::forward<A>(params)...);
}

template <typename C, typename... P, typename... A>
void MasterRPC(engine::NetworkView* view, void (C::*handler)(P...), A&&... params) {
  detail::SendRpc(view, handler, engine::RpcTarget::MasterClient, 0, std::forward<A>(params)...);
}

template <typename C, typename... P, typename... A>
void TargetRPC(engine::NetworkView* view, void (C::*handler)(P...), const engine::NetworkPlayer& target,
               A&&... params) {
  detail::SendRpc(view, handler, engine::RpcTarget::Player, target.actorNumber, std::forward<A>(params)...);
}

// Lets CharacterStats travel as custom type code 0 in its 55-byte form; the same on every client.
bool RegisterCharacterStatsType(engine::NetworkService& service);

}  // namespace game
