// The in-match screen on a running offline match: what it shows of the local character every frame,
// the respawn panel and its countdown, the ad respawn, the offers with their cooldown and draw, the
// weapon bar and pickup list, the kill feed and the score table.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "GameplayHudFixture.h"
#include "engine/core/Random.h"
#include "engine/platform/Platform.h"
#include "game/character/IPickable.h"
#include "game/data/WeaponData.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/ui/HudText.h"
#include "game/ui/UIGameMatch.h"

using hudtest::GameplayHud;
using hudtest::GameplayHudFreeForAll;

namespace {

// A weapon lying on the ground, as the pickup list reads it.
class TestPickup : public engine::Component, public game::IPickable {
 public:
  // Borrowed from the fixture's weapon catalogue and null until a test assigns it; the pickup does
  // not own it.
  game::WeaponData* weapon = nullptr;
  int32_t ammo = 0;
  // Returning false keeps this a plain data source: the test adds and removes it by hand with
  // AddPickableEntity and RemovePickableEntity.
  bool Pickup(game::CharacterEntity&) override { return false; }
  game::WeaponData* PickupWeaponData() const override { return weapon; }
  int32_t PickupAmmoAmount() const override { return ammo; }
};

}  // namespace

TEST(HudText, NumbersAndClocksReadAsThePlayerExpects) {
  // The values are doubles, so the table pins rounding as well as grouping: 1.4 drops to 1, 2.5
  // goes up to 3 rather than to the even 2, and 99.6 gains a digit. 1e300, far beyond a 64-bit
  // integer, stops at 2 to the power 62 instead of overflowing.
  struct Case {
    double value;
    const char* grouped;
  } grouped[] = {{0, "0"},
                 {999, "999"},
                 {1200, "1,200"},
                 {1234567, "1,234,567"},
                 {-4500, "-4,500"},
                 {1.4, "1"},
                 {2.5, "3"},
                 {99.6, "100"},
                 {1e300, "4,611,686,018,427,387,904"}};
  for (const auto& c : grouped) EXPECT_EQ(game::HudText::Grouped(c.value), c.grouped) << c.value;
  EXPECT_EQ(game::HudText::Plain(-3), "-3");
  EXPECT_EQ(game::HudText::TwoDigit(5), "05");
  // Two digits is a minimum width: 5 is padded to 05, while 123 keeps its third digit.
  EXPECT_EQ(game::HudText::TwoDigit(123), "123");
  // Both clocks cut the fraction off, so 59.9 still reads 59 seconds. They part at the hour: 3605
  // seconds are 60 minutes and 5 seconds, which MatchClock writes as 60:05, while Countdown wraps
  // the minutes and shows 00:05. Countdown also holds a negative time at 00:00.
  struct Clock {
    double seconds;
    const char* match;
    const char* countdown;
  } clocks[] = {{125.7, "2:05", "02:05"}, {59.9, "0:59", "00:59"}, {75.4, "1:15", "01:15"},
                {0, "", "00:00"},         {-2, "", "00:00"},       {3605, "60:05", "00:05"}};
  for (const auto& c : clocks) {
    EXPECT_EQ(game::HudText::MatchClock(c.seconds), c.match) << c.seconds;
    EXPECT_EQ(game::HudText::Countdown(c.seconds), c.countdown) << c.seconds;
  }
}

TEST_F(GameplayHud, ShowsTheLocalCharactersLevelExperienceAndTotalsEveryFrame) {
  Me().SetLevel(12);
  Me().SetRawExp(340);
  Me().SetStatPoint(0);
  Step();
  // The maximum comes from the settings for level 12 and not from a literal, so the test survives
  // a change to the experience curve. Text and bar must use this same number.
  const int next = Settings().GetExp(12);
  EXPECT_EQ(level->text, "LV12");
  EXPECT_EQ(exp->text, "340/" + game::HudText::Grouped(next));
  EXPECT_NEAR(fillExp->fillAmount, 340.f / static_cast<float>(next), 1e-5f);
  EXPECT_EQ(statPoint->text, "0");
  EXPECT_EQ(hp->text, game::HudText::Grouped(Me().TotalHp()));
  EXPECT_EQ(armor->text, game::HudText::Grouped(Me().TotalArmor()));
  // A second value proves that the label is refreshed by a step and not filled once; four digits
  // also bring in the separator.
  Me().SetStatPoint(1234);
  Step();
  EXPECT_EQ(statPoint->text, "1,234");
}

