// Every mode between two game clients on the real service, on the maps the game ships: a host creates
// the room of a map and rule, a guest joins it, both players' characters fight under the bot loop beside
// the room's bots until the rule ends the match. All the while the two clients are compared: where every
// character stands (the streamed pose exactly, the shown one within what smoothing allows), hit points,
// shots, kills, deaths and scores once they have settled, and the live ranking on both screens; at the
// end the final table, the winner and each player's rank.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/network/NetworkTransform.h"
#include "engine/network/NetworkView.h"
#include "engine/ui/Text.h"
#include "game/OfflineMatch.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterEntity.h"
#include "game/data/GameInstance.h"
#include "game/match/BRCharacterEntityExtra.h"
#include "game/match/BRGameplayManager.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/MatchRewardHandler.h"
#include "game/network/RoomState.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UINetworkGameScoreEntry.h"
#include "game/ui/UINetworkGameScores.h"
#include "network_cluster.h"

using namespace nettest;
using game::CharacterEntity;

namespace {

struct ModeCase {
  const char* map;
  const char* rule;
  int bots;
  int matchSeconds;  // the room's match time; 0 keeps the rule's own (battle royale has none)
};

// Frames a value must stand still on both clients before they must agree: a change made by the master
// client reaches the others a frame or two later.
constexpr int SETTLE_FRAMES = 10;
// The shown pose of a copy trails its owner by the time a pose takes to arrive plus the smoothing: at
// most this long at the owner's speed (running, or falling from the aircraft), and a little more.
constexpr float SHOWN_LAG_SECONDS = 0.15f;
constexpr float SHOWN_SLACK = 0.5f;
// A streamed pose is one the owner really had within this many frames (built every third frame at
// 20 a second, sent with the next service, heard a frame later).
constexpr size_t POSE_HISTORY = 8;
// After a (re)spawn or a landing the copy jumps to the new place with the next pose streamed.
constexpr int TELEPORT_GRACE_FRAMES = 50;

struct Snapshot {
  int32_t hp = 0, score = 0, kills = 0, deaths = 0;
  bool operator==(const Snapshot&) const = default;
};

std::string Describe(const Snapshot& s) {
  std::ostringstream out;
  out << "hp " << s.hp << " score " << s.score << " kills " << s.kills << " deaths " << s.deaths;
  return out.str();
}

// One client's view of one character over the match.
struct Track {
  Snapshot last;
  long changedAt = 0;
  int shots = 0;
  long shotAt = 0;
  long placedAt = 0;  // the last frame it was (re)placed out of the stream's flow
  bool spawned = false;
  std::deque<engine::Vec3> poses;
  engine::Vec3 heard{0, 0, 0};  // the newest pose streamed to this copy
};

// Whatever the map and mode, the characters of one World by view id.
std::map<int32_t, CharacterEntity*> Characters(engine::World& w) {
  std::map<int32_t, CharacterEntity*> out;
  for (auto* c : w.FindObjectsOfType<CharacterEntity>())
    if (c->networkView() && !c->gameObject().destroying()) out[c->ViewId()] = c;
  return out;
}

// A battle-royale character rides the aircraft until it drops: its place is the aircraft's, not streamed.
bool Dropped(CharacterEntity& c) {
  auto* extension = c.GetComponent<game::BRCharacterEntityExtra>();
  return !extension || extension->isSpawned();
}

// A number as a screen writes it, thousands grouped ("1,035"), read back.
std::string Digits(const engine::Ref<engine::Text>& text) {
  if (!text) return "?";
  std::string out;
  for (char ch : text->text)
    if (ch != ',') out += ch;
  return out;
}

// The rows a score table on a screen shows: name, score and kills of every filled line.
std::vector<std::string> Shown(game::UINetworkGameScores& table) {
  std::vector<std::string> rows;
  for (auto& ref : table.userRankings) {
    game::UINetworkGameScoreEntry* entry = ref.Get();
    if (!entry || !entry->textName.Get() || entry->textName->text.empty()) continue;
    rows.push_back(entry->textName->text + " " + Digits(entry->textScore) + " " +
                   Digits(entry->textKillCount));
  }
  return rows;
}

// What the same table should show: its first `lines` rows.
std::vector<std::string> Expected(const std::vector<game::NetworkGameScore>& scores, size_t lines) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < scores.size() && i < lines; ++i)
    rows.push_back(scores[i].playerName + " " + std::to_string(scores[i].score) + " " +
                   std::to_string(scores[i].killCount));
  return rows;
}

