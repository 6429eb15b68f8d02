// The online screens on the real service, as players use them: clients on the shipped Lobby scene click
// their way from the room list into a waiting room and on into the match, in team rooms, with a
// password, through a change of host, and chat over the characters of the match.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkView.h"
#include "engine/platform/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/match/GameNetworkManager.h"
#include "game/network/ChatterEntity.h"
#include "game/network/SimpleStartPoint.h"
#include "game/ui/LobbyFixture.h"
#include "game/ui/UIEnterPassword.h"
#include "game/ui/UIGameCreate.h"
#include "game/ui/UINetworking.h"
#include "game/ui/UINetworkingEntry.h"
#include "game/ui/UIWaitingPlayer.h"
#include "game/ui/UIWaitingRoom.h"
#include "network_cluster.h"

using namespace nettest;

namespace {

// What a text draws, tags applied.
std::string Drawn(const engine::Text& text) {
  std::string out;
  for (const auto& run : text.Runs()) out += run.text;
  return out;
}

struct Lobby : ::testing::Test {
  GameCluster cluster;
  std::string matchScene;

  Lobby() {
    cluster.addManager = [](engine::GameObject& o) -> game::SimpleNetworkManager* {
      return o.AddComponent<game::GameNetworkManager>();
    };
  }

  // A player on the Lobby scene, connected to the cluster's server and shown the room list.
  engine::World& Player(const std::string& nickname) {
    engine::World& w = cluster.AddClient(nickname);
    w.Service<engine::Window>().SetSize(1280, 720);
    // The match scenes are authored elsewhere; a map whose scene is not there yet plays on a bare floor.
    for (const char* scene : {"Arena01", "Team01"})
      if (!w.HasScene(scene))
        w.RegisterScene(scene, [](engine::World& world, std::string&) {
          for (const engine::Vec3& p : {engine::Vec3{6, 0, 0}, engine::Vec3{-6, 0, 0}, engine::Vec3{0, 0, 6}})
            world.CreateObject("StartPoint")
                ->AddComponent<game::SimpleStartPoint>()
                ->transform()
                .SetPosition(p);
          return true;
        });
    EXPECT_TRUE(w.LoadScene("Lobby"));
    cluster.Steps(2);
    GameCluster::Manager(w).offlineScene.sceneName = "Lobby";
    GameCluster::Manager(w).ConnectToMaster();
    EXPECT_TRUE(cluster.StepUntil([&] { return LobbyOf(w)->uiConnected->IsVisible(); })) << nickname;
    return w;
  }
  static game::UINetworking* LobbyOf(engine::World& w) {
    return w.FindObjectOfType<game::UINetworking>(true);
  }
  static game::UIWaitingRoom* RoomOf(engine::World& w) {
    return w.FindObjectOfType<game::UIWaitingRoom>(true);
  }
  static game::UIGameCreate* CreateOf(engine::World& w) {
    return w.FindObjectOfType<game::UIGameCreate>(true);
  }

  void Click(engine::World& w, const std::string& path) {
    engine::GameObject* o = w.Find(path);
    ASSERT_NE(o, nullptr) << "no element " << path;
    lobby_test::PushClick(w, o);
    cluster.Steps(2);
  }
  void Click(engine::World& w, engine::GameObject* o) {
    lobby_test::PushClick(w, o);
    cluster.Steps(2);
  }

