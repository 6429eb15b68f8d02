// The menu as a player uses it: every step is a click through the event system at the place the layout
// put the element, and every check reads the stored profile, the balances or what the screen shows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MenuFixture.h"
#include "engine/content/Content.h"
#include "engine/platform/Window.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/audio/AudioManager.h"
#include "game/data/PlayerSave.h"
#include "game/economy/AdService.h"
#include "game/economy/ScriptedAdProvider.h"
#include "game/economy/TimeSystem.h"
#include "game/input/UIMobileInputLayout.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/MatchRewardHandler.h"
#include "game/ui/UIAdRewardFeedback.h"
#include "game/ui/UIInGameCurrency.h"
#include "game/ui/UILastMatchResult.h"
#include "game/ui/UIMessageDialog.h"
#include "game/ui/UIPlayButton.h"
#include "game/ui/UIPurchaseDialog.h"
#include "game/ui/UIWeaponSelectEntry.h"
#include "game/ui/UIWeaponSelectList.h"

using menu_test::MenuClient;
using menu_test::MenuTest;

namespace {

// Paths are object names joined by slashes from the canvas down, and they have to match the menu
// scene letter for letter. A renamed element has to be renamed here as well as in the paths
// spelled out inside the tests.
constexpr const char* NEXT_CHARACTER = "Canvas/Preview/CharacterRow/Next";
constexpr const char* BACK_CHARACTER = "Canvas/Preview/CharacterRow/Back";
constexpr const char* CHARACTER_TITLE = "Canvas/Preview/CharacterRow/Title";
constexpr const char* CHARACTER_COUNT = "Canvas/Preview/CharacterRow/Count";
constexpr const char* SHOP_TAB = "Canvas/Side/Tabs/ShopTab";
constexpr const char* LOADOUT_TAB = "Canvas/Side/Tabs/LoadoutTab";
constexpr const char* MESSAGE = "Canvas/MessageDialog/Panel/Message";
constexpr const char* MESSAGE_OK = "Canvas/MessageDialog/Panel/Ok";
constexpr const char* CONFIRM = "Canvas/PurchaseDialog/Panel/Confirm";

// Passing true also finds a dialog that is hidden at the moment. Tests call IsVisible() on the
// result to prove that a dialog is closed, so the lookup must not depend on it being open. The
// result is used without a null check, so the loaded scene has to hold the dialog.
game::UIMessageDialog* Message(MenuClient& c) {
  return c.world.FindObjectOfType<game::UIMessageDialog>(true);
}
game::UIPurchaseDialog* Purchase(MenuClient& c) {
  return c.world.FindObjectOfType<game::UIPurchaseDialog>(true);
}

// Opens the shop on one category and clicks a part of a product's entry.
void ClickInShop(MenuClient& c, const std::string& filter, const std::string& product,
                 const std::string& part) {
  // Find gives nothing for a closed panel, so the tab is clicked only when the shop is not open
  // yet. That lets a test call this several times in a row, or from another tab.
  if (!c.Find("Canvas/Side/Shop")) c.Click(SHOP_TAB);
  c.Click("Canvas/Side/Shop/Filters/Filter" + filter);
  // The click lands where the layout put the element, and an entry further down the list may be
  // clipped. It is scrolled into view first so that the click can reach it.
  c.Reveal(c.EntryPart(product, part));
  c.Click(c.EntryPart(product, part));
}

// Buys through the Buy button and confirms. The save must already hold enough currency, or the
// purchase dialog never opens and the assertion prints the message shown instead. A failed ASSERT
// leaves only this helper, so the calling test runs on. After a success the message dialog is
// still open, and a test that goes on clicking closes it with MESSAGE_OK first.
void BuyInShop(MenuClient& c, const std::string& filter, const std::string& product) {
  ClickInShop(c, filter, product, "Buttons/Buy");
  ASSERT_TRUE(Purchase(c)->IsVisible()) << c.TextAt(MESSAGE);
  c.Click(CONFIRM);
}

// Compares ids and returns the first match as a zero-based position, or -1 when the id is not in
// the list. Callers test the sign to tell whether an item is available to the player.
template <typename T>
int PositionOf(const std::vector<T*>& list, const std::string& id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->GetId() == id) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Pins the state of a fresh profile: 500 gold, 10 gems, and the first character and head. Other
// tests build on it without setting it themselves. The boost test, for example, expects 400 gold
// after one purchase.
TEST_F(MenuTest, StartsOnTheSavedSelectionWithTheNameAndBalances) {
  MenuClient& c = Start();
  EXPECT_EQ(c.world.activeScene(), "Menu");
  EXPECT_EQ(c.TextAt(CHARACTER_TITLE), "Knight");
  // Knight and Ranger are free; Brute and Ninja are sold in the shop.
  EXPECT_EQ(c.TextAt(CHARACTER_COUNT), "1/2");
  EXPECT_EQ(c.TextAt("Canvas/Preview/HeadRow/Box/Title"), "Bare Head");
  EXPECT_EQ(c.TextAt("Canvas/TopBar/Name/Text"), game::PlayerSave::GetPlayerName());
  EXPECT_EQ(c.TextAt("Canvas/TopBar/Gold/Amount"), "500");
  EXPECT_EQ(c.TextAt("Canvas/TopBar/Gems/Amount"), "10");
  ASSERT_NE(c.menu()->characterModel(), nullptr);
  EXPECT_EQ(c.menu()->characterData()->GetId(), "Knight");
}

TEST_F(MenuTest, SteppingThroughCharactersWrapsBothWaysAndSavesEachChoice) {
  MenuClient& c = Start();
  // Own every character, so four are available.
  c.save()->AddPurchasedItem("Brute");
  c.save()->AddPurchasedItem("Ninja");
  // The two items went straight into the save without passing through the shop, so the menu is
  // told to rebuild its lists before anything is clicked.
  c.menu()->UpdateAvailableItems();
  c.Frames(1);
  // The available characters are Knight, Ranger, Brute and Ninja at positions 0 to 3. Going back
  // from 0 wraps to 3, which the counter shows one higher, as 4/4. Going forward from 3 wraps to
  // 0, shown as 1/4.
  c.Click(BACK_CHARACTER);
  EXPECT_EQ(c.TextAt(CHARACTER_COUNT), "4/4");
  EXPECT_EQ(c.TextAt(CHARACTER_TITLE), "Ninja");
  EXPECT_EQ(game::PlayerSave::GetCharacter(), 3);
  EXPECT_EQ(c.menu()->characterData()->GetId(), "Ninja");
  c.Click(NEXT_CHARACTER);
  EXPECT_EQ(c.TextAt(CHARACTER_COUNT), "1/4");
  EXPECT_EQ(game::PlayerSave::GetCharacter(), 0);
  c.Click(NEXT_CHARACTER);
  EXPECT_EQ(c.TextAt(CHARACTER_TITLE), "Ranger");
  EXPECT_EQ(game::PlayerSave::GetCharacter(), 1);
  // The head stepper works the same way on the head alone.
  c.Click("Canvas/Preview/HeadRow/Back");
  // Three heads are available, so one step back from position 0 lands on position 2, shown as 3/3.
  // The character checked below has to stay the Ranger chosen before.
  EXPECT_EQ(c.TextAt("Canvas/Preview/HeadRow/Box/Count"), "3/3");
  EXPECT_EQ(game::PlayerSave::GetHead(), 2);
  EXPECT_EQ(c.menu()->characterData()->GetId(), "Ranger");
}

TEST_F(MenuTest, BuyingWithEnoughGoldAsksFirstThenChargesAndUnlocks) {
  MenuClient& c = Start();
  // Brute costs 600, so 1000 gold pays for it and leaves 400, the balance expected after the
  // confirmation in both the save and the top bar.
  c.save()->SetCurrency("GOLD", 1000);
  ClickInShop(c, "Heroes", "Brute", "Buttons/Buy");
  ASSERT_TRUE(Purchase(c)->IsVisible());
  EXPECT_EQ(c.TextAt("Canvas/PurchaseDialog/Panel/Title"), "Buy Brute?");
  // Nothing is charged before the player confirms.
  EXPECT_EQ(c.save()->GetCurrency("GOLD"), 1000);
  c.Click(CONFIRM);
  EXPECT_FALSE(Purchase(c)->IsVisible());
  EXPECT_EQ(c.save()->GetCurrency("GOLD"), 400);
  EXPECT_TRUE(c.save()->GetPurchasedItems().Contains("Brute"));
  ASSERT_TRUE(Message(c)->IsVisible());
  EXPECT_EQ(c.TextAt(MESSAGE), "Brute is yours!");
  EXPECT_GE(PositionOf(game::GameInstance::AvailableCharacters(), "Brute"), 0);
  EXPECT_EQ(c.TextAt("Canvas/TopBar/Gold/Amount"), "400");
  c.Click(MESSAGE_OK);
  EXPECT_FALSE(Message(c)->IsVisible());
  // Buying does not equip: the Knight is still selected at position 1, while the total has grown
  // from 2 to 3.
  EXPECT_EQ(c.TextAt(CHARACTER_COUNT), "1/3");
  // Bought once: the entry now reads as owned and cannot be bought again.
  EXPECT_EQ(c.TextAt("Canvas/Side/Shop/Products/Content/ShopEntry/Buttons/Buy/Price"), "Owned");
  EXPECT_FALSE(c.EntryPart("Brute", "Buttons/Buy")->GetComponent<engine::Button>()->interactable);
}

// The balance is checked before the purchase dialog opens, so a player who cannot pay gets the
// message in its place and never reaches a confirm button. The balance, the purchased items and
// the available characters must all stay as they were.
TEST_F(MenuTest, BuyingWithTooLittleGoldSaysWhatIsMissingAndChangesNothing) {
  MenuClient& c = Start();
  c.save()->SetCurrency("GOLD", 100);
  ClickInShop(c, "Heroes", "Brute", "Buttons/Buy");
  EXPECT_FALSE(Purchase(c)->IsVisible());
  ASSERT_TRUE(Message(c)->IsVisible());
  EXPECT_EQ(c.TextAt(MESSAGE), "Not enough Gold. Brute costs 600G and you have 100G.");
  EXPECT_EQ(c.save()->GetCurrency("GOLD"), 100);
  EXPECT_FALSE(c.save()->GetPurchasedItems().Contains("Brute"));
  EXPECT_LT(PositionOf(game::GameInstance::AvailableCharacters(), "Brute"), 0);
  // A pack sold for either currency names both prices.
  c.Click(MESSAGE_OK);
  // The gold is still 100 from the refused purchase. With 5 of 20 gems and 100 of 800 gold neither
  // currency can pay, which is why the message lists both prices and both balances.
  c.save()->SetCurrency("GEM", 5);
  ClickInShop(c, "Packs", "StarterPack", "Buttons/Buy");
  EXPECT_EQ(c.TextAt(MESSAGE),
            "Not enough currency. Starter Pack costs 20\u2666 or 800G and you have 5\u2666 and 100G.");
}

// The second Start stands for the restart, so everything checked after it has to come from what
// the first run stored. The inner block keeps the first client's reference out of reach by then.
TEST_F(MenuTest, EquippingABoughtCharacterAndAWeaponIsKeptAcrossARestart) {
  {
    MenuClient& c = Start();
    c.save()->SetCurrency("GOLD", 1000);
    BuyInShop(c, "Heroes", "Brute");
    c.Click(MESSAGE_OK);
    c.Reveal(c.EntryPart("Brute", "Buttons/Actions/Equip"));
    c.Click(c.EntryPart("Brute", "Buttons/Actions/Equip"));
    EXPECT_EQ(c.TextAt(CHARACTER_TITLE), "Brute");
    // The bought character takes position 2 behind the two free ones, Knight at 0 and Ranger at 1.
    EXPECT_EQ(game::PlayerSave::GetCharacter(), 2);
    EXPECT_FALSE(c.EntryPart("Brute", "Buttons/Actions/Equip")->GetComponent<engine::Button>()->interactable);

    c.Click(LOADOUT_TAB);
    auto* weapons = c.world.FindObjectOfType<game::UIWeaponSelectList>();
    ASSERT_NE(weapons, nullptr);
    game::UIWeaponSelectEntry* shotgun = nullptr;
    // The entry is looked up by weapon id and not by position, so the order of the list does not
    // matter here. The pointer stays null when the shotgun is not listed, and the assertion stops
    // the test before it is used.
    for (auto* e : weapons->Entries())
      if (e->weaponData->GetId() == "Shotgun") shotgun = e;
    ASSERT_NE(shotgun, nullptr);
    c.Click(&shotgun->selectWeaponButton->gameObject());
    EXPECT_TRUE(shotgun->IsSelected());
    EXPECT_EQ(shotgun->textSelectWeaponButton->text, "Selected");
    EXPECT_EQ(c.menu()->weaponData()->GetId(), "Shotgun");

    // The click gives the name field the focus that the typed text needs. The frames after it let
    // the event system deliver the letter and the field store the new name.
    c.Click("Canvas/TopBar/Name");
    c.world.Service<engine::EventSystem>().TypeText("X");
    c.Frames(2);
  }
  const std::string name = game::PlayerSave::GetPlayerName();
  // Only the last letter is checked, because the name the profile started with is not fixed by
  // this test. The whole name is compared after the restart instead.
  EXPECT_EQ(name.back(), 'X');

  MenuClient& again = Start();
  EXPECT_EQ(again.TextAt(CHARACTER_TITLE), "Brute");
  EXPECT_EQ(again.TextAt(CHARACTER_COUNT), "3/3");
  EXPECT_EQ(again.menu()->characterData()->GetId(), "Brute");
  EXPECT_EQ(again.menu()->weaponData()->GetId(), "Shotgun");
  EXPECT_EQ(again.TextAt("Canvas/TopBar/Name/Text"), name);
  // 1000 gold less the 600 paid for Brute. Equipping and renaming cost nothing.
  EXPECT_EQ(again.save()->GetCurrency("GOLD"), 400);
  EXPECT_TRUE(again.save()->GetPurchasedItems().Contains("Brute"));
}

TEST_F(MenuTest, StoredPositionsKeepNamingTheSameItemsWhenAPurchaseShiftsTheLists) {
  MenuClient& c = Start();
  // The default loadout: Rifle (slot 0), Pistol (slot 1) and Sword (slot 2) of Rifle, Shotgun, Pistol, Sword.
  ASSERT_EQ(game::GameInstance::GetAvailableWeapon(game::PlayerSave::GetWeapons()[1])->GetId(), "Pistol");
  c.save()->SetCurrency("GOLD", 2000);
  // The sniper rifle sits before the pistol in the catalogue: buying it shifts the pistol's position.
  BuyInShop(c, "Weapons", "Sniper");
  // The save holds positions in the list of available weapons, one per slot, here 0, 2 and 3. With
  // the sniper rifle in front of them the pistol moves from 2 to 3 and the sword from 3 to 4, so
  // the purchase has to rewrite the stored numbers. A 2 left in slot 1 would name the weapon
  // before the pistol.
  auto saved = game::PlayerSave::GetWeapons();
  EXPECT_EQ(game::GameInstance::GetAvailableWeapon(saved[0])->GetId(), "Rifle");
  EXPECT_EQ(game::GameInstance::GetAvailableWeapon(saved[1])->GetId(), "Pistol");
  EXPECT_EQ(game::GameInstance::GetAvailableWeapon(saved[2])->GetId(), "Sword");
}

TEST_F(MenuTest, TryingOnAHeadChangesThePreviewButNotTheSave) {
  MenuClient& c = Start();
  // A try-on changes only what the menu previews. The menu's own head and character then differ
  // from the positions in PlayerSave until the stored selection is loaded again, which drops both
  // try-ons at once.
  ClickInShop(c, "Heads", "HeadCrown", "Buttons/Actions/Try");
  EXPECT_EQ(c.menu()->headData()->GetId(), "HeadCrown");
  EXPECT_EQ(game::PlayerSave::GetHead(), 0);
  ClickInShop(c, "Heroes", "Ninja", "Buttons/Actions/Try");
  EXPECT_EQ(c.menu()->characterData()->GetId(), "Ninja");
  EXPECT_EQ(game::PlayerSave::GetCharacter(), 0);
  // Loading again shows what is saved.
  c.menu()->OnClickLoadData();
  EXPECT_EQ(c.menu()->headData()->GetId(), "HeadBare");
  EXPECT_EQ(c.menu()->characterData()->GetId(), "Knight");
}

TEST_F(MenuTest, TheEquipButtonOfTheSelectedCharacterIsGreyedOutAndMovesWithTheChoice) {
  MenuClient& c = Start();
  c.Click(SHOP_TAB);
  c.Click("Canvas/Side/Shop/Filters/FilterHeroes");
  // Looks the button up anew on each call, so the checks after the click read the entry as it is
  // then and do not rely on a pointer taken earlier.
  auto equip = [&](const char* id) {
    return c.EntryPart(id, "Buttons/Actions/Equip")->GetComponent<engine::Button>();
  };
  EXPECT_FALSE(equip("Knight")->interactable);
  EXPECT_TRUE(equip("Ranger")->interactable);
  c.Reveal(&equip("Ranger")->gameObject());
  c.Click(&equip("Ranger")->gameObject());
  EXPECT_EQ(game::PlayerSave::GetCharacter(), 1);
  EXPECT_TRUE(equip("Knight")->interactable);
  EXPECT_FALSE(equip("Ranger")->interactable);
  // A locked character offers a try-on instead of an equip button.
  EXPECT_FALSE(c.EntryPart("Brute", "Buttons/Actions/Equip")->activeSelf());
  EXPECT_TRUE(c.EntryPart("Brute", "Buttons/Actions/Try")->activeSelf());
}

TEST_F(MenuTest, ASideArmChoiceLeavesThePreviewHoldingThePrimaryWeapon) {
  MenuClient& c = Start();
  c.save()->SetCurrency("GOLD", 1000);
  // The blaster is not part of the default loadout, and without it the sidearm list would hold the
  // pistol alone and leave nothing to switch to.
  BuyInShop(c, "Weapons", "Blaster");
  c.Click(MESSAGE_OK);
  c.Click(LOADOUT_TAB);
  c.Click("Canvas/Side/Loadout/Slots/WeaponSidearm");
  auto* weapons = c.world.FindObjectOfType<game::UIWeaponSelectList>();
  // The slot button sets which slot the list fills: 1 is the sidearm, 0 the primary weapon. A
  // choice made in the list is stored for that slot only.
  ASSERT_EQ(weapons->equipPosition, 1);
  std::vector<std::string> listed;
  for (auto* e : weapons->Entries()) listed.push_back(e->weaponData->GetId());
  // The player also owns Rifle, Shotgun and Sword, but the list offers only what fits the sidearm
  // slot. The click below relies on this order, with the blaster second.
  EXPECT_EQ(listed, (std::vector<std::string>{"Pistol", "Blaster"}));
  c.Click(&weapons->Entries()[1]->selectWeaponButton->gameObject());
  EXPECT_EQ(game::GameInstance::GetAvailableWeapon(game::PlayerSave::GetWeapons()[1])->GetId(), "Blaster");
  EXPECT_EQ(c.menu()->weaponData()->GetId(), "Rifle");
}

TEST_F(MenuTest, TheOnlineEntryLeadsToTheLobby) {
  MenuClient& c = Start();
  c.Click("Canvas/Play/PlayOnline");
  c.Frames(2);
  EXPECT_EQ(c.world.activeScene(), "Lobby");
  EXPECT_NE(c.world.Find("Canvas/Disconnected/Card/ConnectServer"), nullptr);
}

TEST_F(MenuTest, AnEntryWhoseSceneIsMissingSaysWhyAndStaysInTheMenu) {
  MenuClient& c = Start();
  // Every scene the menu leads to ships with the game; an entry pointed elsewhere shows the fault.
  auto* online = c.Get<game::UIPlayButton>("Canvas/Play/PlayOnline");
  ASSERT_NE(online, nullptr);
  // The button reads its scene name when it is clicked, so changing the field on this one instance
  // is enough to reach the failure path.
  online->lobbyScene = "NoSuchLobby";
  c.Click("Canvas/Play/PlayOnline");
  ASSERT_TRUE(Message(c)->IsVisible());
  EXPECT_EQ(c.TextAt(MESSAGE), "Online play is not available in this build yet (no scene \"NoSuchLobby\").");
  // A few more frames run before the scene is checked, so that a scene change that was merely
  // delayed would still be caught.
  c.Frames(5);
  EXPECT_EQ(c.world.activeScene(), "Menu");
  c.Click(MESSAGE_OK);
}

TEST_F(MenuTest, OfflinePlayStartsTheFirstMapsMatchAgainstBots) {
  MenuClient& c = Start();
  c.Click("Canvas/Play/PlayOffline");
  // Gives the scene change, the start of the match and the spawning of the characters time to
  // finish before the checks.
  c.Frames(30);
  EXPECT_EQ(c.world.activeScene(), "Arena01");
  auto* manager = game::GameNetworkManager::Singleton();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(manager->gameRule(), nullptr);
  EXPECT_EQ(manager->gameRule()->name(), "DeathMatch");
  EXPECT_TRUE(manager->MasterStarted());
  // The player and the rule's own bots.
  EXPECT_EQ(static_cast<int>(manager->Characters().size()), 1 + manager->gameRule()->botCount);
  ASSERT_NE(game::BaseNetworkGameCharacter::Local(), nullptr);
  // The name has to travel from the stored profile to the character spawned in the match.
  EXPECT_EQ(game::BaseNetworkGameCharacter::Local()->playerName(), game::PlayerSave::GetPlayerName());
}

TEST_F(MenuTest, AudioSettingsAreStoredAndShownAgainAfterARestart) {
  {
    MenuClient& c = Start();
    c.Click("Canvas/TopBar/SettingsButton");
    ASSERT_NE(c.Find("Canvas/Settings/Panel"), nullptr);
    // Music starts switched on, so a single click has to turn it off. The audio manager is asked
    // as well, since the toggle alone would not prove that the setting reached it.
    auto* toggle = c.Get<engine::Toggle>("Canvas/Settings/Panel/Bgm/Toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isOn);
    c.Click("Canvas/Settings/Panel/Bgm/Toggle");
    EXPECT_FALSE(game::AudioManager::Singleton()->GetVolumeIsOn("BGM"));
    // A press a quarter along the effects slider sets a quarter.
    auto* slider = c.Find("Canvas/Settings/Panel/Sfx/Slider")->GetComponent<engine::RectTransform>();
    const engine::Rect r = slider->screenRect();
    auto& events = c.world.Service<engine::EventSystem>();
    // Screen position a quarter of the way along the slider and halfway up it. On a slider 200
    // wide that starts at x = 300 the press lands at 350. Down and up at the same point make a
    // plain press without a drag.
    const engine::Vec2 at{r.x + r.width * 0.25f, r.y + r.height / 2};
    events.Push(engine::PointerInput::Down(-1, at));
    events.Push(engine::PointerInput::Up(-1, at));
    c.Frames(2);
    EXPECT_NEAR(game::AudioManager::Singleton()->GetVolumeLevelSetting("SFX"), 0.25f, 0.03f);
    c.Click("Canvas/Settings/Panel/Close");
    EXPECT_EQ(c.Find("Canvas/Settings/Panel"), nullptr);
  }
  MenuClient& again = Start();
  again.Click("Canvas/TopBar/SettingsButton");
  EXPECT_FALSE(again.Get<engine::Toggle>("Canvas/Settings/Panel/Bgm/Toggle")->isOn);
  EXPECT_NEAR(again.Get<engine::Slider>("Canvas/Settings/Panel/Sfx/Slider")->value, 0.25f, 0.03f);
  // The master toggle was never touched, so it must still be on. This catches a store or load that
  // mixes up the channels.
  EXPECT_TRUE(again.Get<engine::Toggle>("Canvas/Settings/Panel/Master/Toggle")->isOn);
}

TEST_F(MenuTest, ABoostBoughtWithGoldRunsItsTimerAndCannotBeBoughtTwice) {
  MenuClient& c = Start();
  c.Click("Canvas/Side/Tabs/BoostTab");
  c.Click("Canvas/Side/Boosts/Laser/BuyGold");
  // The fresh profile holds 500 gold, so the boost costs 100.
  EXPECT_EQ(c.save()->GetCurrency("GOLD"), 400);
  auto* time = game::TimeSystem::Instance();
  ASSERT_NE(time, nullptr);
  EXPECT_TRUE(time->LaserBonus);
  EXPECT_FALSE(c.Get<engine::Button>("Canvas/Side/Boosts/Laser/BuyGold")->interactable);
  // Lets the countdown run before the label is compared with the formatted remaining time. A label
  // written only once, at the purchase, would no longer match.
  c.world.Advance(2.0);
  EXPECT_EQ(c.TextAt("Canvas/Side/Boosts/Laser/Time"),
            game::TimeSystem::FormatRemainTime(time->LaserBonusRemainTime));
  EXPECT_LT(time->LaserBonusRemainTime, 600);
  EXPECT_EQ(c.TextAt("Canvas/Side/Boosts/Speed/Time"), "00:00");
}

TEST_F(MenuTest, AProductSoldForGemsTooOffersBothPricesAndTheGemButtonChargesGems) {
  MenuClient& c = Start();
  c.save()->SetCurrency("GOLD", 500);
  c.save()->SetCurrency("GEM", 50);
  c.Click(SHOP_TAB);
  c.Click("Canvas/Side/Shop/Filters/FilterHeroes");
  auto rect = [&](const std::string& product, const std::string& part) {
    return c.EntryPart(product, part)->GetComponent<engine::RectTransform>()->screenRect();
  };
  auto text = [&](const std::string& product, const std::string& part) {
    return c.EntryPart(product, part)->GetComponent<engine::Text>()->text;
  };
  // The ninja is sold for gold or gems: try-on, gem and gold buttons stand side by side in one row.
  ASSERT_TRUE(c.EntryPart("Ninja", "Buttons/BuyGem")->activeSelf());
  // The expected texts come from the product itself, so a changed price does not break the test.
  // It checks that each button shows the price in its own currency.
  EXPECT_EQ(text("Ninja", "Buttons/BuyGem/Price"), c.Entry("Ninja")->InGameProduct()->GetPriceText("GEM"));
  EXPECT_EQ(text("Ninja", "Buttons/Buy/Price"), c.Entry("Ninja")->InGameProduct()->GetPriceText());
  const engine::Rect tryOn = rect("Ninja", "Buttons/Actions"), gem = rect("Ninja", "Buttons/BuyGem"),
                     gold = rect("Ninja", "Buttons/Buy");
  // The space between the gem and gold buttons serves as the measure for the other gaps. With the
  // gem button at x = 100, 60 wide, and the gold button at 170, the gap is 10, and the try-on
  // button must then end at 90.
  const float gap = gold.x - (gem.x + gem.width);
  EXPECT_GT(gap, 0);
  EXPECT_NEAR(gem.x - (tryOn.x + tryOn.width), gap, 0.5);
  // A gold-only character hides the gem button and its row closes up: try-on right beside the price.
  EXPECT_FALSE(c.EntryPart("Brute", "Buttons/BuyGem")->activeSelf());
  const engine::Rect bruteTry = rect("Brute", "Buttons/Actions"), bruteGold = rect("Brute", "Buttons/Buy");
  EXPECT_NEAR(bruteGold.x - (bruteTry.x + bruteTry.width), gap, 0.5);
  // The right edges line up between entries, so hiding the gem button moves the try-on button over
  // and leaves the price where it was.
  EXPECT_NEAR(bruteGold.x + bruteGold.width, gold.x + gold.width, 0.5);

  c.Reveal(c.EntryPart("Ninja", "Buttons/BuyGem"));
  c.Click(c.EntryPart("Ninja", "Buttons/BuyGem"));
  ASSERT_TRUE(Purchase(c)->IsVisible()) << c.TextAt(MESSAGE);
  c.Click(CONFIRM);
  // Relies on the gem price being the last one in the ninja's price list. The gold balance must
  // stay at 500, which shows that the gem button did not charge the other currency.
  EXPECT_EQ(c.save()->GetCurrency("GEM"), 50 - c.Entry("Ninja")->InGameProduct()->Prices().back().second);
  EXPECT_EQ(c.save()->GetCurrency("GOLD"), 500);
  EXPECT_TRUE(c.save()->GetPurchasedItems().Contains("Ninja"));
  c.Click(MESSAGE_OK);
  // Owned: one "Owned" button is left, the gem offer is gone.
  EXPECT_FALSE(c.EntryPart("Ninja", "Buttons/BuyGem")->activeSelf());
  EXPECT_EQ(text("Ninja", "Buttons/Buy/Price"), "Owned");
}

TEST_F(MenuTest, AWatchedVideoSaysWhatItGaveAndAnUnfinishedOneThatItGaveNothing) {
  constexpr const char* FREE_GOLD = "Canvas/TopBar/FreeGold";
  struct Case {
    game::ScriptedAdOutcome outcome;
    bool rewarded;
    std::string message;  // "" for a finished video: it names the reward drawn
  } cases[] = {
      {game::ScriptedAdOutcome::Finished, true, ""},
      {game::ScriptedAdOutcome::Skipped, false, "Watch the whole video to get the reward."},
      {game::ScriptedAdOutcome::Failed, false, "No video is ready right now. Try again in a moment."},
  };
  // Each outcome gets its own client, and the provider is set after Start because the ad service
  // belongs to that client's world.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    MenuClient& c = Start();
    c.world.Service<game::AdService>().SetProvider(std::make_unique<game::ScriptedAdProvider>(k.outcome));
    c.Frames(1);
    // The balances are read before the click and only the difference is judged, so a reward kept
    // from an earlier case cannot disturb a later one.
    const int gold = c.save()->GetCurrency("GOLD"), gems = c.save()->GetCurrency("GEM");
    c.Click(FREE_GOLD);
    c.Frames(2);
    ASSERT_TRUE(Message(c)->IsVisible());
    const int goldGained = c.save()->GetCurrency("GOLD") - gold,
              gemsGained = c.save()->GetCurrency("GEM") - gems;
    // The reward is drawn, so the test cannot know it beforehand: exactly one of the two balances
    // must have grown, and the message is built from that growth. Going from 500 to 550 gold
    // expects "You got 50 Gold!". The number is written without a thousands separator, which fits
    // amounts under 1,000.
    if (k.rewarded) {
      // The message names exactly what reached the balances.
      ASSERT_TRUE((goldGained > 0) != (gemsGained > 0));
      const std::string expected = goldGained > 0 ? "You got " + std::to_string(goldGained) + " Gold!"
                                                  : "You got " + std::to_string(gemsGained) + " Gems!";
      EXPECT_EQ(c.TextAt(MESSAGE), expected);
    } else {
      EXPECT_EQ(goldGained, 0);
      EXPECT_EQ(gemsGained, 0);
      EXPECT_EQ(c.TextAt(MESSAGE), k.message);
    }
  }
}

TEST_F(MenuTest, ARewardIsToldInOneSentenceWithTheCurrenciesNames) {
  MenuClient& c = Start();
  ASSERT_TRUE(c.ok);
  game::InGameProductData* knight = game::GameInstance::AvailableCharacters().front();
  // Builds a reward from plain lists, so that each case below fits on one line.
  auto reward = [](std::vector<game::InGameCurrency> currencies,
                   std::vector<game::InGameProductData*> items) {
    game::AdsReward r;
    r.currencies = std::move(currencies);
    for (auto* i : items) r.items.emplace_back(i);
    return r;
  };
  // Currencies come first and items after them, separated by commas with "and" before the last
  // part. Thousands are grouped, and an amount of zero is left out. When nothing remains the text
  // is empty.
  struct Case {
    game::AdsReward reward;
    std::string told;
  } cases[] = {
      {reward({{"GOLD", 1500}}, {}), "You got 1,500 Gold!"},
      {reward({{"GOLD", 100}, {"GEM", 5}}, {knight}), "You got 100 Gold, 5 Gems and Knight!"},
      {reward({}, {knight}), "You got Knight!"},
      // Nothing to tell: no dialog.
      {reward({{"GOLD", 0}}, {}), ""},
      {reward({}, {}), ""},
  };
  for (const Case& k : cases) EXPECT_EQ(game::UIAdRewardFeedback::DescribeReward(k.reward), k.told);
}

TEST_F(MenuTest, BackFromAMatchTheMenuShowsTheRankAndTheRewardAndCreditsItOnce) {
  MenuClient& c = Start();
  auto* brute = c.world.Service<engine::Content>().Find<game::InGameProductData>("Brute");
  ASSERT_NE(brute, nullptr);
  game::AdsReward won;
  won.currencies = {{"GOLD", 250}};
  won.items.emplace_back(brute);
  // This is the only entry in the list for the second place, so the outcome of the draw is fixed.
  won.randomWeight = 1;
  // The reward list is ordered by rank, so the second place takes the second element. The first is
  // left empty, and picking the wrong place would therefore show and pay nothing.
  game::MatchReward second;
  second.rewards = {won};
  // The match ended second; the menu scene loads again in the same runtime.
  game::MatchRewardHandler::SetRewards(2, {game::MatchReward{}, second});
  // Read before the scene loads, because loading the menu is what pays the reward out. The balance
  // is already 250 higher before Continue is clicked.
  const int gold = c.save()->GetCurrency("GOLD");
  ASSERT_TRUE(c.world.LoadScene("Menu"));
  c.Frames(3);
  engine::GameObject* screen = c.Find("Canvas/LastMatchResult");
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->activeInHierarchy());
  EXPECT_EQ(c.TextAt("Canvas/LastMatchResult/Panel/Rank"), "2");
  engine::GameObject* rewards = c.Find("Canvas/LastMatchResult/Panel/Rewards");
  ASSERT_NE(rewards, nullptr);
  const auto& shown = rewards->transform().children();
  // One card for the gold and one for Brute, in that order. The count is asserted because the
  // lines below index both.
  ASSERT_EQ(shown.size(), 2u);
  auto* currency = shown[0]->GetComponent<game::UIInGameCurrency>();
  ASSERT_NE(currency, nullptr);
  EXPECT_EQ(currency->currency.amount, 250);
  EXPECT_EQ(c.TextAt("Canvas/LastMatchResult/Panel/Rewards/RewardItem/Title"), "Brute");
  // Both cards sit inside the dialog, side by side, centred under the rank.
  const engine::Rect panel =
      c.Find("Canvas/LastMatchResult/Panel")->GetComponent<engine::RectTransform>()->screenRect();
  const engine::Rect first = shown[0]->GetComponent<engine::RectTransform>()->screenRect();
  const engine::Rect last = shown[1]->GetComponent<engine::RectTransform>()->screenRect();
  EXPECT_GE(first.x, panel.x);
  EXPECT_LE(first.x + first.width, last.x);
  EXPECT_LE(last.x + last.width, panel.x + panel.width);
  // The middle of the pair must be the middle of the panel. Cards from 500 to 630 and from 650 to
  // 780 have their middle at 640, as does a panel that starts at 400 and is 480 wide.
  EXPECT_NEAR((first.x + last.x + last.width) / 2, panel.x + panel.width / 2, 1.0);
  EXPECT_EQ(c.save()->GetCurrency("GOLD"), gold + 250);
  EXPECT_TRUE(c.save()->GetPurchasedItems().Contains("Brute"));
  c.Click("Canvas/LastMatchResult/Panel/Continue");
  EXPECT_FALSE(screen->activeInHierarchy());
  // Credited once: the next visit of the menu neither shows nor pays it again.
  ASSERT_TRUE(c.world.LoadScene("Menu"));
  c.Frames(3);
  // Searches hidden objects too, so that a result screen that is present but closed can be told
  // from one missing from the scene.
  auto* again = c.world.FindObjectOfType<game::UILastMatchResult>(true);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->gameObject().activeInHierarchy());
  EXPECT_EQ(c.save()->GetCurrency("GOLD"), gold + 250);
}

