/*
 * Starts a real offline match and lays a complete UIGameplay screen over it, so that tests can
 * change the match and read the result from the fixture's pointers. SetUp keeps to an order: the
 * offers, the match scene and the template builder are in place before Play, while the ads and the
 * screen come after it. A derived fixture changes the rule by overriding Rule, which SetUp asks
 * for when it starts the match.
 */
#pragma once
// An offline match with the in-match screen built in code: every text, gauge and panel the screen
// binds, two attribute offers in the gameplay manager, a kill-feed line template and a currency
// manager whose ads are scripted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/CharacterAttributes.h"
#include "game/economy/MonetizationManager.h"
#include "game/economy/ScriptedAdProvider.h"
#include "game/match/GameplayManager.h"
#include "game/match/OfflineMatchFixture.h"
#include "game/network/SimpleStartPoint.h"
#include "game/ui/UIEquippedWeapon.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UIKillNotifies.h"
#include "game/ui/UIKillNotifyEntry.h"
#include "game/ui/UINetworkGameScoreEntry.h"
#include "game/ui/UINetworkGameScores.h"
#include "game/ui/UIPickupWeapon.h"
#include "game/ui/UIRandomAttribute.h"
#include "game/ui/UIRandomAttributes.h"

namespace hudtest {

// The feed's entryTemplate and the check in InstallKillLine share this name. If they differed, the
// kill line would fall through to the other template sources.
inline constexpr const char* KILL_LINE_TEMPLATE = "TestKillLine";

// Inline, because the header may be included by several test sources.
inline engine::Text* AddText(engine::World& w, const char* name, engine::GameObject* parent) {
  return w.CreateObject(name, parent)->AddComponent<engine::Text>();
}

// The pointers stay null until SetUp has finished. Me and Settings dereference without a check, so
// they need a running match with a local character and a gameplay manager.
struct GameplayHud : matchtest::OfflineMatch {
  game::CharacterAttributes* offerA = nullptr;
  game::CharacterAttributes* offerB = nullptr;
  game::UIGameplay* hud = nullptr;
  engine::Text *level = nullptr, *exp = nullptr, *statPoint = nullptr, *hp = nullptr, *armor = nullptr;
  engine::Text *respawnCountDown = nullptr, *watchedAds = nullptr, *matchCountDown = nullptr;
  engine::Image *fillExp = nullptr, *fillReload = nullptr;
  engine::GameObject *respawnUi = nullptr, *respawnButton = nullptr, *reloadUi = nullptr;
  engine::GameObject *pickupContainer = nullptr, *matchEnd = nullptr, *mobileOnly = nullptr;
  game::UIRandomAttributes* offers = nullptr;
  game::UIKillNotifies* feed = nullptr;
  game::UINetworkGameScores* scores = nullptr;
  std::vector<game::UIEquippedWeapon*> weaponBar;
  std::vector<game::UIPickupWeapon*> pickupList;
  game::ScriptedAdProvider* ads = nullptr;

  void SetUp() override {
    OfflineMatch::SetUp();
    if (HasFatalFailure()) return;
    auto& content = world.Service<engine::Content>();
    offerA = content.Add<game::CharacterAttributes>("OfferA");
    // The two offers have the same weight but different titles and raise different stats, so a
    // test can tell by title or by effect which one was taken.
    offerA->title = "Tough";
    offerA->randomWeight = 1;
    offerA->stats.addMaxHp = 10;
    offerB = content.Add<game::CharacterAttributes>("OfferB");
    offerB->title = "Quick";
    offerB->randomWeight = 1;
    offerB->stats.addMoveSpeed = 5;
    // The builder captures the fixture and reads offerA and offerB when it runs, so both must be
    // set before the scene is loaded. It ignores the string it is given.
    world.RegisterScene("Match", [this](engine::World& w, std::string&) {
      engine::World::ConstructionScope scope(w);
      auto* gameplay = w.CreateObject("Gameplay")->AddComponent<game::GameplayManager>();
      gameplay->availableAttributes = {offerA, offerB};
      // None of the start points is at the origin, so a character that was placed on one can be
      // told from one that was not.
      for (float x : {4.f, 8.f, 12.f}) {
        engine::GameObject* p = w.CreateObject("Start");
        p->transform().SetPosition({x, 0, 0});
        p->AddComponent<game::SimpleStartPoint>();
      }
      return true;
    });
    InstallKillLine();
    Play(Rule());
    // Play can fail fatally as well, and then there is no match for the screen to show.
    if (HasFatalFailure()) return;
    {
      engine::World::ConstructionScope construction(world);
      auto* m = world.CreateObject("Monetization")->AddComponent<game::MonetizationManager>();
      // Keeps the provider so a test can change its script later; it starts with "finished".
      ads = game::UseScriptedAds(m->world(), "finished");
    }
    BuildHud();
  }

