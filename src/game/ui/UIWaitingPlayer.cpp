/*
 * Fills one member row from the player data that the waiting room hands over. The room screen
 * calls SetData when it creates a row and again when that member's properties change.
 */
#include "game/ui/UIWaitingPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkService.h"
#include "engine/ui/Text.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UITextFormat.h"
#include "game/ui/UIWaitingRoom.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIWaitingPlayer);

void UIWaitingPlayer::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textPlayerName);
  ARENA_FIELD(v, textPlayerState);
  ARENA_FIELD(v, playerStateReady);
  ARENA_FIELD(v, playerStateNotReady);
  ARENA_FIELD(v, hostObjects);
  ARENA_FIELD(v, owningObjects);
}

void UIWaitingPlayer::SetData(const UIWaitingRoom& room, const engine::NetworkPlayer& player) {
  // Kept as a copy, so Player() answers with the data last shown.
  player_ = player;
  uitext::SetPlain(textPlayerName.Get(), player.nickname);
  const uint8_t state =
      engine::TableGet(player.properties, SimpleNetworkManager::CUSTOM_PLAYER_STATE).AsByte();
  // A value that is neither state leaves the label as it was.
  if (state == static_cast<uint8_t>(PlayerState::NotReady))
    uitext::Set(textPlayerState.Get(), playerStateNotReady);
  else if (state == static_cast<uint8_t>(PlayerState::Ready))
    uitext::Set(textPlayerState.Get(), playerStateReady);
  // Relies on the room having read its host key before the row is filled; PlayerKey also covers a
  // member without a user id.
  const bool host = UIWaitingRoom::PlayerKey(player) == room.HostPlayerID();
  for (auto& o : hostObjects)
    if (o) o->SetActive(host);
  const engine::NetworkPlayer* local = engine::NetworkService::Get(world()).LocalPlayer();
  const bool own = player.isLocal || (local && local->actorNumber == player.actorNumber);
  for (auto& o : owningObjects)
    if (o) o->SetActive(own);
}

}  // namespace game
