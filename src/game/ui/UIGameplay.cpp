/*
 * Drives the in-match screen by polling: Update reads the local character and the match manager
 * and writes the texts, bars and panels. Scores and kill notices are pushed in through
 * UpdateRankings and KillNotify, which keep them for the match result and the respawn panel. The
 * player's choices go back as commands on the local character. A cooldown routine limits how often
 * the random attribute panel opens. Exiting goes through the black fade, when there is one, and
 * ends in LeaveRoom.
 */
#include "game/ui/UIGameplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/character/CharacterEntity.h"
#include "game/character/GameplaySettings.h"
#include "game/data/GameInstance.h"
#include "game/data/GameRuleData.h"
#include "game/economy/MonetizationManager.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/GameplayManager.h"
#include "game/match/MatchOutcome.h"
#include "game/network/RoomState.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/HudText.h"
#include "game/ui/UIBlackFade.h"
#include "game/ui/UIEquippedWeapon.h"
#include "game/ui/UIKillNotifies.h"
#include "game/ui/UINetworkGameScores.h"
#include "game/ui/UIPickupWeapon.h"
#include "game/ui/UIRandomAttribute.h"
#include "game/ui/UIRandomAttributes.h"
#include "game/ui/UITextFormat.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIGameplay);

namespace {

void SetText(engine::Ref<engine::Text>& ref, const std::string& text) {
  if (engine::Text* t = ref.Get()) t->text = text;
}
void SetActive(engine::Ref<engine::GameObject>& ref, bool active) {
  if (engine::GameObject* o = ref.Get()) o->SetActive(active);
}
// The manager is itself read as the settings; without one the defaults apply, so callers need no
// null test.
const GameplaySettings& Settings() {
  GameplayManager* manager = GameplayManager::Singleton();
  return manager ? static_cast<const GameplaySettings&>(*manager) : GameplaySettings::Defaults();
}

}  // namespace

void UIGameplay::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, textLevel);
  ARENA_FIELD(v, textExp);
  ARENA_FIELD(v, fillExp);
  ARENA_FIELD(v, textStatPoint);
  ARENA_FIELD(v, textHp);
  ARENA_FIELD(v, textArmor);
  ARENA_FIELD(v, textRespawnCountDown);
  ARENA_FIELD(v, textWatchedAdsCount);
  ARENA_FIELD(v, textMatchCountDown);
  ARENA_FIELD(v, blackFade);
  ARENA_FIELD(v, textKilledBy);
  ARENA_FIELD(v, respawnUiContainer);
  ARENA_FIELD(v, respawnButtonContainer);
  ARENA_FIELD(v, reloadTimeContainer);
  ARENA_FIELD(v, fillReloadTime);
  ARENA_FIELD(v, textReloadTimePercent);
  ARENA_FIELD(v, uiGameScores);
  ARENA_FIELD(v, uiKillNotifies);
  ARENA_FIELD(v, randomAttributes);
  ARENA_FIELD(v, equippedWeapons);
  ARENA_FIELD(v, pickupWeapons);
  ARENA_FIELD(v, pickupWeaponContainer);
  ARENA_FIELD(v, matchEndUi);
  ARENA_FIELD(v, textMatchResult);
  ARENA_FIELD(v, matchDrawText);
  ARENA_FIELD(v, matchWinnerFormat);
  ARENA_FIELD(v, matchLocalWinnerText);
  ARENA_FIELD(v, teamA);
  ARENA_FIELD(v, teamB);
  ARENA_FIELD(v, mobileOnlyUis);
}

// Gives null both when there is no local character and when it is not a CharacterEntity, so
// callers test the result each time.
CharacterEntity* UIGameplay::LocalCharacter() {
  return dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
}

// Each enabling starts a full cooldown, so the attribute panel does not open straight away.
void UIGameplay::OnEnable() {
  StartRandomAttributesCooldown();
}

void UIGameplay::Show() {
  UIBase::Show();
}

void UIGameplay::StartRandomAttributesCooldown() {
  // An older wait left running would end early: with one second to go, it would set
  // canRandomAttributes_ one second into the new cooldown.
  if (cooldown_) StopRoutine(cooldown_);
  canRandomAttributes_ = false;
  cooldown_ = StartRoutine(RandomAttributesCooldown());
}