TEST_F(GameplayHud, MobileOnlyElementsFollowThePlatform) {
  // The flag lives in this world's Platform service, so the test can flip it between steps, and
  // the element has to follow in both directions.
  world.Service<engine::Platform>().mobile = false;
  Step();
  EXPECT_FALSE(mobileOnly->activeSelf());
  world.Service<engine::Platform>().mobile = true;
  Step();
  EXPECT_TRUE(mobileOnly->activeSelf());
}

TEST_F(GameplayHud, TheRespawnCountdownRunsOutAndThenOffersTheButton) {
  Step();
  EXPECT_FALSE(respawnUi->activeSelf()) << "a living character sees no respawn panel";
  Me().SetHp(0);
  ASSERT_TRUE(Me().IsDead());
  // After 3.6 seconds the label reads 1 and the button is still hidden; 1.5 more, 5.1 in total,
  // take it to 0 and bring the button. The two times lie on either side of the end of the wait, so
  // a longer or shorter respawn duration may need new numbers here.
  StepSeconds(3.6);
  EXPECT_TRUE(respawnUi->activeSelf());
  EXPECT_EQ(respawnCountDown->text, "1");
  EXPECT_FALSE(respawnButton->activeSelf());
  StepSeconds(1.5);
  EXPECT_EQ(respawnCountDown->text, "0");
  EXPECT_TRUE(respawnButton->activeSelf());
  // Respawn sends a request and does not revive the character on the spot. The test therefore
  // steps until the character is alive, within a bound of 20, and takes one more step for the
  // panel to close.
  hud->Respawn();
  ASSERT_TRUE(StepUntil([&] { return !Me().IsDead(); }, 20)) << "the respawn request was not granted";
  Step();
  EXPECT_FALSE(respawnUi->activeSelf());
}

TEST_F(GameplayHud, TheRespawnPanelNamesWhoTookThePlayerDown) {
  engine::Text* killedBy;
  {
    engine::World::ConstructionScope construction(world);
    killedBy = hudtest::AddText(world, "KilledBy", respawnUi);
  }
  hud->textKilledBy = killedBy;
  const std::string me = Me().playerName();
  // The second notice below uses this name as its victim; with an empty name there would be nobody
  // to match.
  ASSERT_FALSE(me.empty());
  hud->KillNotify("Rex", "Nova", "Rifle");  // somebody else's death names nobody here
  // The notice may come a frame before the hit points.
  hud->KillNotify("<b>Ivy</b>", me, "Rifle");
  // The character is still alive during this step. The killer's name has to survive it, or the
  // panel that opens one step later would have nobody to name.
  Step();
  Me().SetHp(0);
  Step();
  ASSERT_TRUE(respawnUi->activeSelf());
  EXPECT_EQ(killedBy->text, "by <b>Ivy</b>");
  EXPECT_FALSE(killedBy->richText) << "a typed name is never read as markup";
  StepSeconds(5.5);
  hud->Respawn();
  ASSERT_TRUE(StepUntil([&] { return !Me().IsDead(); }, 20));
  Step();
  // A death without a notice (the zone, a fall) names nobody rather than the last killer.
  Me().SetHp(0);
  Step();
  EXPECT_EQ(killedBy->text, "");
}