  // The host fills in the create dialog and makes a waiting room of it.
  void HostWaitingRoom(engine::World& host, int map, const std::string& title,
                       const std::string& password = "") {
    Click(host, "Canvas/Connected/Actions/Column/Create");
    game::UIGameCreate* d = CreateOf(host);
    ASSERT_TRUE(d->IsVisible());
    d->mapList->SetValue(map);
    d->inputRoomName->SetText(title);
    d->inputRoomPassword->SetText(password);
    d->inputBotCount->SetText("0");
    Click(host, "Canvas/CreateGame/Panel/Buttons/CreateWaitingRoom");
    // The room's settings come back from the server as room properties.
    ASSERT_TRUE(cluster.StepUntil([&] {
      return RoomOf(host)->IsVisible() && Rows(host) == 1 && Drawn(*RoomOf(host)->textRoomName) == title;
    }));
  }
  // The row of the room titled `title` in a player's list, once it is there.
  game::UINetworkingEntry* RowTitled(engine::World& w, const std::string& title) {
    game::UINetworkingEntry* found = nullptr;
    EXPECT_TRUE(cluster.StepUntil([&] {
      for (auto* row : LobbyOf(w)->Rows())
        if (row->Data().roomName == title) found = row;
      return found != nullptr;
    })) << "no room "
        << title;
    return found;
  }
  void JoinFromList(engine::World& w, const std::string& title) {
    game::UINetworkingEntry* row = RowTitled(w, title);
    ASSERT_NE(row, nullptr);
    Click(w, &row->joinButton->gameObject());
  }
  static size_t Rows(engine::World& w) {
    game::UIWaitingRoom* r = RoomOf(w);
    return r->waitingPlayers().size() + r->waitingTeamAPlayers().size() + r->waitingTeamBPlayers().size();
  }
  // The state text of a member's row as `viewer` shows it.
  static std::string StateOf(engine::World& viewer, engine::World& member) {
    const std::string key = game::UIWaitingRoom::PlayerKey(*GameCluster::Net(member).LocalPlayer());
    for (const auto* rows : {&RoomOf(viewer)->waitingPlayers(), &RoomOf(viewer)->waitingTeamAPlayers(),
                             &RoomOf(viewer)->waitingTeamBPlayers()})
      if (auto it = rows->find(key); it != rows->end() && it->second)
        return it->second->textPlayerState->text;
    return "<no row>";
  }
  static bool Visible(engine::World& w, const std::string& path) {
    engine::GameObject* o = w.Find(path);
    return o && o->activeInHierarchy();
  }
};

constexpr const char* READY = "Canvas/WaitingRoom/Panel/Buttons/Ready";
constexpr const char* START = "Canvas/WaitingRoom/Panel/Buttons/Host/Start";
constexpr const char* HOST_BUTTONS = "Canvas/WaitingRoom/Panel/Buttons/Host";
constexpr const char* GUEST_NOTE = "Canvas/WaitingRoom/Panel/Buttons/Guest";

TEST_F(Lobby, TwoPlayersMeetInAWaitingRoomGetReadyAndLoadTheMatchThenChatAsTyped) {
  engine::World& a = Player("Ann");
  engine::World& b = Player("Bob");
  HostWaitingRoom(a, 0, "Ann's <b>room</b>");
  EXPECT_TRUE(Visible(a, HOST_BUTTONS));
  EXPECT_FALSE(Visible(a, GUEST_NOTE));
  // The host's title reads as typed on its own screen.
  EXPECT_EQ(Drawn(*RoomOf(a)->textRoomName), "Ann's <b>room</b>");

  JoinFromList(b, "Ann's <b>room</b>");
  ASSERT_TRUE(cluster.StepUntil([&] { return RoomOf(b)->IsVisible() && Rows(b) == 2 && Rows(a) == 2; }));
  EXPECT_FALSE(Visible(b, HOST_BUTTONS));
  EXPECT_TRUE(Visible(b, GUEST_NOTE));
  EXPECT_EQ(RoomOf(b)->textPlayerCount->text, "2/32");
  EXPECT_EQ(RoomOf(b)->textSceneName->text, "Arena");
  EXPECT_EQ(RoomOf(b)->textGameRule->text, "Deathmatch");
  // The host marks itself ready; the guest starts not ready.
  ASSERT_TRUE(cluster.StepUntil([&] { return StateOf(b, a) == "Ready" && StateOf(a, b) == "Not Ready"; }));

  Click(b, READY);
  ASSERT_TRUE(cluster.StepUntil([&] { return StateOf(a, b) == "Ready" && StateOf(b, b) == "Ready"; }));
  // The host toggles itself off: the start needs two ready members and is ignored.
  Click(a, READY);
  ASSERT_TRUE(
      cluster.StepUntil([&] { return StateOf(a, a) == "Not Ready" && StateOf(b, a) == "Not Ready"; }));
  Click(a, START);
  cluster.Steps(30);
  EXPECT_EQ(a.activeScene(), "Lobby");
  EXPECT_EQ(b.activeScene(), "Lobby");
  Click(a, READY);
  ASSERT_TRUE(cluster.StepUntil([&] { return StateOf(a, a) == "Ready"; }));
  Click(a, START);
  ASSERT_TRUE(
      cluster.StepUntil([&] { return a.activeScene() == "Arena01" && b.activeScene() == "Arena01"; }));

  // Each member's character carries its chatter; what Ann types reaches Bob exactly as typed.
  const int32_t annActor = GameCluster::Net(a).LocalActorNumber();
  game::ChatterEntity* annOnBob = nullptr;
  ASSERT_TRUE(cluster.StepUntil([&] {
    for (auto* c : b.FindObjectsOfType<game::ChatterEntity>())
      if (c->GetComponent<engine::NetworkView>()->OwnerActor() == annActor) annOnBob = c;
    return game::ChatterEntity::Local(a) && game::ChatterEntity::Local(b) && annOnBob;
  })) << "the characters did not spawn";
  const std::string typed = "<color=red>gg</color> <b>wp</b> </noparse>";
  game::ChatterEntity::Local(a)->CmdSendChat(typed);
  ASSERT_TRUE(cluster.StepUntil([&] { return annOnBob->chatBubbleRoot->activeSelf(); }));
  EXPECT_EQ(Drawn(*annOnBob->chatBubbleText), typed);
  EXPECT_EQ(Drawn(*game::ChatterEntity::Local(a)->chatBubbleText), typed);

  // Bob cannot speak through Ann's character.
  cluster.Steps(150);  // the bubble's two seconds pass
  ASSERT_FALSE(annOnBob->chatBubbleRoot->activeSelf());
  engine::LogCapture log;
  const int32_t annView = annOnBob->GetComponent<engine::NetworkView>()->ViewId();
  ASSERT_TRUE(GameCluster::Net(b).SendRpc(annView, "RpcShowChat", engine::RpcTarget::All,
                                          {engine::NetValue(std::string("I am Ann"))}));
  cluster.Steps(20);
  EXPECT_FALSE(annOnBob->chatBubbleRoot->activeSelf());
  EXPECT_FALSE(game::ChatterEntity::Local(a)->chatBubbleRoot->activeSelf());
  EXPECT_TRUE(log.Contains("only its owner speaks through it"));

  // A line is cut to its length.
  game::ChatterEntity::Local(b)->CmdSendChat(std::string(500, 'x'));
  game::ChatterEntity* bobOnAnn = nullptr;
  for (auto* c : a.FindObjectsOfType<game::ChatterEntity>())
    if (c->GetComponent<engine::NetworkView>()->OwnerActor() == GameCluster::Net(b).LocalActorNumber())
      bobOnAnn = c;
  ASSERT_NE(bobOnAnn, nullptr);
  ASSERT_TRUE(cluster.StepUntil([&] { return bobOnAnn->chatBubbleRoot->activeSelf(); }));
  EXPECT_EQ(Drawn(*bobOnAnn->chatBubbleText), std::string(game::ChatterEntity::MAX_CHAT_LENGTH, 'x'));
}

// A guest who presses Ready the moment the waiting room shows is ready, on both screens, for good: in
// a room of one list and in a team room, where the host places the newcomer in a team as it arrives.
TEST_F(Lobby, ReadyPressedInTheWaitingRoomsFirstFrameHolds) {
  for (const auto& [map, title] : {std::pair<int, std::string>{0, "Quick"}, {1, "Quick teams"}}) {
    SCOPED_TRACE(title);
    engine::World& a = Player("Ann " + title);
    engine::World& b = Player("Bob " + title);
    HostWaitingRoom(a, map, title);
    game::UINetworkingEntry* row = RowTitled(b, title);
    ASSERT_NE(row, nullptr);
    lobby_test::PushClick(b, &row->joinButton->gameObject());
    ASSERT_TRUE(cluster.StepUntil([&] { return Visible(b, READY); }, 2000));
    lobby_test::PushClick(b, b.Find(READY));
    cluster.Steps(100);
    EXPECT_EQ(StateOf(b, b), "Ready");
    EXPECT_EQ(StateOf(a, b), "Ready");
  }
}

TEST_F(Lobby, InATeamRoomAMemberMovesBetweenTeamListsWithoutARebuild) {
  engine::World& a = Player("Ann");
  engine::World& b = Player("Bob");
  HostWaitingRoom(a, 1, "Teams");  // Twin Bases: team deathmatch first
  JoinFromList(b, "Teams");
  const std::string bob = [&] {
    EXPECT_TRUE(cluster.StepUntil([&] { return GameCluster::Net(b).InRoom(); }));
    return game::UIWaitingRoom::PlayerKey(*GameCluster::Net(b).LocalPlayer());
  }();
  auto teamOf = [&](engine::World& viewer) {
    game::UIWaitingRoom* r = RoomOf(viewer);
    return r->waitingTeamAPlayers().count(bob) ? 1 : r->waitingTeamBPlayers().count(bob) ? 2 : 0;
  };
  ASSERT_TRUE(cluster.StepUntil(
      [&] { return Rows(a) == 2 && Rows(b) == 2 && teamOf(a) != 0 && teamOf(b) == teamOf(a); }));
  EXPECT_TRUE(Visible(a, "Canvas/WaitingRoom/Panel/Lists/TeamA"));
  EXPECT_FALSE(Visible(a, "Canvas/WaitingRoom/Panel/Lists/Players"));
  const int before = teamOf(a);
  const int rebuildsA = RoomOf(a)->rebuildCount();
  const int rebuildsB = RoomOf(b)->rebuildCount();
  Click(b, "Canvas/WaitingRoom/Panel/Buttons/ChangeTeam");
  ASSERT_TRUE(cluster.StepUntil([&] { return teamOf(a) == 3 - before && teamOf(b) == 3 - before; }));
  EXPECT_EQ(RoomOf(a)->rebuildCount(), rebuildsA);
  EXPECT_EQ(RoomOf(b)->rebuildCount(), rebuildsB);
  EXPECT_EQ(Rows(a), 2u);
}

TEST_F(Lobby, TheHostStartsByItselfOnceEnoughMembersAreReady) {
  engine::World& a = Player("Ann");
  engine::World& b = Player("Bob");
  HostWaitingRoom(a, 0, "Auto");
  RoomOf(a)->autoStartWhenPlayersReadyAtLeast = 2;
  JoinFromList(b, "Auto");
  ASSERT_TRUE(cluster.StepUntil([&] { return Rows(a) == 2 && StateOf(a, a) == "Ready"; }));
  cluster.Steps(30);
  EXPECT_EQ(a.activeScene(), "Lobby") << "one ready member is not enough";
  Click(b, READY);
  ASSERT_TRUE(
      cluster.StepUntil([&] { return a.activeScene() == "Arena01" && b.activeScene() == "Arena01"; }));
}

TEST_F(Lobby, WhenTheHostLeavesTheNextMemberBecomesHostAndItsScreenRebuilds) {
  engine::World& a = Player("Ann");
  engine::World& b = Player("Bob");
  HostWaitingRoom(a, 0, "Handover");
  JoinFromList(b, "Handover");
  ASSERT_TRUE(cluster.StepUntil([&] { return Rows(b) == 2 && Visible(b, GUEST_NOTE); }));
  const int rebuilds = RoomOf(b)->rebuildCount();
  Click(a, "Canvas/WaitingRoom/Panel/Buttons/Leave");
  ASSERT_TRUE(cluster.StepUntil([&] { return Visible(b, HOST_BUTTONS) && Rows(b) == 1; }));
  EXPECT_GT(RoomOf(b)->rebuildCount(), rebuilds);
  EXPECT_FALSE(Visible(b, GUEST_NOTE));
  EXPECT_EQ(RoomOf(b)->HostPlayerID(), game::UIWaitingRoom::PlayerKey(*GameCluster::Net(b).LocalPlayer()));
  // The new host is ready by itself.
  ASSERT_TRUE(cluster.StepUntil([&] { return StateOf(b, b) == "Ready"; }));
  // Ann is back on the room list.
  EXPECT_TRUE(
      cluster.StepUntil([&] { return !RoomOf(a)->IsVisible() && LobbyOf(a)->uiConnected->IsVisible(); }));
}

TEST_F(Lobby, ALockedRoomTakesOnlyItsPasswordWhichTheServerChecks) {
  engine::World& a = Player("Ann");
  engine::World& b = Player("Bob");
  HostWaitingRoom(a, 0, "Locked", "open sesame");
  game::UINetworkingEntry* row = RowTitled(b, "Locked");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->hasPasswordObject->activeSelf());
  EXPECT_NE(row->Data().roomPassword, "open sesame") << "the password itself never reaches the list";
  Click(b, &row->joinButton->gameObject());
  auto* dialog = b.FindObjectOfType<game::UIEnterPassword>(true);
  ASSERT_TRUE(dialog->IsVisible());
  int wrong = 0;
  auto sub = dialog->onEnterWrongPassword.Subscribe([&] { ++wrong; });