engine::Routine UIGameplay::RandomAttributesCooldown() {
  co_await engine::Seconds(RANDOM_ATTRIBUTES_COOLDOWN);
  canRandomAttributes_ = true;
}

void UIGameplay::Update() {
  const bool mobile = world().Service<engine::Platform>().mobile;
  // Done before the character test, so these objects are right even while there is no local
  // character.
  for (auto& o : mobileOnlyUis) SetActive(o, mobile);

  CharacterEntity* character = LocalCharacter();
  // Without a character everything below keeps its last content, the match end panel included.
  if (!character) return;

  const int level = character->level();
  const int exp = character->exp();
  const int nextExp = Settings().GetExp(level);
  SetText(textLevel, "LV" + HudText::Grouped(level));
  SetText(textExp, HudText::Grouped(exp) + "/" + HudText::Grouped(nextExp));
  // 30 of 120 points fills a quarter of the bar. Where no next amount is given (0 or less) the bar
  // is full, which also avoids dividing by zero.
  if (engine::Image* fill = fillExp.Get())
    fill->fillAmount = nextExp > 0 ? static_cast<float>(exp) / static_cast<float>(nextExp) : 1.f;
  SetText(textStatPoint, HudText::Grouped(character->statPoint()));
  SetText(textHp, HudText::Grouped(character->TotalHp()));
  SetText(textArmor, HudText::Grouped(character->TotalArmor()));

  UpdateRespawn(*character);
  UpdateRandomAttributes(*character);
  UpdateWeapons(*character);
  UpdateReload(*character);

  BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
  // The clock is given 0 when there is no manager.
  SetText(textMatchCountDown, HudText::MatchClock(manager ? manager->RemainsMatchTime() : 0));
  const bool ended = manager && manager->IsMatchEnded();
  SetActive(matchEndUi, ended);
  SetText(textMatchResult, ended ? MatchResultText(*character) : std::string());
}

// Words the result for the local player. A battle royale rule gives an empty text here. A team
// match is decided from the rule's team kills and scores, any other from lastScores_, so it
// depends on the latest UpdateRankings call.
std::string UIGameplay::MatchResultText(const CharacterEntity& character) const {
  BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
  BaseNetworkGameRule* rule = manager ? manager->gameRule() : nullptr;
  if (!rule || dynamic_cast<BattleRoyaleNetworkGameRule*>(rule)) return {};
  const GameRuleData* data = manager->GetGameRule();
  const MatchOutcome outcome = data && data->IsTeamGameplay()
                                   ? MatchOutcome::FromTeams(rule->TeamKillA(), rule->TeamKillB(),
                                                             rule->TeamScoreA(), rule->TeamScoreB())
                                   : MatchOutcome::FromScores(lastScores_);
  switch (outcome.kind) {
    case MatchOutcome::Kind::Draw:
      return matchDrawText;
    case MatchOutcome::Kind::Team:
      return uitext::Format(matchWinnerFormat, outcome.team == TEAM_A ? teamA : teamB);
    case MatchOutcome::Kind::Player:
      // The winner is compared by view id, not by name, so another player with the same name does
      // not get the local winner's text.
      if (const engine::NetworkView* view = character.networkView();
          view && view->ViewId() == outcome.winner.viewId)
        return matchLocalWinnerText;
      return uitext::Format(matchWinnerFormat, outcome.winner.playerName);
  }
  return {};
}