game::UINetworkGameScores* LiveRanking(engine::World& w) {
  auto* hud = w.FindObjectOfType<game::UIGameplay>(true);
  return hud && !hud->uiGameScores.empty() ? hud->uiGameScores.front().Get() : nullptr;
}

// The service's limits per connection are set for clients that run in real time; these run many times
// faster on their virtual clocks.
roomnet::ServerConfig FastClientsConfig() {
  roomnet::ServerConfig config = GameCluster::TestConfig();
  config.maxMessagesPerSecond = 1000000;
  config.maxBytesPerSecond = 1u << 30;
  return config;
}

class OnlineModes : public ::testing::TestWithParam<ModeCase> {
 protected:
  GameCluster cluster{FastClientsConfig()};
  engine::World* host = nullptr;
  engine::World* guest = nullptr;
  long frame = 0;
  std::map<int32_t, Track> onHost, onGuest;
  // Agreement counters and the first few disagreements, reported at the end.
  int settledChecks = 0, poseChecks = 0, shownChecks = 0, rankingChecks = 0, shotChecks = 0;
  float worstShown = 0;
  std::vector<std::string> faults;
  std::map<int32_t, int> shotOffset;  // host minus guest shots, taken the first time both had settled
  std::set<int32_t> shotAtAll;        // characters seen attacking
  std::set<int32_t> hurt;             // characters seen losing hit points on the master client
  std::map<int32_t, int32_t> ranks;   // battle-royale ranks the master client handed, by view id
  bool guestFell = false;             // the guest's own character was dead when last seen
  std::map<engine::World*, int32_t> heardRank;  // the rank each client's own player was told

  void Fault(const std::string& what) {
    if (faults.size() < 12) faults.push_back("frame " + std::to_string(frame) + ": " + what);
  }

  static engine::NetworkService& Net(engine::World& w) { return GameCluster::Net(w); }
  static game::GameNetworkManager& Manager(engine::World& w) { return GameCluster::GameManager(w); }
  static game::BaseNetworkGameRule* Rule(engine::World& w) {
    return dynamic_cast<game::BaseNetworkGameRule*>(Manager(w).gameRule());
  }
  static CharacterEntity* Local(engine::World& w) {
    engine::WorldScope in(w);
    return dynamic_cast<CharacterEntity*>(game::BaseNetworkGameCharacter::Local());
  }

  // Nobody is at the controls: the local player's character plays under the bot loop with the tuning
  // of the room's bots, and a respawned one is taken over too.
  void Pilot(engine::World& w, int32_t& driven, bool& tuned) {
    engine::WorldScope in(w);
    CharacterEntity* local = Local(w);
    if (!local) return;
    if (local->ViewId() != driven) {
      driven = local->ViewId();
      tuned = false;
      local->EnableBotControl();
    }
    if (tuned) return;
    if (const game::BotEntity* bot = w.FindObjectOfType<game::BotEntity>()) {
      local->EnableBotControl(static_cast<const game::BotSettings&>(*bot));
      tuned = true;
    }
  }
  int32_t hostDriven = 0, guestDriven = 0;
  bool hostTuned = false, guestTuned = false;

  void Step() {
    cluster.Step();
    ++frame;
    Pilot(*host, hostDriven, hostTuned);
    Pilot(*guest, guestDriven, guestTuned);
    Observe();
  }

  static void Note(Track& t, CharacterEntity& c, long frame) {
    const Snapshot now{c.hp(), c.score(), c.killCount(), c.dieCount()};
    if (!(now == t.last)) {
      // Hit points rising from nothing is a (re)spawn: the character is placed anew.
      if (now.hp > 0 && t.last.hp <= 0) t.placedAt = frame;
      t.last = now;
      t.changedAt = frame;
    }
    if (c.shots() != t.shots) {
      t.shots = c.shots();
      t.shotAt = frame;
    }
    const bool spawned = Dropped(c);
    if (spawned != t.spawned) {
      t.spawned = spawned;
      t.placedAt = frame;
    }
    t.poses.push_back(c.transform().position());
    if (t.poses.size() > POSE_HISTORY) t.poses.pop_front();
  }

