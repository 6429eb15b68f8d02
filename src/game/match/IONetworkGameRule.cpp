/*
 * Outfits fighters, decides and applies respawns, and brings up the in-match screen. A bot's
 * selections come from a random catalogue record and a player's from the caller, but both pass the
 * same startWeapons test, so a rule with start weapons arms everybody alike. Respawning is split
 * in two: CanCharacterRespawn only reads state, while RespawnCharacter changes it without looking
 * at the delay again, so the check has to come first. Both take their settings from the world's
 * gameplay rules and fall back to the defaults when there are none.
 */
#include "game/match/IONetworkGameRule.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/character/BotEntity.h"
#include "game/character/GameplaySettings.h"
#include "game/character/IGameplayRules.h"
#include "game/data/GameInstance.h"
#include "game/data/WeaponData.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/IGameplayScreen.h"

namespace game {

namespace {

// Bot records are drawn at random, so two bots may come from one record; the second reads "Rex 2"
// so that the ranking and a line like "Rex was killed by Rex" name two different fighters.
std::string UniqueName(const BaseNetworkGameManager& m, const std::string& name) {
  const auto taken = [&m](const std::string& candidate) {
    for (const auto& c : m.Characters())
      if (c && c->playerName() == candidate) return true;
    return false;
  };
  // An empty name is handed back as it is, without a number. Otherwise counting starts at 2 and
  // stops at the first free name: with "Rex" and "Rex 2" present the next one becomes "Rex 3".
  if (name.empty() || !taken(name)) return name;
  for (int n = 2;; ++n)
    if (std::string candidate = name + " " + std::to_string(n); !taken(candidate)) return candidate;
}

}  // namespace

void IONetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  BaseNetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, uiGameplayTemplate);
  ARENA_FIELD(v, overrideCharacterTemplate);
  ARENA_FIELD(v, overrideBotTemplate);
  ARENA_FIELD(v, startWeapons);
}

std::vector<int32_t> IONetworkGameRule::GetStartWeapons() const {
  std::vector<int32_t> ids;
  ids.reserve(startWeapons.size());
  // Unset entries are kept as 0 because the position matters: A, unset, B gives three ids, and
  // dropping the gap would move B one place forward.
  for (const auto& weapon : startWeapons) ids.push_back(weapon ? weapon->GetHashId() : 0);
  return ids;
}