  dialog->inputPassword->SetText("open sesame?");
  Click(b, "Canvas/EnterPassword/Panel/Join");
  ASSERT_TRUE(cluster.StepUntil([&] { return wrong == 1; }));
  EXPECT_TRUE(dialog->wrongPasswordNotice->activeSelf());
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_FALSE(GameCluster::Net(b).InRoom());

  // The server lets a wrong guess wait a moment before it checks the next one: try again until it does.
  dialog->inputPassword->SetText("open sesame");
  for (int attempt = 0; attempt < 8 && !GameCluster::Net(b).InRoom(); ++attempt) {
    dialog->OnClickJoinButton();
    cluster.StepUntil([&] { return GameCluster::Net(b).InRoom(); }, 50);
  }
  ASSERT_TRUE(GameCluster::Net(b).InRoom());
  ASSERT_TRUE(cluster.StepUntil([&] { return !dialog->IsVisible() && RoomOf(b)->IsVisible(); }));
}

TEST_F(Lobby, TheHostChangesTheRoomsSettingsFromTheWaitingRoomAndEveryMemberSeesThem) {
  engine::World& a = Player("Ann");
  engine::World& b = Player("Bob");
  HostWaitingRoom(a, 0, "Before");
  JoinFromList(b, "Before");
  ASSERT_TRUE(cluster.StepUntil([&] { return Rows(b) == 2; }));
  // Only the master client may open the settings.
  CreateOf(b)->ShowForUpdate();
  EXPECT_FALSE(CreateOf(b)->IsVisible());

  Click(a, "Canvas/WaitingRoom/Panel/Buttons/Host/Settings");
  game::UIGameCreate* d = CreateOf(a);
  ASSERT_TRUE(d->IsVisible());
  EXPECT_TRUE(d->isForUpdate);
  EXPECT_EQ(d->inputRoomName->text, "Before");
  EXPECT_EQ(d->inputMaxPlayer->text, "32");
  EXPECT_EQ(d->inputBotCount->text, "0");
  EXPECT_TRUE(Visible(a, "Canvas/CreateGame/Panel/Buttons/Save"));
  EXPECT_FALSE(Visible(a, "Canvas/CreateGame/Panel/Buttons/CreateWaitingRoom"));
  d->inputRoomName->SetText("After");
  d->inputMatchKill->SetText("30");
  d->inputMaxPlayer->SetText("6");
  Click(a, "Canvas/CreateGame/Panel/Buttons/Save");
  EXPECT_FALSE(d->IsVisible());
  ASSERT_TRUE(cluster.StepUntil([&] {
    return Drawn(*RoomOf(b)->textRoomName) == "After" && RoomOf(b)->textMatchKill->text == "30" &&
           RoomOf(b)->textPlayerCount->text == "2/6";
  }));
  EXPECT_EQ(GameCluster::Net(a).CurrentRoom()->name, GameCluster::Net(b).CurrentRoom()->name);
}

}  // namespace