  void Observe() {
    auto hostChars = Characters(*host), guestChars = Characters(*guest);
    for (auto* extension : host->FindObjectsOfType<game::BRCharacterEntityExtra>(true))
      if (extension->rank() > 0 && extension->CacheCharacterEntity())
        ranks.emplace(extension->CacheCharacterEntity()->ViewId(), extension->rank());
    if (CharacterEntity* mine = Local(*guest)) guestFell = mine->IsDead();
    for (engine::World* w : {host, guest}) {
      engine::WorldScope in(*w);
      if (const int32_t rank = game::MatchRewardHandler::lastMatchRank()) heardRank[w] = rank;
    }
    for (auto& [id, c] : hostChars) {
      Track& t = onHost[id];
      const int32_t before = t.last.hp;
      const bool fresh = t.changedAt == 0 && t.shotAt == 0 && t.poses.empty();
      Note(t, *c, frame);
      if (!fresh && t.last.hp < before && t.last.hp >= 0 && before > 0) hurt.insert(id);
      if (t.shots > 0) shotAtAll.insert(id);
    }
    for (auto& [id, c] : guestChars) Note(onGuest[id], *c, frame);

    for (auto& [id, h] : hostChars) {
      auto it = guestChars.find(id);
      if (it == guestChars.end()) continue;
      CharacterEntity* g = it->second;
      Track& th = onHost[id];
      Track& tg = onGuest[id];
      const std::string who = h->playerName() + " (view " + std::to_string(id) + ")";

      // Hit points and counters: the master client's values once both have held them a moment.
      if (frame - th.changedAt >= SETTLE_FRAMES && frame - tg.changedAt >= SETTLE_FRAMES) {
        ++settledChecks;
        if (!(th.last == tg.last))
          Fault(who + ": host has " + Describe(th.last) + ", guest has " + Describe(tg.last));
      }
      // Shots: every member plays every attack; the counts keep the difference they first had.
      if (frame - th.shotAt >= 2 * SETTLE_FRAMES && frame - tg.shotAt >= 2 * SETTLE_FRAMES) {
        auto [offset, first] = shotOffset.emplace(id, th.shots - tg.shots);
        if (!first) {
          ++shotChecks;
          if (offset->second != th.shots - tg.shots)
            Fault(who + ": shots " + std::to_string(th.shots) + " on the host, " + std::to_string(tg.shots) +
                  " on the guest (difference was " + std::to_string(offset->second) + ")");
        }
      }

      // Places: the owner's pose streams to the other client.
      CharacterEntity* owner = h->networkView()->IsMine() ? h : g;
      CharacterEntity* copy = owner == h ? g : h;
      Track& ownerTrack = owner == h ? th : tg;
      Track& copyTrack = owner == h ? tg : th;
      auto* stream = copy->GetComponent<engine::NetworkTransform>();
      if (!stream || !stream->HasTarget() || owner->IsDead() || copy->IsDead() || !ownerTrack.spawned ||
          !copyTrack.spawned)
        continue;
      if (frame - std::max(ownerTrack.placedAt, copyTrack.placedAt) < TELEPORT_GRACE_FRAMES) continue;
      // A pose the copy has just heard is one the owner really had a moment ago.
      const engine::Vec3 target = stream->TargetPosition();
      if (target != copyTrack.heard) {
        copyTrack.heard = target;
        float nearest = 1e9f;
        for (const engine::Vec3& p : ownerTrack.poses)
          nearest = std::min(nearest, engine::Distance(p, target));
        ++poseChecks;
        if (nearest > 0.001f)
          Fault(who + ": a copy heard a pose " + std::to_string(nearest) +
                " m from any its owner had lately");
      }
      const float shown = engine::Distance(owner->transform().position(), copy->transform().position());
      worstShown = std::max(worstShown, shown);
      const auto& poses = ownerTrack.poses;
      const float speed = poses.size() < 4 ? 0.f
                                           : engine::Distance(poses.back(), poses[poses.size() - 4]) /
                                                 static_cast<float>(3 * GameCluster::FRAME);
      const float tolerance = SHOWN_SLACK + speed * SHOWN_LAG_SECONDS;
      ++shownChecks;
      if (shown > tolerance)
        Fault(who + ": shown " + std::to_string(shown) + " m from where its owner has it (moving at " +
              std::to_string(speed) + " m/s)");
    }

    // The live ranking: once both clients hold the same table, both screens show it.
    const auto& hostTable = Manager(*host).LastScores();
    if (!hostTable.empty() && hostTable == Manager(*guest).LastScores()) {
      auto* hostHud = LiveRanking(*host);
      auto* guestHud = LiveRanking(*guest);
      if (hostHud && guestHud) {
        ++rankingChecks;
        const auto expected = Expected(hostTable, hostHud->userRankings.size());
        if (Shown(*hostHud) != expected || Shown(*guestHud) != expected)
          Fault("the live ranking shows " + ::testing::PrintToString(Shown(*hostHud)) + " on the host and " +
                ::testing::PrintToString(Shown(*guestHud)) + " on the guest for the table " +
                ::testing::PrintToString(expected));
      }
    }
  }