TEST_F(GameplayHudFreeForAll, TheAdRespawnShowsAnAdUntilTheMatchsAdsAreUsedUp) {
  // The labels and counts below are worked out for a limit of two ads, so the test stops here if
  // the settings differ.
  ASSERT_EQ(Settings().watchAdsRespawnAvailable, 2);
  // One ad counts as watched before the death. The label shows what is left over the limit: 2 - 1
  // gives 1/2, and after the next ad 2 - 2 gives 0/2.
  Me().SetWatchAdsCount(1);
  Me().SetHp(0);
  Step();
  EXPECT_EQ(watchedAds->text, "1/2");
  StepSeconds(Settings().respawnDuration + 0.1);
  // One ad left: watching it to the end respawns at once and counts the ad.
  hud->WatchAdsRespawn();
  ASSERT_TRUE(StepUntil([&] { return !Me().IsDead(); }, 20));
  // The list of shown ads grows to one here and has to stay at one through the second respawn,
  // which is how the test tells an ad respawn from a plain one.
  EXPECT_EQ(ads->shown().size(), 1u);
  EXPECT_EQ(Me().watchAdsCount(), 2);
  // Both used: the button now asks for a plain respawn, without an ad, once the wait is over.
  Me().SetHp(0);
  // The wait starts anew with this second death; the extra tenth of a second puts the request past
  // its end.
  StepSeconds(Settings().respawnDuration + 0.1);
  EXPECT_EQ(watchedAds->text, "0/2");
  hud->WatchAdsRespawn();
  ASSERT_TRUE(StepUntil([&] { return !Me().IsDead(); }, 20));
  EXPECT_EQ(ads->shown().size(), 1u) << "no ad once the match's ads are used up";
  EXPECT_EQ(Me().watchAdsCount(), 0) << "the rule resets all progress, ads included, on a plain respawn";
}

TEST_F(GameplayHudFreeForAll, ASkippedAdDoesNotRespawn) {
  // The outcome has to be scripted before WatchAdsRespawn asks for the ad.
  ads->SetOutcome(game::ScriptedAdOutcome::Skipped);
  Me().SetHp(0);
  StepSeconds(Settings().respawnDuration + 0.1);
  hud->WatchAdsRespawn();
  // A granted respawn arrives some steps after the request, so looking right away would prove
  // nothing; ten steps give it time to turn up. The skipped ad counts as shown but not as watched.
  Steps(10);
  EXPECT_EQ(ads->shown().size(), 1u);
  EXPECT_TRUE(Me().IsDead());
  EXPECT_EQ(Me().watchAdsCount(), 0);
}

TEST_F(GameplayHud, OffersWaitOutTheCooldownAndComeBackAfterAnOfferIsTaken) {
  // Two points allow two rounds: the first click goes from 2 to 1 and new offers follow, the
  // second from 1 to 0 and none may follow.
  Me().SetStatPoint(2);
  Step();
  EXPECT_FALSE(offers->gameObject().activeSelf()) << "the cooldown runs when the screen opens";
  // The cooldown lasts about a second, and the step above plus 1.02 seconds end just beyond it.
  StepSeconds(1.02);
  ASSERT_TRUE(offers->gameObject().activeSelf());
  ASSERT_TRUE(hud->isRandomedAttributesShown());
  auto* first = offers->randomAttributes[0].Get();
  ASSERT_NE(first->attributes(), nullptr);
  EXPECT_EQ(first->uiGameplay.Get(), hud);
  // The total and the entry's offer are read before the click, because taking an offer changes the
  // total and a later draw fills the entry anew. The draw is random, so either offer may come
  // first: offerA raises the total by 10, the other leaves it alone.
  const int hpBefore = Me().TotalHp();
  const bool tookTough = first->attributes() == offerA;
  first->OnClickAddAttribute();
  Step();
  EXPECT_EQ(Me().statPoint(), 1);
  EXPECT_EQ(Me().TotalHp(), hpBefore + (tookTough ? 10 : 0));
  EXPECT_FALSE(offers->gameObject().activeSelf());
  // This stays just short of the one-second cooldown that began with the click; the next 0.2
  // seconds carry it past the end.
  StepSeconds(0.9);
  EXPECT_FALSE(offers->gameObject().activeSelf()) << "hidden for a second after taking one";
  StepSeconds(0.2);
  EXPECT_TRUE(offers->gameObject().activeSelf()) << "fresh offers while points remain";
  offers->randomAttributes[1]->OnClickAddAttribute();
  // 1.2 seconds outlast the cooldown, so the offers are hidden for want of points and not because
  // the wait is still running.
  StepSeconds(1.2);
  EXPECT_EQ(Me().statPoint(), 0);
  EXPECT_FALSE(offers->gameObject().activeSelf()) << "no offers without stat points";
}

