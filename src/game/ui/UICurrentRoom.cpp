/*
 * Copies the current room's name and player count from the network service into two texts, the
 * count in the form "3/8".
 */
#include "game/ui/UICurrentRoom.h"

#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkService.h"
#include "engine/ui/Text.h"
#include "game/ui/UITextFormat.h"

namespace game {

ARENA_REGISTER_COMPONENT(UICurrentRoom);

void UICurrentRoom::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textName);
  ARENA_FIELD(v, textPlayerCount);
}

void UICurrentRoom::Update() {
  const engine::NetworkRoom* room = engine::NetworkService::Get(world()).CurrentRoom();
  // Outside a room the texts are left alone, so they keep their last values until there is a room
  // again.
  if (!room) return;
  uitext::SetPlain(textName.Get(), room->name);
  uitext::Set(textPlayerCount.Get(),
              std::to_string(room->PlayerCount()) + "/" + std::to_string(room->maxPlayers));
}

}  // namespace game