  bool StepUntil(const std::function<bool()>& until, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (until()) return true;
      Step();
    }
    return until();
  }
};

TEST_P(OnlineModes, TwoClientsPlayTheMatchToItsEndAndAgreeOnEverything) {
  const ModeCase& mode = GetParam();
  host = &cluster.AddGameClient("Host");
  guest = &cluster.AddGameClient("Guest");

  // The host chooses the map and rule as the create-game screen does.
  {
    engine::WorldScope in(*host);
    const game::OfflineMatchChoice choice = game::ChooseOfflineMatch(mode.map, mode.rule);
    ASSERT_TRUE(choice.ok()) << choice.error;
    game::GameNetworkManager& manager = Manager(*host);
    game::SetMatchBots(manager, *choice.rule, mode.bots);
    if (mode.matchSeconds > 0) choice.rule->matchTime = mode.matchSeconds;
    manager.onlineScene.sceneName = choice.map->scene.sceneName;
    manager.roomName = std::string("Online ") + mode.rule;
    manager.SetGameRule(choice.rule);
    manager.ConnectToMaster();
  }
  {
    engine::WorldScope in(*guest);
    Manager(*guest).ConnectToMaster();
  }
  ASSERT_TRUE(cluster.StepUntil([&] { return Net(*host).InLobby() && Net(*guest).InLobby(); }, 2000, 20));
  // The game hands the service its poses at the send rate of its own clock; the service paces them by
  // the wall clock, which here runs far slower: let it pass on each one as it comes.
  for (engine::World* w : {host, guest}) GameCluster::Client(*w).SetSendRate(1000);
  {
    engine::WorldScope in(*host);
    Manager(*host).CreateRoom();
  }
  ASSERT_TRUE(StepUntil([&] { return host->activeScene() == mode.map && Local(*host); }, 1500))
      << "the host's match did not start";
  {
    engine::WorldScope in(*guest);
    Manager(*guest).JoinRoom(Net(*host).CurrentRoom()->name);
  }
  ASSERT_TRUE(StepUntil([&] { return guest->activeScene() == mode.map && Local(*guest); }, 1500))
      << "the guest's character did not spawn";
  EXPECT_TRUE(Manager(*host).MasterStarted());
  EXPECT_TRUE(Manager(*guest).ClientStarted());
  const int32_t hostView = Local(*host)->ViewId(), guestView = Local(*guest)->ViewId();

  // The whole match. A battle-royale player that falls can never come back and leaves the room a
  // minute later; the match goes on without it.
  bool guestLeft = false;
  ASSERT_TRUE(StepUntil(
      [&] {
        guestLeft = guestLeft || !Net(*guest).InRoom();
        return Manager(*host).IsMatchEnded() && (guestLeft || Manager(*guest).IsMatchEnded());
      },
      10 * 60 * 50))
      << "the match did not end";
  const long endedAt = frame;
  // The final table and the last ranks travel.
  StepUntil([&] { return false; }, 100);
  guestLeft = guestLeft || !Net(*guest).InRoom();
  const bool royale = dynamic_cast<game::BattleRoyaleNetworkGameRule*>(Rule(*host)) != nullptr;

  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  SCOPED_TRACE(::testing::Message() << mode.rule << " ended after " << endedAt * GameCluster::FRAME
                                    << " s; worst shown distance " << worstShown << " m"
                                    << (guestLeft ? "; the guest had left" : ""));
  // Enough was compared to mean something: every kind of check ran many times over the match.
  EXPECT_GT(settledChecks, 1000);
  EXPECT_GT(poseChecks, 500);
  EXPECT_GT(shownChecks, 500);
  EXPECT_GT(shotChecks, 100);
  EXPECT_GT(rankingChecks, 10);
  // Both players fought: their characters attacked, and somebody was hurt and killed.
  EXPECT_TRUE(shotAtAll.count(hostView)) << "the host's character never attacked";
  EXPECT_TRUE(shotAtAll.count(guestView)) << "the guest's character never attacked";
  EXPECT_FALSE(hurt.empty()) << "nobody was ever hit";
  if (guestLeft) {
    EXPECT_TRUE(royale) << "only a battle royale sends a fallen player away";
    EXPECT_TRUE(guestFell) << "the guest left while its character lived";
  }

  // The final table is the same on both clients and is what the master client counted.
  const auto& finalTable = Manager(*host).LastScores();
  ASSERT_FALSE(finalTable.empty());
  if (!guestLeft) {
    EXPECT_EQ(finalTable, Manager(*guest).LastScores());
  }
  int kills = 0;
  std::set<int32_t> listed;
  for (const auto& row : finalTable) {
    kills += row.killCount;
    listed.insert(row.viewId);
  }
  EXPECT_GT(kills, 0);
  EXPECT_TRUE(listed.count(hostView) || royale) << "the host is in the table";
  EXPECT_TRUE(listed.count(guestView) || guestLeft) << "the guest is in the table";
  for (const auto& [id, c] : Characters(*host)) {
    auto row =
        std::find_if(finalTable.begin(), finalTable.end(), [&](const auto& r) { return r.viewId == id; });
    if (row == finalTable.end()) continue;
    engine::WorldScope in(*host);
    EXPECT_EQ(row->score, c->Score()) << row->playerName;
    EXPECT_EQ(row->killCount, c->KillCount()) << row->playerName;
    EXPECT_EQ(row->dieCount, c->DieCount()) << row->playerName;
  }
  // Each client still in the room ranks itself by its row in that table, and its match-over panel
  // shows the table.
  std::vector<engine::World*> stayed{host};
  if (!guestLeft) stayed.push_back(guest);
  for (engine::World* w : stayed) {
    engine::WorldScope in(*w);
    const int32_t mine = game::BaseNetworkGameCharacter::LocalViewId();
    auto row =
        std::find_if(finalTable.begin(), finalTable.end(), [&](const auto& r) { return r.viewId == mine; });
    if (row != finalTable.end()) {
      EXPECT_EQ(game::BaseNetworkGameCharacter::LocalRank(), row - finalTable.begin() + 1);
    }
    auto* hud = w->FindObjectOfType<game::UIGameplay>(true);
    ASSERT_TRUE(hud && hud->uiGameScores.size() > 1) << "no match-over table";
    game::UINetworkGameScores* panel = hud->uiGameScores.back().Get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Shown(*panel), Expected(finalTable, panel->userRankings.size()));
  }

  // The winner, as each client can tell it.
  game::BaseNetworkGameRule* hostRule = Rule(*host);
  ASSERT_NE(hostRule, nullptr);
  if (hostRule->IsTeamGameplay()) {
    int fromTable[3] = {0, 0, 0};
    for (const auto& row : finalTable)
      if (row.team <= 2) fromTable[row.team] += row.killCount;
    for (engine::World* w : stayed) {
      engine::WorldScope in(*w);
      game::BaseNetworkGameRule* rule = Rule(*w);
      ASSERT_NE(rule, nullptr);
      EXPECT_TRUE(rule->IsMatchEnded());
      EXPECT_EQ(rule->TeamKillA(), fromTable[game::TEAM_A]);
      EXPECT_EQ(rule->TeamKillB(), fromTable[game::TEAM_B]);
      EXPECT_TRUE(rule->TeamKillA() >= rule->MatchKill() || rule->TeamKillB() >= rule->MatchKill() ||
                  rule->MatchTimeCountdown() <= 0)
          << "ended by its kill limit or its clock";
    }
  }
  if (royale) {
    // One is ranked first and is the only one standing on every screen still watching; each player's
    // own client heard the rank the master client gave it (and keeps it for its reward).
    int32_t winner = 0;
    for (const auto& [id, rank] : ranks)
      if (rank == 1) winner = id;
    ASSERT_NE(winner, 0) << "nobody ranked first";
    for (engine::World* w : stayed) {
      auto chars = Characters(*w);
      ASSERT_TRUE(chars.count(winner));
      EXPECT_FALSE(chars[winner]->IsDead());
      for (const auto& [id, c] : chars) {
        if (id != winner) {
          EXPECT_TRUE(c->IsDead() || !Dropped(*c)) << c->playerName() << " still stands";
        }
      }
    }
    auto* rule = dynamic_cast<game::BattleRoyaleNetworkGameRule*>(hostRule);
    for (auto [w, view] : {std::pair{guest, guestView}, std::pair{host, hostView}}) {
      ASSERT_TRUE(ranks.count(view)) << "a player was never ranked";
      if (ranks[view] <= static_cast<int32_t>(rule->rewards.size())) {
        EXPECT_EQ(heardRank[w], ranks[view]) << "the rank on its owner's screen";
      }
    }
  } else {
    // Deathmatch: the first of the table wins on both screens alike (the tables are equal).
    EXPECT_FALSE(finalTable.front().playerName.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, OnlineModes,
                         ::testing::Values(ModeCase{"Arena01", "DeathMatch", 2, 60},
                                           ModeCase{"Team01", "TeamDeathMatch", 2, 60},
                                           ModeCase{"BRMap01", "BattleRoyale", 2, 0}),
                         [](const auto& info) { return std::string(info.param.rule); });

}  // namespace