TEST_F(GameplayHud, ADeadCharacterSeesNoOffers) {
  // With points in hand and the cooldown over, the offers are open, so it is the death below that
  // closes them.
  Me().SetStatPoint(3);
  StepSeconds(1.1);
  ASSERT_TRUE(offers->gameObject().activeSelf());
  Me().SetHp(0);
  Step();
  EXPECT_FALSE(offers->gameObject().activeSelf());
  EXPECT_FALSE(hud->isRandomedAttributesShown());
}

TEST_F(GameplayHud, TakingAnOfferWithoutStatPointsSendsNothing) {
  Me().SetStatPoint(0);
  const int hpBefore = Me().TotalHp();
  // The call goes straight to the HUD, since without points no offer is shown to click. The steps
  // after it leave time for a request to take effect, and the count must stay at 0 instead of
  // falling to -1.
  hud->AddAttribute("OfferA");
  Steps(3);
  EXPECT_EQ(Me().TotalHp(), hpBefore);
  EXPECT_EQ(Me().statPoint(), 0);
}

TEST_F(GameplayHud, TheOfferDrawNeverShowsAnOfferTwiceAndPicksByWeight) {
  // Two entries over two offers of equal weight: always both, in either order.
  std::set<std::pair<std::string, std::string>> orders;
  // With equal weights both orders are equally likely, so 40 draws in the same order have a
  // probability of 2 * 0.5^40, about two in a million million. Random is called directly and waits
  // for neither stat points nor the cooldown.
  for (int i = 0; i < 40; ++i) {
    offers->Random({offerA, offerB});
    auto* a = offers->randomAttributes[0]->attributes();
    auto* b = offers->randomAttributes[1]->attributes();
    ASSERT_TRUE(a && b);
    ASSERT_NE(a, b);
    orders.insert({a->name(), b->name()});
  }
  EXPECT_EQ(orders.size(), 2u);
  // More entries than offers: the surplus entry is emptied and hidden.
  offers->Random({offerA});
  EXPECT_EQ(offers->randomAttributes[0]->attributes(), offerA);
  EXPECT_EQ(offers->randomAttributes[1]->attributes(), nullptr);
  EXPECT_FALSE(offers->randomAttributes[1]->gameObject().activeSelf());
  EXPECT_EQ(offers->randomAttributes[1]->textTitle->text, "");
  // The first pick follows the weights: 9 to 1 over 2,000 draws.
  offerA->randomWeight = 9;
  // The first entry alone is counted, since the second gets whatever offer is left. The expected
  // share is 9 / (9 + 1) = 0.9. Over 2000 draws its standard deviation is about 0.0067, so the
  // tolerance of 0.03 is more than four of them wide and a chance failure is very unlikely.
  int heavy = 0;
  for (int i = 0; i < 2000; ++i) {
    offers->Random({offerA, offerB});
    heavy += offers->randomAttributes[0]->attributes() == offerA;
  }
  EXPECT_NEAR(heavy / 2000.0, 0.9, 0.03);
}

TEST_F(GameplayHud, TheWeaponBarShowsFilledSlotsWithTheirAmmunition) {
  Me().ServerChangeSelectWeapon(cat.gun, 0);
  Me().ServerChangeSelectWeapon(cat.shieldSword, 0);
  Step();
  Step();
  // The expectation is read from the character's own slots, where weapon id 0 marks an empty one,
  // so the loop holds whatever the middle slot contains. The gun is expected in slot 0 and the
  // sword in slot 2.
  for (int i = 0; i < 3; ++i) {
    const game::EquippedWeapon& slot = Me().equippedWeapon(i);
    EXPECT_EQ(weaponBar[i]->gameObject().activeSelf(), slot.weaponId != 0) << "slot " << i;
    EXPECT_EQ(weaponBar[i]->indexInAvailableList, i);
  }
  ASSERT_TRUE(weaponBar[0]->gameObject().activeSelf());
  const game::EquippedWeapon& gun = Me().equippedWeapon(0);
  EXPECT_EQ(weaponBar[0]->textTitle->text, cat.gun->GetTitle());
  EXPECT_EQ(weaponBar[0]->currentAmmo->text, game::HudText::Grouped(gun.currentAmmo));
  EXPECT_EQ(weaponBar[0]->currentReserveAmmo->text, game::HudText::Grouped(gun.currentReserveAmmo));
  EXPECT_TRUE(weaponBar[0]->ammoAmountContainer->activeSelf());
  ASSERT_TRUE(weaponBar[2]->gameObject().activeSelf());
  EXPECT_FALSE(weaponBar[2]->ammoAmountContainer->activeSelf()) << "the sword has unlimited ammunition";
  EXPECT_EQ(weaponBar[2]->currentAmmo->text, "");
}