// Returns nullptr when there is no manager, catalogue, bot record or usable template, so callers
// must expect no bot.
BotEntity* IONetworkGameRule::NewBot() {
  BaseNetworkGameManager* m = networkManager();
  GameInstance* catalogue = GameInstance::Singleton();
  if (!m || !catalogue || catalogue->bots.empty()) return nullptr;
  const BotData& record =
      catalogue
          ->bots[static_cast<size_t>(m->world().random().Range(0, static_cast<int>(catalogue->bots.size())))];
  const engine::TemplateRef<>& botTemplate =
      overrideBotTemplate.empty() ? catalogue->botTemplate : overrideBotTemplate;
  // Reached only when both the rule's override and the catalogue's template are empty.
  if (botTemplate.empty()) {
    engine::Log::Error("[{}] no bot template: the catalogue's botTemplate is not set", name());
    return nullptr;
  }
  engine::GameObject* object =
      m->net().InstantiateRoomObject(botTemplate.name(), {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  BotEntity* bot = object ? object->GetComponent<BotEntity>() : nullptr;
  if (!bot) {
    // The object already exists in the room at this point, so it is destroyed over the network
    // rather than left behind without a bot in it.
    if (object) {
      engine::Log::Error("[{}] bot template \"{}\" has no BotEntity", name(), botTemplate.name());
      m->net().Destroy(object);
    }
    return nullptr;
  }
  bot->SetPlayerName(UniqueName(*m, record.name));
  bot->SetSelectHead(record.GetSelectHead());
  bot->SetSelectCharacter(record.GetSelectCharacter());
  // The test is on the list, not on its entries: a list with a single unset entry still replaces
  // the record's weapons, with one id of 0.
  bot->SetSelectWeapons(startWeapons.empty() ? record.GetSelectWeapons() : GetStartWeapons());
  // The bot spawned with its creation, before it had a body: its health counts the body's stats now.
  bot->SetHp(bot->TotalHp());
  return bot;
}

void IONetworkGameRule::NewPlayer(BaseNetworkGameCharacter& character, int32_t selectHead,
                                  int32_t selectCharacter, const std::vector<int32_t>& selectWeapons,
                                  const std::vector<int32_t>& selectCustomEquipments,
                                  const std::string& extra) {
  // A character of another type is left untouched, since the selections exist only on
  // CharacterEntity.
  auto* c = dynamic_cast<CharacterEntity*>(&character);
  if (!c) return;
  c->SetSelectHead(selectHead);
  c->SetSelectCharacter(selectCharacter);
  c->SetSelectWeapons(startWeapons.empty() ? selectWeapons : GetStartWeapons());
  c->SetSelectCustomEquipments(selectCustomEquipments);
  c->SetExtra(extra);
}

bool IONetworkGameRule::WatchedAds(const engine::NetArray& extraParams) {
  // The emptiness test comes first, so value 0 is read only when the request carries one.
  return !extraParams.empty() && extraParams[0].AsBool(false);
}

// The request's parameters are ignored here, so a watched ad does not shorten the wait. With a
// respawnDuration of 5 and a death at 100, the answer is no at 104.9 and yes from 105 on. The
// death time must come from the same unscaled clock.
bool IONetworkGameRule::CanCharacterRespawn(BaseNetworkGameCharacter& character, const engine::NetArray&) {
  auto* c = dynamic_cast<CharacterEntity*>(&character);
  if (!c) return false;
  IGameplayRules* rules = IGameplayRules::Find(c->world());
  if (rules && !rules->CanRespawn(character)) return false;
  const GameplaySettings& settings = rules ? rules->Settings() : GameplaySettings::Defaults();
  return c->world().time().unscaledTime() - c->deathTime() >= settings.respawnDuration;
}

void IONetworkGameRule::ResetProgress(BaseNetworkGameCharacter& character) {
  auto* c = dynamic_cast<CharacterEntity*>(&character);
  if (!c) return;
  c->SetExp(0);
  c->SetLevel(1);
  c->SetStatPoint(0);
  // Clearing the ad count also gives the full ad allowance back.
  c->SetWatchAdsCount(0);
  c->SetAddStats(CharacterStats{});
  c->SetArmor(0);
}

bool IONetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter& character,
                                         const engine::NetArray& extraParams) {
  auto* c = dynamic_cast<CharacterEntity*>(&character);
  if (!c) return true;
  IGameplayRules* rules = IGameplayRules::Find(c->world());
  const GameplaySettings& settings = rules ? rules->Settings() : GameplaySettings::Defaults();
  // With an allowance of 2, ads at counts 0 and 1 keep everything. A third at count 2 falls
  // through to the reset, which sets the count to 0 again.
  if (WatchedAds(extraParams) && c->watchAdsCount() < settings.watchAdsRespawnAvailable) {
    c->SetWatchAdsCount(c->watchAdsCount() + 1);
    return true;
  }
  c->ResetScore();
  c->ResetKillCount();
  c->ResetAssistCount();
  ResetProgress(character);
  return true;
}

void IONetworkGameRule::InitialClientObjects() {
  engine::World* w = world();
  if (!w) return;
  IGameplayScreen* screen = w->FindObjectOfType<IGameplayScreen>(true);
  // A screen already in the scene, even a hidden one, is used as it is; only without one is the
  // template created, and the search is then repeated to find the screen inside it.
  if (!screen && !uiGameplayTemplate.empty()) {
    if (uiGameplayTemplate.Instantiate(*w)) {
      screen = w->FindObjectOfType<IGameplayScreen>(true);
      if (!screen)
        engine::Log::Error("[{}] in-match screen template \"{}\" has no in-match screen", name(),
                           uiGameplayTemplate.name());
    }
  }
  if (screen) screen->Show();
}

ARENA_REGISTER_ASSET(IONetworkGameRule, BaseNetworkGameRule);

}  // namespace game
