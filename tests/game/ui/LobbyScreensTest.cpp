// The lobby screens on the shipped Lobby scene, without a server: the create dialog (maps, rules,
// limits, the normalised member count, applying), the room list with its filters and rows, region rows,
// the matchmaking presets and clock, and the error dialog's wording.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Log.h"
#include "engine/network/NetworkService.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "game/data/GameInstance.h"
#include "game/data/GameRuleData.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/LobbyFixture.h"
#include "game/ui/UIEnterPassword.h"
#include "game/ui/UIGameCreate.h"
#include "game/ui/UILobbyButton.h"
#include "game/ui/UIMatchMaking.h"
#include "game/ui/UIMessageDialog.h"
#include "game/ui/UINetworkClientError.h"
#include "game/ui/UINetworkLoading.h"
#include "game/ui/UINetworking.h"
#include "game/ui/UINetworkingEntry.h"
#include "game/ui/UIRegionEntry.h"

using lobby_test::LobbyClient;

namespace {

// Copies the labels in the dropdown's order, so a comparison checks order as well as content.
std::vector<std::string> Options(const engine::Dropdown& d) {
  std::vector<std::string> out;
  for (const auto& o : d.options) out.push_back(o.text);
  return out;
}

// The reference is to the world's own manager, so changes made by the dialogs show through it. The
// check is an EXPECT because the fatal ASSERT macros need a function that returns void.
game::SimpleNetworkManager& Manager(LobbyClient& c) {
  auto* m = c.world.Instance<game::SimpleNetworkManager>();
  EXPECT_NE(m, nullptr);
  return *m;
}

// A null object counts as hidden. The object's own flag is read and not its parents', so a part
// can be judged apart from the screen around it.
bool Shown(const engine::GameObject* o) {
  return o && o->activeSelf();
}

}  // namespace

TEST(LobbyCreateDialog, OffersEveryMapButTheBattleRoyaleOneEachWithItsRulesAndTheirLimits) {
  LobbyClient c;
  ASSERT_TRUE(c.ok);
  c.Click("Canvas/Disconnected/Card/Offline");  // the lobby opens its room actions
  c.Click("Canvas/Connected/Actions/Column/Create");
  auto* d = c.Screen<game::UIGameCreate>();
  ASSERT_TRUE(d->IsVisible());

  // The expected names come from the game's own catalogue, in its order, less the battle royale
  // scene. The count of two is what makes the map indices 0 and 1 below valid.
  std::vector<std::string> expected;
  for (const auto& map : c.world.Instance<game::BaseNetworkGameInstance>()->maps)
    if (map.scene.sceneName != "BRMap01") expected.push_back(map.mapName);
  ASSERT_EQ(expected.size(), 2u) << "the shipped catalogue has two maps besides the battle royale one";
  EXPECT_EQ(Options(*d->mapList), expected);
  // Nothing has been chosen yet: opening the dialog is enough to select the first map and pass its
  // scene to the manager.
  EXPECT_EQ(Manager(c).onlineScene.sceneName, "Arena01");
  EXPECT_EQ(Options(*d->gameRuleList), (std::vector<std::string>{"Deathmatch", "Free For All"}));

  struct Case {
    int map, rule;
    const char* scene;
    bool bots, time, kill, score;
  } cases[] = {
      {0, 0, "Arena01", true, true, true, false},    // deathmatch: bots, time and kills
      {0, 1, "Arena01", true, false, false, false},  // free for all: bots only
      {1, 0, "Team01", true, true, true, false},     // team deathmatch
  };
  for (const auto& k : cases) {
    // The map has to be set before the rule, because the rule list belongs to the chosen map:
    // index 0 means Deathmatch on the first map and the team rule on the second.
    d->mapList->SetValue(k.map);
    d->gameRuleList->SetValue(k.rule);
    const std::string where = "map " + std::to_string(k.map) + " rule " + std::to_string(k.rule);
    EXPECT_EQ(Manager(c).onlineScene.sceneName, k.scene) << where;
    EXPECT_EQ(Shown(d->containerBotCount.Get()), k.bots) << where;
    EXPECT_EQ(Shown(d->containerMatchTime.Get()), k.time) << where;
    EXPECT_EQ(Shown(d->containerMatchKill.Get()), k.kill) << where;
    EXPECT_EQ(Shown(d->containerMatchScore.Get()), k.score) << where;
    game::GameRuleData* rule = d->SelectedRule();
    ASSERT_NE(rule, nullptr) << where;
    // Choosing a rule refills the inputs with its defaults, even where the container is hidden, as
    // the match time is for free for all.
    EXPECT_EQ(d->inputBotCount->text, std::to_string(rule->defaultBotCount)) << where;
    EXPECT_EQ(d->inputMatchTime->text, std::to_string(rule->defaultMatchTime)) << where;
  }
}

