/*
 * Spreads a ranking list over a fixed set of row entries and repeats the local player's row in a
 * separate one. UpdateRankings walks the list once, with the index choosing the entry and its own
 * counter giving the rank, and then blanks the entries beyond the end of the list.
 */
#include "game/ui/UINetworkGameScores.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/ui/UINetworkGameScoreEntry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UINetworkGameScores);

void UINetworkGameScores::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, userRankings);
  ARENA_FIELD(v, localRanking);
}

void UINetworkGameScores::UpdateRankings(const std::vector<NetworkGameScore>& rankings) {
  const int32_t localViewId = BaseNetworkGameCharacter::LocalViewId();
  int rank = 0;
  for (size_t i = 0; i < rankings.size(); ++i) {
    const NetworkGameScore& row = rankings[i];
    if (row.viewId <= 0) {
      // A row that names nobody would otherwise leave the previous table's line standing.
      if (i < userRankings.size())
        if (UINetworkGameScoreEntry* entry = userRankings[i].Get()) entry->Clear();
      continue;
    }
    // Rank and index part ways after a skipped row: view ids 7, 0, 9 put rank 1 in entry 0, clear
    // entry 1 and put rank 2 in entry 2.
    ++rank;
    if (i < userRankings.size())
      if (UINetworkGameScoreEntry* entry = userRankings[i].Get()) entry->SetData(rank, row);
    // Kept apart from the bounds test above, so a local player placed below the last entry still
    // gets a line here.
    if (row.viewId == localViewId)
      if (UINetworkGameScoreEntry* entry = localRanking.Get()) entry->SetData(rank, row);
  }
  for (size_t i = rankings.size(); i < userRankings.size(); ++i)
    if (UINetworkGameScoreEntry* entry = userRankings[i].Get()) entry->Clear();
}

}  // namespace game