void UIGameplay::UpdateRespawn(CharacterEntity& character) {
  // Being alive hides the panel and resets isRespawnShown_, which readies it for the next death.
  if (character.hp() > 0) {
    SetActive(respawnUiContainer, false);
    // Only a death that was shown ends here: the kill notice may come a frame before the hit points.
    if (isRespawnShown_) lastKiller_.clear();
    isRespawnShown_ = false;
    return;
  }
  if (!isRespawnShown_) {
    SetActive(respawnUiContainer, true);
    isRespawnShown_ = true;
  }
  const GameplaySettings& settings = Settings();
  // Measured on the unscaled clock, so slowing or pausing game time does not lengthen the wait.
  // With a respawnDuration of 5 and a death at 100, the countdown is 2 at 103 and stays at 0 from
  // 105 on.
  const double since = world().time().unscaledTime() - character.deathTime();
  const double countdown = std::max(0.0, static_cast<double>(settings.respawnDuration) - since);
  SetText(textRespawnCountDown, HudText::Grouped(countdown));
  // Shows the ads still left out of those allowed: one watched of two gives "1/2".
  SetText(textWatchedAdsCount, HudText::Plain(settings.watchAdsRespawnAvailable - character.watchAdsCount()) +
                                   "/" + HudText::Plain(settings.watchAdsRespawnAvailable));
  // The button appears only when the countdown has reached 0, while the panel around it shows from
  // the moment of death.
  SetActive(respawnButtonContainer, countdown <= 0);
  // A name is what its player typed: shown as written, never read as markup.
  uitext::SetPlain(textKilledBy.Get(), lastKiller_.empty() ? std::string() : "by " + lastKiller_);
}

// Opens the panel when the character is alive, has a point to spend and the cooldown is over; if
// any of these fails, the panel closes.
void UIGameplay::UpdateRandomAttributes(CharacterEntity& character) {
  UIRandomAttributes* panel = randomAttributes.Get();
  if (!panel) return;
  if (character.IsDead() || character.statPoint() <= 0 || !canRandomAttributes_) {
    panel->gameObject().SetActive(false);
    isRandomedAttributesShown_ = false;
    return;
  }
  // Random runs once per opening; without this return the choices would be drawn again each frame.
  // The flag is reset only by closing, so after a pick the cooldown has to close the panel before
  // new choices appear.
  if (isRandomedAttributesShown_) return;
  // Each entry gets its link to this screen before the panel is shown and filled.
  for (auto& entry : panel->randomAttributes)
    if (UIRandomAttribute* e = entry.Get()) e->uiGameplay = this;
  panel->gameObject().SetActive(true);
  panel->Random();
  isRandomedAttributesShown_ = true;
}

void UIGameplay::UpdateWeapons(CharacterEntity& character) {
  for (size_t i = 0; i < equippedWeapons.size(); ++i) {
    UIEquippedWeapon* entry = equippedWeapons[i].Get();
    if (!entry) continue;
    const int index = static_cast<int>(i);
    entry->indexInAvailableList = index;
    const EquippedWeapon& slot = character.equippedWeapon(index);
    // A weaponId of 0 marks an empty slot, and its entry is hidden.
    const bool shown = index < CharacterEntity::MAX_EQUIPPABLE_WEAPON_AMOUNT && slot.weaponId != 0;
    entry->gameObject().SetActive(shown);
    if (!shown) continue;
    entry->SetEquippedWeapon(slot, character.selectWeaponIndex() == index);
  }

  // Pickups that no longer exist take up no entry, so the list has no gaps: if the second of three
  // is gone, the third moves up to the second entry. Pickups beyond the number of entries are not
  // listed.
  const auto& pickups = character.PickableEntities();
  size_t listed = 0;
  for (const auto& pickup : pickups) {
    if (listed >= pickupWeapons.size()) break;
    if (!pickup) continue;
    if (UIPickupWeapon* entry = pickupWeapons[listed].Get()) {
      entry->gameObject().SetActive(true);
      entry->SetPickupEntity(pickup.Get());
    }
    ++listed;
  }
  for (size_t i = listed; i < pickupWeapons.size(); ++i)
    if (UIPickupWeapon* entry = pickupWeapons[i].Get()) {
      // Entries left over from a longer list let go of their pickup before they are hidden.
      entry->SetPickupEntity(nullptr);
      entry->gameObject().SetActive(false);
    }
  SetActive(pickupWeaponContainer, listed > 0);
}

void UIGameplay::UpdateReload(CharacterEntity& character) {
  const bool reloading = character.isReloading();
  SetActive(reloadTimeContainer, reloading);
  if (!reloading) return;
  // The clamp keeps the bar and the percentage within 0 to 100 percent: a rate of 0.5 gives half a
  // bar and the number 50.
  const float progress = std::clamp(character.FinishReloadTimeRate(), 0.f, 1.f);
  if (engine::Image* fill = fillReloadTime.Get()) fill->fillAmount = progress;
  SetText(textReloadTimePercent, HudText::Grouped(progress * 100.0) + "%");
}