TEST(LobbyCreateDialog, TheMemberCountIsNormalisedAsItIsTyped) {
  LobbyClient c;
  auto* d = c.Screen<game::UIGameCreate>();
  d->Show();
  // The count is held between 1 and the limit and then, where it must be even, rounded down. That
  // explains the pair 1 and 0: 1 passes the lower bound and then loses one to become even. 7 turns
  // into 6 the same way, while 40 and 300 both stop at 32.
  struct Case {
    uint8_t limit;
    bool even;
    const char* typed;
    const char* shown;
  } cases[] = {
      {32, false, "40", "32"}, {32, false, "0", "1"}, {32, false, "7", "7"},  {32, false, "300", "32"},
      {32, true, "7", "6"},    {32, true, "1", "0"},  {32, true, "12", "12"}, {16, false, "20", "16"},
  };
  for (const auto& k : cases) {
    // Both settings are in place before the text is set, because the change of text is what runs
    // the normalisation.
    d->maxPlayerCustomizable = k.limit;
    d->maxPlayerMustBeEvenNumber = k.even;
    d->inputMaxPlayer->SetText(k.typed);
    EXPECT_EQ(d->inputMaxPlayer->text, k.shown)
        << k.typed << " with limit " << int(k.limit) << (k.even ? " even" : "");
  }
  // A field left empty settles on the limit once the edit ends.
  d->maxPlayerCustomizable = 32;
  d->maxPlayerMustBeEvenNumber = false;
  d->inputMaxPlayer->ActivateInputField();
  // While the field is active an empty text is left alone, so a player can clear it and type a new
  // number; leaving the field is what fills in the limit.
  d->inputMaxPlayer->SetText("");
  EXPECT_EQ(d->inputMaxPlayer->text, "");
  d->inputMaxPlayer->DeactivateInputField();
  EXPECT_EQ(d->inputMaxPlayer->text, "32");
  // A limit that is not a whole number once the edit ends reads 0.
  d->inputMatchKill->ActivateInputField();
  // A lone minus sign can begin a number but is not one yet, so it has no value to keep when the
  // edit ends.
  d->inputMatchKill->SetText("-");
  d->inputMatchKill->DeactivateInputField();
  EXPECT_EQ(d->inputMatchKill->text, "0");
}

TEST(LobbyCreateDialog, ApplyingHandsTheChoicesToTheManagers) {
  LobbyClient c;
  auto* d = c.Screen<game::UIGameCreate>();
  d->Show();
  // The map comes first because choosing it refills the limits with the rule's defaults; chosen
  // later, it would overwrite the numbers typed below.
  d->mapList->SetValue(1);
  d->inputRoomName->SetText("Friday night");
  d->inputRoomPassword->SetText("secret");
  d->inputMaxPlayer->SetText("8");
  d->inputBotCount->SetText("2");
  d->inputMatchTime->SetText("240");
  d->inputMatchKill->SetText("15");
  // One call hands over the room's name, password, size and scene to the manager, and the bot
  // count and limits to the rule that the manager holds.
  d->UpdateNetworkManager();

  game::SimpleNetworkManager& m = Manager(c);
  EXPECT_EQ(m.roomName, "Friday night");
  EXPECT_EQ(m.roomPassword, "secret");
  EXPECT_EQ(m.maxConnections, 8);
  EXPECT_EQ(m.onlineScene.sceneName, "Team01");
  // The rule is reached through the derived game manager, so the cast is needed, and it gives null
  // if the scene carries another kind of manager.
  auto* game = dynamic_cast<game::BaseNetworkGameManager*>(&m);
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->gameRule(), nullptr);
  EXPECT_EQ(game->gameRule()->name(), "TeamDeathMatch");
  EXPECT_EQ(game->gameRule()->botCount, 2);
  EXPECT_EQ(game->gameRule()->matchTime, 240);
  EXPECT_EQ(game->gameRule()->matchKill, 15);

  // While the dialog fills itself in, nothing is handed over.
  d->dontApplyUpdates = true;
  d->inputRoomName->SetText("Not this");
  d->UpdateNetworkManager();
  EXPECT_EQ(m.roomName, "Friday night");
}