TEST_F(GameplayHud, PressingASlotSwitchesTheLocalCharactersWeapon) {
  Me().ServerChangeSelectWeapon(cat.gun, 0);
  Me().ServerChangeSelectWeapon(cat.pistol, 0);
  // The selection is put back to slot 0 first, so that the press on slot 1 is what moves it.
  Me().ServerChangeWeapon(0);
  Steps(2);
  ASSERT_TRUE(weaponBar[1]->gameObject().activeSelf());
  weaponBar[1]->OnClickSelectWeapon();
  ASSERT_TRUE(StepUntil([&] { return Me().selectWeaponIndex() == 1; }, 20));
}

TEST_F(GameplayHud, FourPickupsWithThreeEntriesListThreeOfThem) {
  Step();
  EXPECT_FALSE(pickupContainer->activeSelf());
  std::vector<TestPickup*> lying;
  for (int i = 0; i < 4; ++i) {
    engine::World::ConstructionScope construction(world);
    auto* p = world.CreateObject("Pickup")->AddComponent<TestPickup>();
    // The first three are pistols with 10, 20 and 30 rounds and fill the three entries. The
    // fourth, a sword given 40, has no entry until others leave; then it shows that its amount is
    // not printed.
    p->weapon = i == 3 ? cat.shieldSword : cat.pistol;
    p->ammo = 10 * (i + 1);
    lying.push_back(p);
  }
  for (auto* p : lying) Me().AddPickableEntity(p);
  Step();
  EXPECT_TRUE(pickupContainer->activeSelf());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pickupList[i]->gameObject().activeSelf());
    EXPECT_EQ(pickupList[i]->pickupEntity.Get(), lying[i]);
    EXPECT_EQ(pickupList[i]->ammoAmount->text, game::HudText::Grouped(10 * (i + 1)));
    EXPECT_EQ(pickupList[i]->textTitle->text, cat.pistol->GetTitle());
  }
  // Walking away from the first two leaves one entry in use and the rest emptied.
  Me().RemovePickableEntity(lying[0]);
  Me().RemovePickableEntity(lying[1]);
  Step();
  // The remaining two pickups move up to entries 0 and 1. Entry 2 held lying[2] until now and has
  // to drop its pointer as well as hide.
  EXPECT_EQ(pickupList[0]->pickupEntity.Get(), lying[2]);
  EXPECT_EQ(pickupList[1]->pickupEntity.Get(), lying[3]);
  EXPECT_EQ(pickupList[1]->ammoAmount->text, "") << "the sword's ammunition is unlimited";
  EXPECT_FALSE(pickupList[2]->gameObject().activeSelf());
  EXPECT_EQ(pickupList[2]->pickupEntity.Get(), nullptr);
}

TEST_F(GameplayHud, KillNoticesStackNewestLastAndLeaveAfterTheirTime) {
  // The duration is set before the first notice. Ann's line starts at 0 and the other two at 0.5.
  // At about 1.1 seconds Ann's line alone has had its time; at about 1.7 the others are some 1.2
  // seconds old and gone too.
  feed->entryVisibleDuration = 1;
  hud->KillNotify("Ann", "Bob", cat.gun->GetId());
  StepSeconds(0.5);
  hud->KillNotify("Cid", "Dee", "NoSuchWeapon");
  hud->KillNotify("Eve", "Fay", "");
  Step();
  // This is a reference to the container's child list, which the lambda below reads by index.
  // After time moves on and lines leave, the test asks the container again.
  const auto& lines = feed->container->transform().children();
  ASSERT_EQ(lines.size(), 3u);
  auto line = [&](size_t i) { return lines[i]->GetComponent<game::UIKillNotifyEntry>(); };
  // KillNotify takes killer, victim and weapon id, while the sentence puts the victim first and
  // shows the weapon's title instead of its id.
  EXPECT_EQ(line(0)->fullKillText->text, "Bob was killed by Ann's " + cat.gun->GetTitle());
  EXPECT_EQ(line(0)->killerNameText->text, "Ann");
  EXPECT_EQ(line(0)->victimNameText->text, "Bob");
  EXPECT_EQ(line(1)->weaponNameText->text, "Unknow Weapon");
  EXPECT_FALSE(line(1)->weaponIconRawImage->enabled()) << "no icon for an unknown weapon";
  EXPECT_EQ(line(2)->killerNameText->text, "Eve");
  StepSeconds(0.6);
  ASSERT_EQ(feed->container->transform().children().size(), 2u) << "the first notice has had its second";
  EXPECT_EQ(feed->container->transform()
                .children()[0]
                ->GetComponent<game::UIKillNotifyEntry>()
                ->killerNameText->text,
            "Cid");
  StepSeconds(0.6);
  EXPECT_TRUE(feed->container->transform().children().empty());
}