void UIGameplay::UpdateRankings(const std::vector<NetworkGameScore>& scores) {
  // Kept because MatchResultText needs the scores later, on frames when no ranking arrives.
  lastScores_ = scores;
  for (auto& table : uiGameScores)
    if (UINetworkGameScores* t = table.Get()) t->UpdateRankings(scores);
}

void UIGameplay::KillNotify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponId) {
  // The feed is optional; the killer's name is remembered for the respawn panel even without one.
  if (UIKillNotifies* feed = uiKillNotifies.Get()) feed->Notify(killerName, victimName, weaponId);
  if (CharacterEntity* local = LocalCharacter(); local && victimName == local->playerName())
    lastKiller_ = killerName;
}

// Spends one point on the named attribute, and does nothing without a point left.
void UIGameplay::AddAttribute(const std::string& name) {
  CharacterEntity* character = LocalCharacter();
  if (!character || character->statPoint() <= 0) return;
  character->CmdAddAttribute(name);
  // Restarting the cooldown makes the next Update close the panel, whether or not the point count
  // has changed by then.
  StartRandomAttributesCooldown();
}

void UIGameplay::Respawn() {
  if (CharacterEntity* character = LocalCharacter()) character->CmdRespawn(false);
}

// Respawns through an ad while the character has ads left. Once watchAdsCount reaches the allowed
// number, it asks for an ordinary respawn and plays none.
void UIGameplay::WatchAdsRespawn() {
  CharacterEntity* character = LocalCharacter();
  if (!character) return;
  if (character->watchAdsCount() >= Settings().watchAdsRespawnAvailable) {
    character->CmdRespawn(false);
    return;
  }
  GameInstance* catalogue = GameInstance::Singleton();
  const std::string placement =
      catalogue ? catalogue->watchAdsRespawnPlacement : std::string("respawnPlacement");
  // The callback captures nothing, so it does not rely on this screen still existing when the ad
  // ends. Any result other than Finished leaves the player on the respawn panel.
  MonetizationManager::ShowAd(placement, [](MonetizationManager::RemakeShowResult result) {
    if (result != MonetizationManager::RemakeShowResult::Finished) return;
    // The character may have changed while the ad played: ask for whoever is the local player now.
    if (CharacterEntity* now = LocalCharacter()) now->CmdRespawn(true);
  });
}

void UIGameplay::LeaveRoom() {
  SimpleNetworkManager* manager = SimpleNetworkManager::Singleton();
  if (!manager) {
    engine::Log::Warning("[UIGameplay] no network manager to leave the room with");
    return;
  }
  // Online the room manager is the lobby's, and leaving a room brings it back to the lobby's screens
  // (a waiting room's leave stays there). Leaving the match is the way back to the menu, where the
  // match's reward is credited: the connection ends with the room, as the lobby's own way back to the
  // menu ends it.
  engine::NetworkService& net = manager->net();
  const std::string menu = world().FirstScene();
  auto* games = dynamic_cast<BaseNetworkGameManager*>(manager);
  // The way to the menu needs an online connection and a known first scene; offline, disconnected
  // or without that scene, the manager's plain LeaveRoom below is used.
  if (games && net.IsConnected() && !net.OfflineMode() && !menu.empty()) {
    games->LeaveRoomForMenu(menu);
    return;
  }
  manager->LeaveRoom();
}

void UIGameplay::ExitGame() {
  UIBlackFade* fade = blackFade.Get();
  if (!fade) {
    world().Destroy(&gameObject());
    LeaveRoom();
    return;
  }
  // One leave per exit, once the screen is black.
  exitOnFadeIn_ = fade->onFadeIn.SubscribeOnce([this] { LeaveRoom(); });
  // Started only after the subscription is in place, so a fade that finished at once would still
  // lead to LeaveRoom.
  fade->FadeIn();
}

void UIGameplay::FadeIn() {
  if (UIBlackFade* fade = blackFade.Get()) fade->FadeIn();
}

void UIGameplay::FadeOut() {
  if (UIBlackFade* fade = blackFade.Get()) fade->FadeOut();
}

}  // namespace game