TEST(LobbyCreateDialog, CreateAndUpdateRefuseTheOtherUse) {
  LobbyClient c;
  auto* d = c.Screen<game::UIGameCreate>();
  d->Show();
  // The capture has to exist before the refused calls, since the test reads their messages from
  // it.
  engine::LogCapture log;
  d->OnClickUpdateWaitingRoom();
  EXPECT_TRUE(log.Contains("The dialog not showed for update, cannot use for update waiting room"));
  EXPECT_TRUE(d->IsVisible());
  // Outside a room as master client, the settings dialog does not open.
  d->ShowForUpdate();
  EXPECT_FALSE(d->IsVisible());
  EXPECT_FALSE(d->isForUpdate);
  // ShowForUpdate has just refused, so the flag is set by hand to reach the opposite refusal. Two
  // create calls log the same message once each, hence the count of 2, and neither may have led
  // into a room.
  d->isForUpdate = true;
  d->OnClickCreateGame();
  d->OnClickCreateWaitingRoom();
  EXPECT_EQ(log.Count("The dialog showed for update, cannot use for create game or room"), 2u);
  EXPECT_FALSE(engine::NetworkService::Get(c.world).InRoom());
}

namespace {

// Builds a room as the discovery list holds it, with 2 of 8 players, a match time of 1200 and a
// limit of 20 kills. The name identifies the room in the checks; the title is what a row displays.
// The state stays at its default unless a test changes it.
game::NetworkDiscoveryData Room(const std::string& name, const std::string& title, const std::string& rule,
                                bool password = false) {
  game::NetworkDiscoveryData d;
  d.name = name;
  d.roomName = title;
  // The room data carries a marker saying that a password is set, not the password itself.
  d.roomPassword = password ? game::SimpleNetworkManager::ROOM_PASSWORD_MARKER : "";
  d.playerName = "Host of " + name;
  d.sceneName = "Arena01";
  d.numPlayers = 2;
  d.maxPlayers = 8;
  d.gameRule = rule;
  d.matchTime = 1200;
  d.matchKill = 20;
  // The filters use the keys of this table and not the fields above, so rule and title are entered
  // twice and have to agree.
  d.fullProperties["G"] = engine::NetValue(rule);
  d.fullProperties["R"] = engine::NetValue(title);
  return d;
}

}  // namespace

TEST(LobbyRoomList, FiltersKeepOnlyRoomsWithEqualPropertiesAndAnEmptyFilterKeepsAll) {
  LobbyClient c;
  auto* lobby = c.Screen<game::UINetworking>();
  // The list is filled by hand in place of a server's answer, and UpdateRoomList then builds the
  // rows from it.
  lobby->discoveryList = {Room("r1", "One", "DeathMatch"), Room("r2", "Two", "TeamDeathMatch"),
                          Room("r3", "Three", "DeathMatch")};
  lobby->UpdateRoomList();
  c.Frames(1);
  EXPECT_EQ(lobby->Rows().size(), 3u);
  EXPECT_FALSE(lobby->noEntryObject->activeSelf());

  // Reads the rows afresh at each call, because applying a filter changes which rows there are.
  auto names = [&] {
    std::vector<std::string> out;
    for (auto* row : lobby->Rows()) out.push_back(row->Data().name);
    return out;
  };
  // A filter decides which rows are shown and leaves discoveryList whole: r2 is missing here but
  // comes back under the empty filter at the end, in its old place between r1 and r3.
  lobby->FilterDiscovery({{"G", engine::NetValue(std::string("DeathMatch"))}});
  EXPECT_EQ(names(), (std::vector<std::string>{"r1", "r3"}));
  lobby->FilterDiscovery({{"G", engine::NetValue(std::string("BattleRoyale"))}});
  c.Frames(1);
  EXPECT_TRUE(lobby->Rows().empty());
  EXPECT_TRUE(lobby->noEntryObject->activeSelf());
  // A filter on a key a room lacks keeps it out; the empty table lets every room in again.
  lobby->FilterDiscovery({{"Q", engine::NetValue(std::string(""))}});
  EXPECT_TRUE(lobby->Rows().empty());
  lobby->FilterDiscovery({});
  EXPECT_EQ(names(), (std::vector<std::string>{"r1", "r2", "r3"}));
}