TEST(UIKillNotifyEntry, NamesWithBracesAreShownAsTheyAre) {
  // The pattern's placeholders are filled without scanning the inserted names again. Replacing
  // them one after another over the whole line could turn the killer {2}x into Riflex and put the
  // killer's name inside the victim's.
  EXPECT_EQ(game::UIKillNotifyEntry::FormatLine("{1} was killed by {0}'s {2}", "{2}x", "B{0}", "Rifle"),
            "B{0} was killed by {2}x's Rifle");
  // A number with no argument behind it and a brace that is never closed are copied through
  // unchanged.
  EXPECT_EQ(game::UIKillNotifyEntry::FormatLine("{0} > {1} ({9}) {", "A", "B", "W"), "A > B ({9}) {");
}

TEST_F(GameplayHud, TheScoreTableColoursTheLocalRowAndRepeatsItBelow) {
  // The local row is known by its view id, not its name; adding 100 gives a rival an id that
  // differs from it.
  const int32_t me = game::BaseNetworkGameCharacter::LocalViewId();
  // A row begins with view id, name, team and score; team 0 reads None and team 1 Team A. The
  // middle row keeps its place in the table but is passed over in the ranking, so the third row is
  // #2.
  std::vector<game::NetworkGameScore> rows = {
      {me + 100, "Rex", 0, 1500, 3, 0, 1}, {0, "", 0, 0, 0, 0, 0}, {me, "Me", 1, 20, 1, 0, 0}};
  hud->UpdateRankings(rows);
  auto* first = scores->userRankings[0].Get();
  auto* skipped = scores->userRankings[1].Get();
  auto* mine = scores->userRankings[2].Get();
  EXPECT_EQ(first->textRank->text, "#1");
  EXPECT_EQ(first->textScore->text, "1,500");
  EXPECT_EQ(first->textTeam->text, "None");
  EXPECT_EQ(first->textName->color, engine::Color::White());
  EXPECT_EQ(skipped->textName->text, "");
  EXPECT_EQ(mine->textRank->text, "#2") << "a skipped row takes no rank";
  EXPECT_EQ(mine->textTeam->text, "Team A");
  EXPECT_EQ(mine->textName->color, mine->localTextColor);
  EXPECT_EQ(scores->localRanking->textName->text, "Me");
  EXPECT_EQ(scores->localRanking->textRank->text, "#2");
  // A shorter table clears the rows it no longer reaches.
  hud->UpdateRankings({rows[0]});
  EXPECT_EQ(mine->textName->text, "");
  EXPECT_EQ(first->textName->text, "Rex");
}

TEST_F(GameplayHud, TheMatchClockAndEndFollowTheNetworkGameManager) {
  StepSeconds(1.1);
  EXPECT_FALSE(matchEnd->activeSelf());
  // Label and manager are read after the same step, so their texts can be compared directly. The
  // check below keeps two blank strings from passing as a match.
  EXPECT_EQ(matchCountDown->text, game::HudText::MatchClock(manager->RemainsMatchTime()));
  EXPECT_FALSE(matchCountDown->text.empty()) << "a deathmatch runs against the clock";
  // Reaching the kill limit ends the match; the final panel opens.
  Me().SetKillCount(manager->gameRule()->MatchKill());
  ASSERT_TRUE(StepUntil([&] { return manager->IsMatchEnded(); }, 200));
  Step();
  EXPECT_TRUE(matchEnd->activeSelf());
}

