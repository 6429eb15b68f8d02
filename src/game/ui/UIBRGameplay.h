#pragma once
// UIBRGameplay: the battle-royale status of the match screen (the World's single instance). Every
// frame, while the scene has a zone controller: the phase's countdown as text and gauge, the living and
// all characters, a line about the zone for the phase (the warnings only in the first seconds of a
// phase), and the drop control while the local player still rides the aircraft. It also shows the
// local player's final rank.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/match/IBattleRoyaleScreen.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class IBattleRoyaleCharacter;
class IBattleRoyaleZone;

class UIBRGameplay : public engine::Component, public IBattleRoyaleScreen {
 public:
  engine::Ref<engine::GameObject> uiSpawn;
  engine::Ref<engine::GameObject> uiCanSpawn;
  engine::Ref<engine::GameObject> uiRankResult;
  engine::Ref<engine::Text> textRank;
  engine::Ref<engine::Text> textGameState;
  // Shown and hidden with the zone line, e.g. the backing that keeps it readable over bright ground;
  // when empty, the line's own object is.
  engine::Ref<engine::GameObject> uiGameState;
  engine::Ref<engine::Text> textAlivePlayers;
  engine::Ref<engine::Text> textCurrentTimeCount;
  engine::Ref<engine::Image> currentTimeCountGage;
  float gameStateWarnVisibleDuration = 3;

  static UIBRGameplay* Singleton();

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // The drop control: the local character's extension asks to leave the aircraft.
  void OnClickSpawn();
  // IBattleRoyaleScreen: "rank/all" and the rank panel; nothing without a zone controller.
  void ShowRankResult(int32_t rank) override;

  // The zone controller of the current scene, or nullptr (kept once found, looked for again once gone).
  IBattleRoyaleZone* Zone();
  // The battle-royale extension of the local player's character, or nullptr.
  static IBattleRoyaleCharacter* LocalExtension();

 private:
  bool claimed_ = false;
  engine::Ref<engine::Component> zone_;
};

}  // namespace game