TEST(LobbyRoomList, ARowShowsItsRoomAsTheHostTypedIt) {
  LobbyClient c;
  auto* lobby = c.Screen<game::UINetworking>();
  lobby->discoveryList = {Room("r1", "", "DeathMatch", true),
                          Room("r2", "<color=red>Mine</color>", "FreeForAll")};
  // State 1 reads Playing; the first room keeps the default state and reads Waiting.
  lobby->discoveryList[1].state = 1;
  lobby->UpdateRoomList();
  ASSERT_EQ(lobby->Rows().size(), 2u);
  game::UINetworkingEntry* locked = lobby->Rows()[0];
  game::UINetworkingEntry* open = lobby->Rows()[1];

  EXPECT_EQ(locked->textRoomName->text, "Untitled");
  EXPECT_TRUE(locked->hasPasswordObject->activeSelf());
  EXPECT_FALSE(open->hasPasswordObject->activeSelf());
  EXPECT_EQ(locked->textPlayerCount->text, "2/8");
  // The room data holds the scene Arena01 and the rule id DeathMatch; the row turns them into the
  // names a player knows, Arena and Deathmatch.
  EXPECT_EQ(locked->textSceneName->text, "Arena");
  EXPECT_EQ(locked->textGameRule->text, "Deathmatch");
  EXPECT_EQ(locked->textRoomState->text, "Waiting");
  EXPECT_EQ(open->textRoomState->text, "Playing");
  // A title with tags shows its tags.
  const engine::Text& title = *open->textRoomName;
  // The runs are the pieces in which the text is drawn. Had the tags been read as markup, they
  // would be missing from the joined runs.
  std::string drawn;
  for (const auto& run : title.Runs()) drawn += run.text;
  EXPECT_EQ(drawn, "<color=red>Mine</color>");
  // Limits: grouped, and only those the rule offers.
  ASSERT_NE(locked->textMatchTime.Get(), nullptr);
  EXPECT_EQ(locked->textMatchTime->text, "1,200");
  EXPECT_TRUE(locked->textMatchTime->gameObject().activeSelf());
  EXPECT_FALSE(open->textMatchTime->gameObject().activeSelf());  // free for all has no time limit
  // The details line lies inside its row, each part as tall as the line (not cut off by its mask).
  lobby->uiConnected->Show();  // the list as a connected player sees it
  // The rectangles are meaningful once the layout has placed the newly shown parts, so frames run
  // before they are read.
  c.Frames(2);
  ASSERT_TRUE(locked->gameObject().activeInHierarchy());
  for (engine::Text* part :
       {locked->textSceneName.Get(), locked->textGameRule.Get(), locked->textPlayerCount.Get(),
        locked->textRoomState.Get(), locked->textMatchTime.Get()}) {
    // The parent of a part is the details line. Vertical position and height have to agree within
    // 0.5; the horizontal place is not checked.
    const engine::Rect line = part->gameObject()
                                  .transform()
                                  .parent()
                                  ->gameObject()
                                  .GetComponent<engine::RectTransform>()
                                  ->screenRect();
    const engine::Rect r = part->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_NEAR(r.y, line.y, 0.5f) << part->gameObject().name();
    EXPECT_NEAR(r.height, line.height, 0.5f) << part->gameObject().name();
  }
}