TEST_F(MenuTest, TheSettingsLeadToTheTouchControlsLayoutAndItsBackButtonReturns) {
  MenuClient& c = Start();
  c.Click("Canvas/TopBar/SettingsButton");
  c.Click("Canvas/Settings/Panel/Controls");
  c.Frames(2);
  ASSERT_EQ(c.world.activeScene(), "ControlsLayout");
  auto* layout = c.world.FindObjectOfType<game::UIMobileInputLayout>();
  ASSERT_NE(layout, nullptr);
  // Calls the handler directly instead of clicking the button, so this covers the way back to the
  // menu and not where the button sits.
  layout->Back();
  c.Frames(3);
  EXPECT_EQ(c.world.activeScene(), "Menu");
}

TEST_F(MenuTest, EveryButtonIsOnScreenAndThePanelsLeaveThePreviewFreeOnEachScreenShape) {
  struct Shape {
    int width, height;
  } shapes[] = {{1280, 720}, {1920, 1080}, {1080, 1920}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    MenuClient& c = Start(s.width, s.height);
    // Opens the shop so that its panel and filter buttons are on screen and take part in the
    // checks.
    c.Click(SHOP_TAB);
    const engine::Rect screen{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    // Half a pixel of overhang is allowed on every side for rounding in the layout. A button that
    // belongs to a product entry is skipped, since its list may have scrolled it beyond the edge.
    for (auto* b : c.world.FindObjectsOfType<engine::Button>()) {
      const engine::Rect r = b->GetComponent<engine::RectTransform>()->screenRect();
      // Entries scrolled out of their list are clipped, not off screen.
      if (b->gameObject().GetComponentInParent<game::UIProductData>()) continue;
      EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= screen.width + 0.5f &&
                  r.y + r.height <= screen.height + 0.5f)
          << b->gameObject().name() << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    const engine::Rect side = c.Find("Canvas/Side")->GetComponent<engine::RectTransform>()->screenRect();
    const engine::Rect stage =
        c.Find("Canvas/Preview/CharacterRow")->GetComponent<engine::RectTransform>()->screenRect();
    // Two rectangles overlap only when their intersection has both a positive width and a positive
    // height, so one of them at zero or below is enough to pass. Merely touching edges are fine.
    const engine::Rect both = side.Intersect(stage);
    EXPECT_TRUE(both.width <= 0 || both.height <= 0) << "the character's name row lies under the side panel";
    // Readable on a phone: body text is at least 14 screen pixels high.
    const float scale = c.Find("Canvas/Side/Tabs/ShopTab/Label")->transform().lossyScale().y;
    // The scale includes that of every parent, the canvas among them. Text 16 units high reaches
    // 14 pixels at a scale of 0.875, so a smaller canvas scale on any of the shapes fails here.
    EXPECT_GE(16 * scale, 14.f);
  }
}
