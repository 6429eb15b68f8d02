#pragma once
// UIGameplay: the in-match screen. Every frame it re-reads the local player's character: level,
// experience and its gauge, stat points, maximum hit points and armour, the respawn panel with its
// countdown and ad respawn, the attribute offers, the weapon bar, the weapons lying at the player's
// feet, the reload gauge, the match clock and the match-end panel. It keeps only three flags of its
// own (respawn panel opened for this death, offers on screen, offer cooldown passed) and changes no
// match state itself: the player's choices go to the master client as the character's requests.
//
// Every authored reference may be empty; an empty one is skipped. Without a local character nothing
// changes that frame. The match finds this screen as its IGameplayScreen: Show when the rule starts,
// and the score tables and kill notices the network game manager receives.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/match/IGameplayScreen.h"
#include "game/ui/UIBase.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class CharacterEntity;
class UIBlackFade;
class UIEquippedWeapon;
class UIKillNotifies;
class UINetworkGameScores;
class UIPickupWeapon;
class UIRandomAttributes;

class UIGameplay : public UIBase, public IGameplayScreen {
 public:
  // How long the offers stay away after the screen opens or an offer is taken, seconds.
  static constexpr double RANDOM_ATTRIBUTES_COOLDOWN = 1.0;

  engine::Ref<engine::Text> textLevel;
  engine::Ref<engine::Text> textExp;
  engine::Ref<engine::Image> fillExp;
  engine::Ref<engine::Text> textStatPoint;
  engine::Ref<engine::Text> textHp;
  engine::Ref<engine::Text> textArmor;
  engine::Ref<engine::Text> textRespawnCountDown;
  engine::Ref<engine::Text> textWatchedAdsCount;
  // On the respawn panel: who took the local player down ("by NAME"), from the kill notice naming it.
  engine::Ref<engine::Text> textKilledBy;
  engine::Ref<engine::Text> textMatchCountDown;
  engine::Ref<UIBlackFade> blackFade;
  engine::Ref<engine::GameObject> respawnUiContainer;
  engine::Ref<engine::GameObject> respawnButtonContainer;
  engine::Ref<engine::GameObject> reloadTimeContainer;
  engine::Ref<engine::Image> fillReloadTime;
  engine::Ref<engine::Text> textReloadTimePercent;
  std::vector<engine::Ref<UINetworkGameScores>> uiGameScores;
  engine::Ref<UIKillNotifies> uiKillNotifies;
  engine::Ref<UIRandomAttributes> randomAttributes;
  std::vector<engine::Ref<UIEquippedWeapon>> equippedWeapons;
  std::vector<engine::Ref<UIPickupWeapon>> pickupWeapons;
  engine::Ref<engine::GameObject> pickupWeaponContainer;
  engine::Ref<engine::GameObject> matchEndUi;
  // On the match-end panel: who won, from the final score table (a team's totals in a team rule), or
  // that nobody did when the best result is shared; empty in a battle royale, whose rank result says it.
  engine::Ref<engine::Text> textMatchResult;
  std::string matchDrawText = "DRAW";
  std::string matchWinnerFormat = "WINNER: {0}";  // {0}: the winner's name, or teamA / teamB
  std::string matchLocalWinnerText = "YOU WIN";
  std::string teamA = "TEAM A";
  std::string teamB = "TEAM B";
  std::vector<engine::Ref<engine::GameObject>> mobileOnlyUis;

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void Update() override;

  // IGameplayScreen.
  void Show() override;
  void UpdateRankings(const std::vector<NetworkGameScore>& scores) override;
  void KillNotify(const std::string& killerName, const std::string& victimName,
                  const std::string& weaponId) override;

  // Takes the offer of that data-asset name when the local character has stat points.
  void AddAttribute(const std::string& name);
  void Respawn();
  // A respawn at once for a watched ad, while the match allows more; a plain respawn request after that.
  void WatchAdsRespawn();
  // Leaves the match for the menu (offline and online alike), after the screen fade when there is one.
  void ExitGame();
  void FadeIn();
  void FadeOut();

  bool isRespawnShown() const { return isRespawnShown_; }
  bool isRandomedAttributesShown() const { return isRandomedAttributesShown_; }
  bool canRandomAttributes() const { return canRandomAttributes_; }
  // The local player's match character, or nullptr.
  static CharacterEntity* LocalCharacter();

 private:
  void StartRandomAttributesCooldown();
  engine::Routine RandomAttributesCooldown();
  void UpdateRespawn(CharacterEntity& character);
  void UpdateRandomAttributes(CharacterEntity& character);
  void UpdateWeapons(CharacterEntity& character);
  void UpdateReload(CharacterEntity& character);
  // The match-end panel's line for the last score table (empty while the match runs).
  std::string MatchResultText(const CharacterEntity& character) const;
  void LeaveRoom();

  std::vector<NetworkGameScore> lastScores_;  // the last score table the match passed on

  bool isRespawnShown_ = false;
  std::string lastKiller_;  // the killer of the local player's last death, until it respawns
  bool isRandomedAttributesShown_ = false;
  bool canRandomAttributes_ = false;
  engine::RoutineHandle cooldown_;
  engine::Subscription exitOnFadeIn_;
};

}  // namespace game