TEST(LobbyRoomList, EveryRuleTheMapsOfferHasAFilterTab) {
  LobbyClient c;
  std::set<std::string> tabs;
  // The argument true takes in inactive buttons as well, because the room list has not been opened
  // in this test.
  for (auto* button : c.world.FindObjectsOfType<game::UILobbyButton>(true))
    if (button->action == game::LobbyAction::FilterRooms && button->filterKey == "G")
      tabs.insert(button->filterValue);
  EXPECT_TRUE(tabs.count("")) << "a tab lists every room";
  // An empty rule table would let the loop below pass without checking a single tab.
  ASSERT_FALSE(game::BaseNetworkGameInstance::GameRules().empty());
  for (const auto& [id, rule] : game::BaseNetworkGameInstance::GameRules())
    EXPECT_TRUE(tabs.count(id)) << "no filter tab for the rule " << id;
}

TEST(LobbyRoomList, ALockedRoomAsksForItsPasswordBeforeJoining) {
  LobbyClient c;
  auto* lobby = c.Screen<game::UINetworking>();
  lobby->discoveryList = {Room("r1", "Locked", "DeathMatch", true)};
  lobby->UpdateRoomList();
  // The room's password marker decides here: the click opens the dialog with this room's data
  // instead of joining straight away.
  lobby->Rows()[0]->OnClickJoinButton();
  auto* dialog = c.Screen<game::UIEnterPassword>();
  ASSERT_TRUE(dialog->IsVisible());
  EXPECT_EQ(dialog->Data().name, "r1");
  EXPECT_EQ(dialog->uiRoomData->textRoomName->text, "Locked");

  // With the dialog unset, the request has to end in a log message and not in the use of a null
  // pointer.
  lobby->uiEnterPassword = nullptr;
  engine::LogCapture log;
  lobby->ShowEnterPasswordDialog(lobby->discoveryList[0]);
  EXPECT_TRUE(log.Contains("[UINetworking] uiEnterPassword is empty"));
}

TEST(LobbyRegions, PingColoursAndSignsChangeAtTheirThresholds) {
  LobbyClient c;
  // The entry is put together by hand, with its parts as children found by path, so the thresholds
  // can be tested without a region list from a server.
  engine::GameObject* host = c.world.CreateObject("Row");
  auto* row = host->AddComponent<game::UIRegionEntry>();
  for (const char* part : {"Low", "High", "VeryHigh", "Current", "Ping", "Name"})
    c.world.CreateObject(part, host);
  row->lowPingSign = c.world.Find("Row/Low");
  row->highPingSign = c.world.Find("Row/High");
  row->veryHighPingSign = c.world.Find("Row/VeryHigh");
  row->currentSign = c.world.Find("Row/Current");
  row->textPing = c.world.Find("Row/Ping")->AddComponent<engine::Text>();
  engine::Text* name = c.world.Find("Row/Name")->AddComponent<engine::Text>();
  // Low runs up to 99, high from 100 to 199 and very high from 200 on; the cases sit on both sides
  // of the two thresholds. A ping of -1 reads N/A and lights no sign.
  struct Case {
    int32_t ping;
    const char* text;
    int sign;  // 0 low, 1 high, 2 very high, -1 none
  } cases[] = {{99, "99ms", 0},   {100, "100ms", 1},    {199, "199ms", 1},
               {200, "200ms", 2}, {1500, "1,500ms", 2}, {-1, "N/A", -1}};
  for (const auto& k : cases) {
    engine::NetworkRegion region;
    region.code = "eu";
    region.pingMs = k.ping;
    row->SetData(region);
    c.Frames(1);
    EXPECT_EQ(row->textPing->text, k.text);
    EXPECT_EQ(row->lowPingSign->activeSelf(), k.sign == 0) << k.ping;
    EXPECT_EQ(row->highPingSign->activeSelf(), k.sign == 1) << k.ping;
    EXPECT_EQ(row->veryHighPingSign->activeSelf(), k.sign == 2) << k.ping;
    // The colour is compared where a sign is lit; for N/A the test prescribes none.
    if (k.sign >= 0) {
      const engine::Color expected = k.sign == 0   ? row->lowPingColor
                                     : k.sign == 1 ? row->highPingColor
                                                   : row->veryHighPingColor;
      EXPECT_EQ(row->textPing->color, expected) << k.ping;
    }
    EXPECT_FALSE(row->currentSign->activeSelf());  // not connected
  }
  // The loop above ran with this label not yet assigned. From here on a known code gets a readable
  // name, usw becoming USA, West, while an unknown one such as mars is shown as it came.
  row->textRegionName = name;
  engine::NetworkRegion named;
  named.code = "usw";
  row->SetData(named);
  EXPECT_EQ(row->textRegionName->text, "USA, West");
  named.code = "mars";
  row->SetData(named);
  EXPECT_EQ(row->textRegionName->text, "mars");
  // The slash and what follows it are cut off, leaving the bare region code.
  EXPECT_EQ(game::UIRegionEntry::TrimRegionCode("eu/*"), "eu");
}

