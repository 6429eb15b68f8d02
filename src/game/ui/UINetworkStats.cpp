/*
 * Refreshes the connection texts each frame from the world's NetworkService. Region and ping
 * depend on whether there is a connection, while the four counts are written from the statistics
 * in either case. Each value becomes a string first and is then placed in its authored format.
 */
#include "game/ui/UINetworkStats.h"

#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkService.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "game/ui/UITextFormat.h"

namespace game {

ARENA_REGISTER_COMPONENT(UINetworkStats);

void UINetworkStats::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textRegion);
  ARENA_FIELD(v, formatRegion);
  ARENA_FIELD(v, notConnected);
  ARENA_FIELD(v, textPing);
  ARENA_FIELD(v, formatPing);
  ARENA_FIELD(v, textCountOfPlayers);
  ARENA_FIELD(v, formatCountOfPlayers);
  ARENA_FIELD(v, textCountOfPlayersInRooms);
  ARENA_FIELD(v, formatCountOfPlayersInRooms);
  ARENA_FIELD(v, textCountOfPlayersOnMaster);
  ARENA_FIELD(v, formatCountOfPlayersOnMaster);
  ARENA_FIELD(v, textCountOfRooms);
  ARENA_FIELD(v, formatCountOfRooms);
}

void UINetworkStats::Update() {
  const engine::NetworkService& net = engine::NetworkService::Get(world());
  const engine::NetworkStatistics& stats = net.Statistics();
  if (!net.IsConnected()) {
    // This text is set as it stands, without Format, so a "{0}" has no role in it.
    uitext::Set(textRegion.Get(), notConnected);
    uitext::Set(textPing.Get(), "");
  } else {
    // The region code comes from the server: it goes into the format as plain text.
    uitext::Set(textRegion.Get(), uitext::Format(formatRegion, engine::EscapeRichText(net.CurrentRegion())));
    // A negative round trip is raised to 0 before it is formatted, so -1 shows as "0 ms" with the
    // default format.
    uitext::Set(textPing.Get(), uitext::Format(formatPing, uitext::Grouped(std::max(0, net.RoundTripMs()))));
  }
  // The counts stand outside the connection test: without a connection they show whatever the
  // statistics hold at that moment.
  uitext::Set(textCountOfPlayers.Get(),
              uitext::Format(formatCountOfPlayers, uitext::Grouped(stats.playersOnServer)));
  uitext::Set(textCountOfPlayersInRooms.Get(),
              uitext::Format(formatCountOfPlayersInRooms, uitext::Grouped(stats.playersInRooms)));
  uitext::Set(textCountOfPlayersOnMaster.Get(),
              uitext::Format(formatCountOfPlayersOnMaster, uitext::Grouped(stats.playersOnMaster)));
  uitext::Set(textCountOfRooms.Get(), uitext::Format(formatCountOfRooms, uitext::Grouped(stats.rooms)));
}

}  // namespace game
