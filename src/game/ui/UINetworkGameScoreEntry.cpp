/*
 * Fills one row of a score table from a NetworkGameScore. SetData starts from Clear, so a row that
 * names nobody ends up blank, and then writes each text and its colour through one local helper. A
 * reference that resolves to no text is skipped, so a layout can leave columns out.
 */
#include "game/ui/UINetworkGameScoreEntry.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/ui/HudText.h"

namespace game {

ARENA_REGISTER_COMPONENT(UINetworkGameScoreEntry);

void UINetworkGameScoreEntry::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, textRank);
  ARENA_FIELD(v, textName);
  ARENA_FIELD(v, textScore);
  ARENA_FIELD(v, textKillCount);
  ARENA_FIELD(v, textAssistCount);
  ARENA_FIELD(v, textDieCount);
  ARENA_FIELD(v, textTeam);
  ARENA_FIELD(v, noTeam);
  ARENA_FIELD(v, teamA);
  ARENA_FIELD(v, teamB);
  ARENA_FIELD(v, normalTextColor);
  ARENA_FIELD(v, localTextColor);
}

void UINetworkGameScoreEntry::Clear() {
  for (auto* ref :
       {&textRank, &textName, &textScore, &textKillCount, &textAssistCount, &textDieCount, &textTeam})
    if (engine::Text* t = ref->Get()) t->text.clear();
}

void UINetworkGameScoreEntry::SetData(int rank, const NetworkGameScore& row) {
  Clear();
  if (row.viewId <= 0) return;
  // Chosen anew on each call, because the same entry can show the local player in one table and
  // somebody else in the next.
  const engine::Color colour =
      row.viewId == BaseNetworkGameCharacter::LocalViewId() ? localTextColor : normalTextColor;
  const auto put = [&](engine::Ref<engine::Text>& ref, const std::string& text) {
    if (engine::Text* t = ref.Get()) {
      t->text = text;
      t->color = colour;
    }
  };
  put(textRank, "#" + HudText::Plain(rank));
  put(textName, row.playerName);
  // A name is what its player typed: shown as written, never read as markup.
  if (engine::Text* t = textName.Get()) t->richText = false;
  put(textScore, HudText::Grouped(row.score));
  put(textKillCount, HudText::Grouped(row.killCount));
  put(textAssistCount, HudText::Grouped(row.assistCount));
  put(textDieCount, HudText::Grouped(row.dieCount));
  // Team 1 shows teamA, team 2 shows teamB, and any other number, 0 included, shows noTeam.
  put(textTeam, row.team == 1 ? teamA : row.team == 2 ? teamB : noTeam);
}

}  // namespace game