TEST(LobbyMatchMaking, TheSelectedPresetFillsTheFilterTableAndTheClockReadsMinutesAndSeconds) {
  LobbyClient c;
  auto* mm = c.Screen<game::UIMatchMaking>();
  game::SimpleNetworkManager& m = Manager(c);
  ASSERT_GE(mm->filters.size(), 2u);
  EXPECT_EQ(Options(*mm->filterOptionDropdown).size(), mm->filters.size());
  // Of these two custom pairs only mode reaches the table. With S for the scene and G for the
  // rule, that makes the three entries counted below.
  mm->filters[1].customFilters = {{"mode", "ranked"}, {"", "ignored"}};
  mm->filterOptionDropdown->SetValue(1);
  EXPECT_EQ(mm->selectedFilter, 1);
  // Taken after the preset is selected but before GetFilters runs. GetFilters does more than read:
  // it also sets the manager's connection limit, and the comparison with this earlier value shows
  // that the change happened there.
  const uint8_t before = m.maxConnections;
  const engine::NetTable filters = mm->GetFilters();
  EXPECT_EQ(filters.at("S").AsString(), mm->filters[1].onlineScene.sceneName);
  EXPECT_EQ(filters.at("G").AsString(), "TeamDeathMatch");
  EXPECT_EQ(filters.at("mode").AsString(), "ranked");
  EXPECT_EQ(filters.size(), 3u);
  EXPECT_EQ(m.onlineScene.sceneName, mm->filters[1].onlineScene.sceneName);
  ASSERT_NE(mm->filters[1].maxConnections, 0);
  EXPECT_NE(before, mm->filters[1].maxConnections);
  EXPECT_EQ(m.maxConnections, mm->filters[1].maxConnections);

  // No preset stands at this index, and the answer has to be an empty table instead of a read past
  // the end of the list.
  mm->selectedFilter = 7;
  EXPECT_TRUE(mm->GetFilters().empty());

  // Fractions are cut off and full hours dropped: 3599 seconds read 59:59, while 3605 are 60
  // minutes and 5 seconds and read 00:05.
  struct Case {
    double seconds;
    const char* text;
  } times[] = {{0, "00:00"}, {75, "01:15"}, {59.9, "00:59"}, {3599, "59:59"}, {3605, "00:05"}};
  for (const auto& k : times) EXPECT_EQ(game::UIMatchMaking::FormatTime(k.seconds), k.text) << k.seconds;
  // Moving the start 75 seconds back replaces the waiting. The unscaled clock is used, so the
  // shown time does not depend on the game's time scale.
  m.startMatchMakingTime = c.world.time().unscaledTime() - 75;
  EXPECT_EQ(mm->GetTimeText(), "Matching...\n 01:15");
}

TEST(LobbyErrors, ACauseReadsAsWordsAndARoomErrorAsTheServerSaidIt) {
  LobbyClient c;
  auto* errors = game::UINetworkClientError::Singleton();
  ASSERT_NE(errors, nullptr);
  // A space goes in before a capital letter unless it opens the name, so the single word None
  // stays as it is.
  for (const auto& [name, words] : std::vector<std::pair<std::string, std::string>>{
           {"ClientTimeout", "Client Timeout"},
           {"ServerTimeout", "Server Timeout"},
           {"DisconnectByServerLogic", "Disconnect By Server Logic"},
           {"None", "None"}})
    EXPECT_EQ(game::UINetworkClientError::SpacedName(name), words);

  std::vector<std::string> raised;
  // The list is declared before the subscription and so destroyed after it, which keeps the
  // captured reference valid for as long as the handler can run.
  auto sub = errors->onConnectionError.Subscribe([&](const std::string& n) { raised.push_back(n); });
  // One event gives two texts: the dialog shows the spaced words, while subscribers get the
  // cause's name in one piece.
  game::SimpleNetworkManager::Shared(c.world).onConnectionError.Raise(engine::DisconnectCause::ServerTimeout);
  ASSERT_TRUE(errors->messageDialog->IsVisible());
  EXPECT_EQ(errors->messageDialog->textMessage->text, "Server Timeout");
  EXPECT_EQ(raised, (std::vector<std::string>{"ServerTimeout"}));

  // The server's sentence is shown literally, so its tags must turn up in the joined runs.
  game::SimpleNetworkManager::Shared(c.world).onRoomConnectError.Raise(6, "Wrong <b>password</b>");
  std::string drawn;
  for (const auto& run : errors->messageDialog->textMessage->Runs()) drawn += run.text;
  EXPECT_EQ(drawn, "Wrong <b>password</b>");
}