  // The kill line is built in code; every other template as the match kit builds it.
  void InstallKillLine() {
    // This one builder has to answer for every template. It tries the kill line first, then the
    // test models, where a null result means the name is not one of them, and leaves the rest to
    // the content service. The lambda captures nothing, so it does not depend on the fixture.
    world.SetTemplateInstantiator([](engine::World& w, std::string_view name, engine::GameObject* parent) {
      if (name == KILL_LINE_TEMPLATE) {
        engine::World::ConstructionScope scope(w);
        // Placed under the parent it is given, so the line appears in the container that the feed
        // names.
        engine::GameObject* line = w.CreateObject("KillLine", parent);
        auto* entry = line->AddComponent<game::UIKillNotifyEntry>();
        entry->fullKillText = AddText(w, "Full", line);
        entry->killerNameText = AddText(w, "Killer", line);
        entry->victimNameText = AddText(w, "Victim", line);
        entry->weaponNameText = AddText(w, "Weapon", line);
        entry->weaponIconRawImage = w.CreateObject("Icon", line)->AddComponent<engine::Image>();
        return line;
      }
      if (engine::GameObject* built = chartest::BuildTestModel(w, name, parent)) return built;
      return w.Service<engine::Content>().Instantiate(name, parent);
    });
  }

  // Creates the objects first and adds UIGameplay near the end, when everything it refers to
  // exists. The construction scope stays open until the last reference is assigned.
  void BuildHud() {
    engine::World::ConstructionScope construction(world);
    engine::GameObject* root = world.CreateObject("Gameplay UI");
    level = AddText(world, "Level", root);
    exp = AddText(world, "Exp", root);
    statPoint = AddText(world, "StatPoint", root);
    hp = AddText(world, "Hp", root);
    armor = AddText(world, "Armor", root);
    matchCountDown = AddText(world, "Clock", root);
    fillExp = world.CreateObject("ExpFill", root)->AddComponent<engine::Image>();
    respawnUi = world.CreateObject("Respawn", root);
    // The count, the ads text and the buttons are children of the respawn panel, so they disappear
    // with it.
    respawnCountDown = AddText(world, "Count", respawnUi);
    watchedAds = AddText(world, "Ads", respawnUi);
    respawnButton = world.CreateObject("Buttons", respawnUi);
    reloadUi = world.CreateObject("Reload", root);
    fillReload = world.CreateObject("Fill", reloadUi)->AddComponent<engine::Image>();
    matchEnd = world.CreateObject("MatchEnd", root);
    mobileOnly = world.CreateObject("Sticks", root);
    engine::GameObject* offerPanel = world.CreateObject("Offers", root);
    offers = offerPanel->AddComponent<game::UIRandomAttributes>();
    // Two entries, one for each attribute the gameplay manager has to offer.
    for (const char* name : {"Offer0", "Offer1"}) {
      engine::GameObject* o = world.CreateObject(name, offerPanel);
      o->AddComponent<engine::Button>();
      auto* entry = o->AddComponent<game::UIRandomAttribute>();
      entry->textTitle = AddText(world, "Title", o);
      offers->randomAttributes.push_back(entry);
    }
    engine::GameObject* feedObject = world.CreateObject("KillFeed", root);
    feed = feedObject->AddComponent<game::UIKillNotifies>();
    feed->entryTemplate = engine::TemplateRef<game::UIKillNotifyEntry>(KILL_LINE_TEMPLATE);
    feed->container = world.CreateObject("Lines", feedObject);
    engine::GameObject* table = world.CreateObject("Scores", root);
    scores = table->AddComponent<game::UINetworkGameScores>();
    for (const char* name : {"Row0", "Row1", "Row2", "Local"}) {
      engine::GameObject* o = world.CreateObject(name, table);
      auto* row = o->AddComponent<game::UINetworkGameScoreEntry>();
      row->textRank = AddText(world, "Rank", o);
      row->textName = AddText(world, "Name", o);
      row->textScore = AddText(world, "Score", o);
      row->textTeam = AddText(world, "Team", o);
      // Converted to a string because comparing two char pointers would compare addresses. The
      // first three rows fill userRankings in order, and the last one is the player's own row.
      if (std::string(name) == "Local")
        scores->localRanking = row;
      else
        scores->userRankings.push_back(row);
    }
    engine::GameObject* bar = world.CreateObject("WeaponBar", root);
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* o = world.CreateObject("Slot", bar);
      auto* slot = o->AddComponent<game::UIEquippedWeapon>();
      slot->textTitle = AddText(world, "Title", o);
      // The container is assigned before the two ammo texts are made, since both read it back as
      // their parent. Hiding it leaves the weapon's title visible.
      slot->ammoAmountContainer = world.CreateObject("Ammo", o);
      slot->currentAmmo = AddText(world, "Current", slot->ammoAmountContainer.Get());
      slot->currentReserveAmmo = AddText(world, "Reserve", slot->ammoAmountContainer.Get());
      weaponBar.push_back(slot);
    }
    pickupContainer = world.CreateObject("Pickups", root);
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* o = world.CreateObject("Pickup", pickupContainer);
      auto* entry = o->AddComponent<game::UIPickupWeapon>();
      entry->textTitle = AddText(world, "Title", o);
      entry->ammoAmount = AddText(world, "Ammo", o);
      pickupList.push_back(entry);
    }
    hud = root->AddComponent<game::UIGameplay>();
    hud->textLevel = level;
    hud->textExp = exp;
    hud->fillExp = fillExp;
    hud->textStatPoint = statPoint;
    hud->textHp = hp;
    hud->textArmor = armor;
    hud->textRespawnCountDown = respawnCountDown;
    hud->textWatchedAdsCount = watchedAds;
    hud->textMatchCountDown = matchCountDown;
    hud->respawnUiContainer = respawnUi;
    hud->respawnButtonContainer = respawnButton;
    hud->reloadTimeContainer = reloadUi;
    hud->fillReloadTime = fillReload;
    hud->uiGameScores = {scores};
    hud->uiKillNotifies = feed;
    hud->randomAttributes = offers;
    // Pushed in the order of the bar, so weaponBar[i] and the screen's slot i are the same object;
    // the pickup list works the same way.
    for (auto* s : weaponBar) hud->equippedWeapons.push_back(s);
    for (auto* p : pickupList) hud->pickupWeapons.push_back(p);
    hud->pickupWeaponContainer = pickupContainer;
    hud->matchEndUi = matchEnd;
    hud->mobileOnlyUis = {mobileOnly};
  }

  // The rule the match is played with.
  virtual game::BaseNetworkGameRule* Rule() { return rules.dm; }

  game::CharacterEntity& Me() { return *LocalCharacter(); }
  const game::GameplaySettings& Settings() { return *game::GameplayManager::Singleton(); }
};

// The free-for-all rule keeps a character's progress over an ad respawn and counts the ads.
struct GameplayHudFreeForAll : GameplayHud {
  // Takes effect because SetUp runs after the object is fully constructed. Called from a base
  // constructor, Rule would still give the base version.
  game::BaseNetworkGameRule* Rule() override { return rules.ffa; }
};

}  // namespace hudtest