TEST_F(GameplayHud, TheMatchEndNamesTheWinnerOrADrawWhenTheBestScoreIsShared) {
  engine::Text* result = nullptr;
  {
    engine::World::ConstructionScope construction(world);
    result = hudtest::AddText(world, "Result", matchEnd);
  }
  hud->textMatchResult = result;
  StepSeconds(1.1);
  EXPECT_EQ(result->text, "") << "nothing to say while the match runs";
  Me().SetKillCount(manager->gameRule()->MatchKill());
  ASSERT_TRUE(StepUntil([&] { return manager->IsMatchEnded(); }, 200));
  Step();
  const int32_t me = game::BaseNetworkGameCharacter::LocalViewId();
  struct Case {
    std::vector<game::NetworkGameScore> rows;
    const char* text;
  };
  // The score alone decides a draw: in the second case both leaders have 40 and it stays a draw
  // although their kills are 2 and 1. A lone leader is named, unless it is the local player, who
  // reads YOU WIN.
  const Case cases[] = {
      // An eight-second match nobody scored in: the first row is first by view id alone.
      {{{me + 100, "Rex", 0, 0, 0, 0, 0}, {me, "Me", 0, 0, 0, 0, 0}}, "DRAW"},
      {{{me, "Me", 0, 40, 2, 0, 0}, {me + 100, "Rex", 0, 40, 1, 0, 0}, {me + 101, "Kai", 0, 5, 0, 0, 0}},
       "DRAW"},
      {{{me + 100, "Rex", 0, 30, 2, 0, 0}, {me, "Me", 0, 10, 1, 0, 0}}, "WINNER: Rex"},
      {{{me, "Me", 0, 20, 2, 0, 0}, {me + 100, "Rex", 0, 10, 1, 0, 0}}, "YOU WIN"},
  };
  for (const Case& k : cases) {
    // The match stays ended through the loop, so a new ranking and one step are enough to change
    // the verdict.
    hud->UpdateRankings(k.rows);
    Step();
    EXPECT_EQ(result->text, k.text) << k.rows.size() << " rows, first " << k.rows[0].playerName;
  }
}

namespace {

// The match status with its team parts, built beside the fixture's screen.
struct MatchStatus {
  game::UIGameMatch* status = nullptr;
  engine::Text *clock = nullptr, *kills = nullptr, *teamA = nullptr;
  engine::GameObject *teamPanel = nullptr, *clockPart = nullptr, *killPart = nullptr, *scorePart = nullptr,
                     *limitsPart = nullptr;
  // The scope lasts for the whole constructor, so the objects are created and wired to the status
  // within it. The world owns them; the struct keeps plain pointers for the checks.
  explicit MatchStatus(engine::World& world) {
    engine::World::ConstructionScope construction(world);
    engine::GameObject* o = world.CreateObject("Status");
    status = o->AddComponent<game::UIGameMatch>();
    clock = hudtest::AddText(world, "Clock", o);
    kills = hudtest::AddText(world, "Kills", o);
    teamPanel = world.CreateObject("Teams", o);
    teamA = hudtest::AddText(world, "A", teamPanel);
    status->textMatchCountDown = clock;
    status->textMatchKill = kills;
    status->textTeamScoreA = teamA;
    status->teamObjects = {teamPanel};
    clockPart = world.CreateObject("ClockChip", o);
    limitsPart = world.CreateObject("Limits", o);
    // Both limit parts are children of the limits panel. The tests read activeSelf, so a part's
    // own flag is checked and not the effect of its parent.
    killPart = world.CreateObject("KillLimit", limitsPart);
    scorePart = world.CreateObject("ScoreLimit", limitsPart);
    status->clockObjects = {clockPart};
    status->killLimitObjects = {killPart};
    status->scoreLimitObjects = {scorePart};
    status->limitObjects = {limitsPart};
  }
};

struct GameplayHudTeams : GameplayHud {
  // Puts the fixture's match under the team rule while the rest of the screen stays as in
  // GameplayHud.
  game::BaseNetworkGameRule* Rule() override { return rules.tdm; }
};

}  // namespace