// A room that takes nobody new is not a fault of the connection: the dialog says so in plain words,
// under a heading of its own, while the notification keeps the server's message.
TEST(LobbyErrors, ARoomThatTakesNobodyNewReadsAsSuchNotAsAConnectionProblem) {
  LobbyClient c;
  auto* errors = game::UINetworkClientError::Singleton();
  ASSERT_NE(errors, nullptr);
  ASSERT_NE(errors->textTitle.Get(), nullptr) << "the dialog's heading is wired";
  std::vector<std::string> raised;
  auto sub = errors->onRoomConnectError.Subscribe([&](const std::string& m) { raised.push_back(m); });
  auto& events = game::SimpleNetworkManager::Shared(c.world);
  // Joins the runs at the moment of the call, because the same message text is filled again for
  // the next error.
  const auto drawn = [&] {
    std::string text;
    for (const auto& run : errors->messageDialog->textMessage->Runs()) text += run.text;
    return text;
  };
  // The first two errors are reworded for the player, while the full room keeps the server's
  // sentence, so its two strings are equal. The last column may be a fragment; it is searched for
  // within the drawn text.
  struct Case {
    engine::NetworkRoomError error;
    std::string server;
    std::string says;  // a part of what the player reads
  } cases[] = {
      {engine::NetworkRoomError::RoomClosed, "room 51313627 is closed",
       "battle royale under way takes nobody"},
      {engine::NetworkRoomError::NoMatchFound, "no matching room", "No open room is waiting for players"},
      {engine::NetworkRoomError::RoomFull, "room 51313627 is full", "room 51313627 is full"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.server);
    // The event takes the error as a code, hence the conversion from the enum.
    events.onRoomConnectError.Raise(engine::RoomErrorCode(k.error), k.server);
    ASSERT_TRUE(errors->messageDialog->IsVisible());
    EXPECT_EQ(errors->textTitle->text, "CANNOT JOIN");
    EXPECT_NE(drawn().find(k.says), std::string::npos) << drawn();
    EXPECT_EQ(drawn().find("CONNECTION"), std::string::npos);
    EXPECT_EQ(raised.back(), k.server);
  }
  // A lost connection after it is a connection problem again.
  events.onConnectionError.Raise(engine::DisconnectCause::ServerTimeout);
  EXPECT_EQ(errors->textTitle->text, "CONNECTION PROBLEM");
  EXPECT_EQ(drawn(), "Server Timeout");
}

TEST(LobbyErrors, TheIndicatorAndTheErrorDialogOutliveTheSceneAndStayAlone) {
  LobbyClient c;
  auto* errors = game::UINetworkClientError::Singleton();
  ASSERT_NE(errors, nullptr);
  // Loading the same scene again would bring in a second indicator and a second error dialog. The
  // newcomers have to give way: the old pointer must still be the singleton, and one of each may
  // be left.
  c.world.LoadScene("Lobby");
  c.Frames(2);
  EXPECT_EQ(game::UINetworkClientError::Singleton(), errors);
  // Inactive objects are counted too, so a duplicate that was merely hidden would be found.
  EXPECT_EQ(c.world.FindObjectsOfType<game::UINetworkClientError>(true).size(), 1u);
  EXPECT_EQ(c.world.FindObjectsOfType<game::UINetworkLoading>(true).size(), 1u);
}