TEST_F(GameplayHud, TheMatchStatusShowsTheRulesLimitsAndHidesTheTeamsOfAFreeForAll) {
  MatchStatus s(world);
  StepSeconds(1.1);
  EXPECT_EQ(s.kills->text, game::HudText::Grouped(manager->gameRule()->MatchKill()));
  EXPECT_EQ(s.clock->text, game::HudText::MatchClock(manager->gameRule()->RemainsMatchTime()));
  EXPECT_FALSE(s.teamPanel->activeSelf());
}

TEST_F(GameplayHudTeams, TheMatchStatusShowsTheTeamsInATeamMatch) {
  MatchStatus s(world);
  manager->gameRule()->SetTeamScoreA(1234);
  Step();
  EXPECT_TRUE(s.teamPanel->activeSelf());
  EXPECT_EQ(s.teamA->text, "1,234");
}

TEST_F(GameplayHud, TheClockAndEachLimitShowOnlyWhenTheRuleHasThem) {
  MatchStatus s(world);
  game::BaseNetworkGameRule* rule = manager->gameRule();
  // The limits panel shows when either limit is set: 20/0 and 0/500 both open it, 0/0 closes it.
  // The clock goes by the match time.
  struct Case {
    int32_t time, kills, score;
    bool clock, killPart, scorePart, limits;
  } cases[] = {
      {300, 20, 0, true, true, false, true},   // a deathmatch: time and kills, no score limit
      {300, 0, 500, true, false, true, true},  // a score race
      {0, 0, 0, false, false, false, false},   // a battle royale: no clock, no limits
      {420, 40, 900, true, true, true, true},
  };
  for (const auto& c : cases) {
    // The rows change one running rule under one status, so parts have to come back as well as go:
    // the third row hides what the fourth shows again.
    rule->SetMatchTime(c.time);
    rule->SetMatchKill(c.kills);
    rule->SetMatchScore(c.score);
    Step();
    const std::string at =
        std::to_string(c.time) + "/" + std::to_string(c.kills) + "/" + std::to_string(c.score);
    EXPECT_EQ(s.clockPart->activeSelf(), c.clock) << at;
    EXPECT_EQ(s.killPart->activeSelf(), c.killPart) << at;
    EXPECT_EQ(s.scorePart->activeSelf(), c.scorePart) << at;
    EXPECT_EQ(s.limitsPart->activeSelf(), c.limits) << at;
  }
  // Once the match is over the clock has nothing left to count: no empty chip over the final table.
  Me().SetKillCount(rule->MatchKill());
  ASSERT_TRUE(StepUntil([&] { return manager->IsMatchEnded(); }, 200));
  Step();
  EXPECT_FALSE(s.clockPart->activeSelf());
}

TEST_F(GameplayHudTeams, TheMatchEndNamesTheTeamWithMoreKillsOrADraw) {
  engine::Text* result = nullptr;
  {
    engine::World::ConstructionScope construction(world);
    result = hudtest::AddText(world, "Result", matchEnd);
  }
  hud->textMatchResult = result;
  game::BaseNetworkGameRule* rule = manager->gameRule();
  // The end is set directly instead of being played out, and the match stays ended while the
  // totals change under it.
  rule->SetIsMatchEnded(true);
  struct Case {
    int32_t killA, killB, scoreA, scoreB;
    const char* text;
  };
  // Kills decide first and the score breaks a tie: 3 against 5 goes to team B although A leads 90
  // to 40 on score, and 4 against 4 goes to A by 60 to 20. Level on both is a draw.
  for (const Case& k : {Case{0, 0, 0, 0, "DRAW"}, Case{3, 5, 90, 40, "WINNER: TEAM B"},
                        Case{4, 4, 60, 20, "WINNER: TEAM A"}}) {
    rule->SetTeamKillA(k.killA);
    rule->SetTeamKillB(k.killB);
    rule->SetTeamScoreA(k.scoreA);
    rule->SetTeamScoreB(k.scoreB);
    Step();
    EXPECT_EQ(result->text, k.text) << k.killA << "-" << k.killB;
  }
}
