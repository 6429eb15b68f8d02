#include <gtest/gtest.h>

#include <vector>

#include "roomnet/server/LoadGovernor.h"

namespace roomnet {
namespace {

constexpr uint64_t SERVICE_US = 1000;  // one sample per millisecond of wall time
// Loads on either side of the thresholds.
constexpr double BUSY = LoadGovernor::WIDEN_ABOVE + 0.1;
constexpr double BUSIER = LoadGovernor::WIDEN_ABOVE + 0.2;

// Feeds the governor services at the given share of a core for a wall time; returns the intervals
// seen at the end of each window.
std::vector<uint32_t> Feed(LoadGovernor& g, uint64_t& clockUs, double load, uint64_t wallUs) {
  std::vector<uint32_t> seen;
  for (uint64_t t = 0; t < wallUs; t += SERVICE_US) {
    clockUs += SERVICE_US;
    if (g.AddService(clockUs, static_cast<uint64_t>(load * SERVICE_US))) seen.push_back(g.FlushIntervalMs());
  }
  return seen;
}

TEST(LoadGovernorTest, ABusyServerWidensTheIntervalStepByStepUpToItsBound) {
  LoadGovernor g(10, 40, 0.85);
  uint64_t clock = 0;
  EXPECT_EQ(g.FlushIntervalMs(), 10u);
  const std::vector<uint32_t> steps = Feed(g, clock, BUSY, 3000000);
  ASSERT_GE(steps.size(), 3u);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]);
  EXPECT_EQ(steps.back(), 40u);
  EXPECT_EQ(g.FlushIntervalMs(), 40u);
  EXPECT_NEAR(g.Load(), BUSY, 0.01);
}

TEST(LoadGovernorTest, ABusyServerThatIsMostlyNotSendingKeepsItsIntervalOrNarrowsBack) {
  LoadGovernor g(10, 40, 0.85);
  uint64_t clock = 0;
  auto feed = [&](double load, double sendShare, uint64_t wallUs) {
    for (uint64_t t = 0; t < wallUs; t += SERVICE_US) {
      clock += SERVICE_US;
      const auto busy = static_cast<uint64_t>(load * SERVICE_US);
      g.AddService(clock, busy, static_cast<uint64_t>(sendShare * static_cast<double>(busy)));
    }
  };
  // Reading a flood: busy, little of it sending. A wider interval would only add latency.
  feed(BUSY, 0.1, 2000000);
  EXPECT_EQ(g.FlushIntervalMs(), 10u);
  EXPECT_NEAR(g.SendShare(), 0.1, 0.01);
  // Relaying: the same cost, mostly sends.
  feed(BUSY, 0.9, 2000000);
  EXPECT_EQ(g.FlushIntervalMs(), 40u);
  // The sends stop being the cost while the load stays: back to the quiet interval.
  feed(BUSY, 0.2, 5000000);
  EXPECT_EQ(g.FlushIntervalMs(), 10u);
  EXPECT_NEAR(g.Load(), BUSY, 0.01);
}

TEST(LoadGovernorTest, ASaturatedServerNeverNarrowsWhateverItsCostIs) {
  LoadGovernor g(10, 40, 0.85);
  uint64_t clock = 0;
  auto feed = [&](double load, double sendShare, uint64_t wallUs) {
    for (uint64_t t = 0; t < wallUs; t += SERVICE_US) {
      clock += SERVICE_US;
      const auto busy = static_cast<uint64_t>(load * SERVICE_US);
      g.AddService(clock, busy, static_cast<uint64_t>(sendShare * static_cast<double>(busy)));
    }
  };
  feed(BUSY, 0.9, 2000000);
  ASSERT_EQ(g.FlushIntervalMs(), 40u);
  // Behind on everything, reading most of all: more datagrams would only take it further behind.
  feed(1.0, 0.2, 3000000);
  EXPECT_EQ(g.FlushIntervalMs(), 40u);
  // Once it has caught up, a cost that is mostly elsewhere narrows the interval again.
  feed(BUSY, 0.2, 5000000);
  EXPECT_EQ(g.FlushIntervalMs(), 10u);
}

TEST(LoadGovernorTest, AQuietServerNarrowsBackToItsQuietInterval) {
  LoadGovernor g(10, 40, 0.85);
  uint64_t clock = 0;
  Feed(g, clock, BUSIER, 2000000);
  ASSERT_EQ(g.FlushIntervalMs(), 40u);
  const std::vector<uint32_t> steps = Feed(g, clock, 0.05, 5000000);
  ASSERT_GE(steps.size(), 3u);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]);
  EXPECT_EQ(g.FlushIntervalMs(), 10u);
}

TEST(LoadGovernorTest, TheIntervalHoldsBetweenTheThresholds) {
  LoadGovernor g(10, 40, 0.85);
  uint64_t clock = 0;
  Feed(g, clock, BUSY, 300000);
  const uint32_t widened = g.FlushIntervalMs();
  ASSERT_GT(widened, 10u);
  // Between narrowing and widening the interval keeps what it has.
  const double between = (LoadGovernor::NARROW_BELOW + LoadGovernor::WIDEN_ABOVE) / 2;
  Feed(g, clock, between, 1000000);  // the smoothed load settles in a few windows
  const uint32_t settled = g.FlushIntervalMs();
  EXPECT_GE(settled, widened);
  EXPECT_LT(settled, 40u);
  Feed(g, clock, between, 3000000);
  EXPECT_EQ(g.FlushIntervalMs(), settled);
}

TEST(LoadGovernorTest, FixedBoundsKeepTheIntervalWhateverTheLoad) {
  struct Case {
    uint32_t min, max, expected;
  };
  for (const Case& c : std::vector<Case>{{0, 40, 0}, {20, 20, 20}, {20, 5, 20}}) {
    LoadGovernor g(c.min, c.max, 0.85);
    uint64_t clock = 0;
    EXPECT_TRUE(Feed(g, clock, 0.95, 2000000).empty()) << c.min << "-" << c.max;
    EXPECT_EQ(g.FlushIntervalMs(), c.expected) << c.min << "-" << c.max;
  }
}

TEST(LoadGovernorTest, AdmitsWhileOneMorePlayerStaysWithinTheBudget) {
  struct Case {
    double load;
    size_t players;
    bool admits;
  };
  const std::vector<Case> cases = {
      {0.50, 1000, true},   // far below the budget
      {0.80, 100, true},    // 0.808 projected
      {0.80, 10, false},    // 0.88 projected: one more player costs too much
      {0.84, 1000, true},   // 0.8408
      {0.86, 1000, false},  // already over
      {0.90, 0, false},     // over with nobody in rooms (the lobby alone)
  };
  for (const Case& c : cases) {
    LoadGovernor g(10, 40, 0.85);
    uint64_t clock = 0;
    Feed(g, clock, c.load, 1000000);
    EXPECT_EQ(g.CanAdmit(c.players), c.admits) << c.load << " with " << c.players << " players";
  }
}

TEST(LoadGovernorTest, MembersLetInLatelyCountBeforeTheirCostShows) {
  LoadGovernor g(10, 40, 0.85);
  uint64_t clock = 0;
  Feed(g, clock, 0.6, 1000000);  // 1,000 players at 0.6 of a core
  size_t players = 1000;
  size_t admitted = 0;
  // A burst of joins within one window: the load has not moved yet.
  while (g.CanAdmit(players)) {
    g.NoteAdmitted();
    ++players;
    ASSERT_LT(++admitted, 1000u) << "the whole burst was let in against the old load";
  }
  // Each counted at the others' cost per player: 0.6 + 0.0006 per member stays within 0.85.
  EXPECT_NEAR(static_cast<double>(admitted), 416, 2);
  EXPECT_EQ(g.RecentAdmits(), admitted);
  // Once their cost shows in the load they are measured like the rest, and the load decides.
  Feed(g, clock, 0.7, 1000000);
  EXPECT_EQ(g.RecentAdmits(), 0u);
  EXPECT_TRUE(g.CanAdmit(players));
  Feed(g, clock, 0.9, 1000000);
  EXPECT_FALSE(g.CanAdmit(players));
}

TEST(LoadGovernorTest, AQuietServerLetsABurstOfJoinsIn) {
  LoadGovernor g(10, 40, 0.85);
  uint64_t clock = 0;
  Feed(g, clock, 0.05, 1000000);  // one player and the server's fixed cost
  for (size_t players = 1; players < 500; ++players) {
    ASSERT_TRUE(g.CanAdmit(players)) << players;
    g.NoteAdmitted();
  }
}

TEST(LoadGovernorTest, AdmitsBeforeAnyWindowAndWithoutABudget) {
  LoadGovernor unmeasured(10, 40, 0.5);
  EXPECT_TRUE(unmeasured.CanAdmit(5000));
  LoadGovernor unlimited(10, 40, 0);
  uint64_t clock = 0;
  Feed(unlimited, clock, 1.0, 1000000);
  EXPECT_TRUE(unlimited.CanAdmit(5000));
  unlimited.SetBudget(0.5);
  EXPECT_FALSE(unlimited.CanAdmit(5000));
}

// Services at the given share of a core, each window with `streamers` members sending room traffic
// out of `members`, and every service flushing `lagUs` behind its schedule (none when 0).
void FeedWindows(LoadGovernor& g, uint64_t& clockUs, double load, size_t streamers, size_t members,
                 uint64_t wallUs, uint64_t lagUs = 0) {
  g.SetMembers(members);
  uint64_t noted = UINT64_MAX;
  for (uint64_t t = 0; t < wallUs; t += SERVICE_US) {
    if (g.Windows() != noted) {
      noted = g.Windows();
      for (size_t i = 0; i < streamers; ++i) g.NoteStreamer();
    }
    if (lagUs > 0) g.NoteLag(lagUs);
    clockUs += SERVICE_US;
    g.AddService(clockUs, static_cast<uint64_t>(load * SERVICE_US));
  }
}

TEST(LoadGovernorTest, BeforeAnyMeasureEveryMemberCountsAtTheEstimatedCost) {
  constexpr double COST_US = 360;
  LoadGovernor g(10, 40, 0.85, COST_US);
  uint64_t clock = 0;
  // Members joining a fresh server before their matches begin: the service stays quiet.
  FeedWindows(g, clock, 0.05, 0, 0, 1000000);
  size_t players = 0;
  while (g.CanAdmit(players) && players < 10000) {
    g.NoteAdmitted();
    ++players;
    if (players % 500 == 0) FeedWindows(g, clock, 0.05, 0, players, 500000);
  }
  EXPECT_FALSE(g.MemberCostLearned());
  EXPECT_EQ(players, static_cast<size_t>(0.85 / (COST_US / 1e6)));
  EXPECT_EQ(g.Judge(players), LoadGovernor::Verdict::MemberCost);
  EXPECT_LT(g.Load(), 0.1) << "refused on what the members will cost, not on what they cost now";
  EXPECT_GT(g.ProjectedByMembers(players), 0.85);
  EXPECT_LE(g.ProjectedByMembers(players, 0), 0.85);
  // Without an estimate only the measured load decides: a quiet server takes everyone.
  LoadGovernor unestimated(10, 40, 0.85);
  FeedWindows(unestimated, clock, 0.05, 0, 5000, 1000000);
  EXPECT_TRUE(unestimated.CanAdmit(5000));
}

TEST(LoadGovernorTest, TheCostPerMemberIsLearnedFromStreamingMembersAndKeptFromTheBusiestWindows) {
  LoadGovernor g(10, 40, 0.85, 360);
  uint64_t clock = 0;
  FeedWindows(g, clock, 0.5, 1000, 1000, 1000000);
  ASSERT_TRUE(g.MemberCostLearned());
  EXPECT_NEAR(g.MemberCost() * 1e6, 500, 5);
  // The match ends, the streams thin out: the cost is kept, falling only slowly.
  FeedWindows(g, clock, 0.25, 1000, 1000, 1000000);
  EXPECT_GT(g.MemberCost() * 1e6, 450);
  FeedWindows(g, clock, 0.25, 1000, 1000, 60000000);
  EXPECT_NEAR(g.MemberCost() * 1e6, 250, 5);
  // A costlier stretch shows within a few windows.
  FeedWindows(g, clock, 0.6, 1000, 1000, 500000);
  EXPECT_NEAR(g.MemberCost() * 1e6, 600, 25);
  // 1,000 streaming at 0.6 of a core: idle newcomers are let in up to the budget at that cost.
  EXPECT_TRUE(g.CanAdmit(1300));
  EXPECT_EQ(g.Judge(1500), LoadGovernor::Verdict::MemberCost);
}

TEST(LoadGovernorTest, WindowsTooQuietOrTooIdleToWeighAMemberTeachNothing) {
  struct Case {
    const char* what;
    double load;
    size_t streamers, members;
  };
  const std::vector<Case> cases = {
      {"a quiet service: mostly its fixed cost", LoadGovernor::LEARN_ABOVE / 2, 1000, 1000},
      {"too few members to weigh one", 0.5, LoadGovernor::MIN_LEARN_STREAMERS - 1,
       LoadGovernor::MIN_LEARN_STREAMERS - 1},
      {"most members idle: their cost would land on the few streaming", 0.5, 400, 1000},
  };
  for (const Case& c : cases) {
    LoadGovernor g(10, 40, 0.85, 360);
    uint64_t clock = 0;
    FeedWindows(g, clock, c.load, c.streamers, c.members, 2000000);
    EXPECT_FALSE(g.MemberCostLearned()) << c.what;
    EXPECT_DOUBLE_EQ(g.MemberCost() * 1e6, 360) << c.what;
  }
}

TEST(LoadGovernorTest, AServiceBehindItsScheduleRefusesJoinsWhateverItsCpu) {
  struct Case {
    const char* what;
    double lateShare;  // of the services, flushing 40 ms late; the others 1 ms
    bool behind;
  };
  const std::vector<Case> cases = {
      {"every flush late", 1.0, true},
      {"more than a tenth late", 0.2, true},
      {"a few late flushes", 0.05, false},
      {"on time", 0.0, false},
  };
  for (const Case& c : cases) {
    LoadGovernor g(10, 40, 0.85, 360, 20);
    uint64_t clock = 0;
    const auto every = static_cast<uint64_t>(c.lateShare > 0 ? 1.0 / c.lateShare + 0.5 : 0);
    for (uint64_t i = 0; i < 2000; ++i) {
      g.NoteLag(every > 0 && i % every == 0 ? 40000 : 1000);
      clock += SERVICE_US;
      g.AddService(clock, SERVICE_US / 10);  // a tenth of a core
    }
    EXPECT_NEAR(g.Load(), 0.1, 0.01) << c.what;
    EXPECT_EQ(g.Judge(10), c.behind ? LoadGovernor::Verdict::Behind : LoadGovernor::Verdict::Admit) << c.what;
    EXPECT_EQ(g.LagMs() > 20, c.behind) << c.what << ": " << g.LagMs() << " ms";
  }
}

TEST(LoadGovernorTest, AServiceThatCatchesUpAdmitsAgainAndALagBoundOfZeroIsNotWatched) {
  LoadGovernor g(10, 40, 0.85, 360, 20);
  uint64_t clock = 0;
  FeedWindows(g, clock, 0.1, 0, 10, 1000000, 30000);
  ASSERT_EQ(g.Judge(10), LoadGovernor::Verdict::Behind);
  // Windows in which nothing was due were behind nothing.
  FeedWindows(g, clock, 0.1, 0, 10, 1000000);
  EXPECT_LT(g.LagMs(), 1);
  EXPECT_TRUE(g.CanAdmit(10));

  LoadGovernor unwatched(10, 40, 0.85, 360, 0);
  FeedWindows(unwatched, clock, 0.1, 0, 10, 1000000, 30000);
  EXPECT_NEAR(unwatched.LagMs(), 30, 0.1);
  EXPECT_TRUE(unwatched.CanAdmit(10));
  EXPECT_EQ(unwatched.FlushIntervalMs(), 10u);
  // Without a budget nothing is refused, however late.
  LoadGovernor unlimited(10, 40, 0, 360, 20);
  FeedWindows(unlimited, clock, 0.1, 0, 10, 1000000, 30000);
  EXPECT_TRUE(unlimited.CanAdmit(100000));
}

TEST(LoadGovernorTest, AServiceBehindItsScheduleWidensTheIntervalAndNarrowsOnceOnTime) {
  LoadGovernor g(10, 40, 0.85, 360, 20);
  uint64_t clock = 0;
  // A fifth of a core, but the core is shared: flushes leave 12 ms late, past half the bound.
  FeedWindows(g, clock, 0.2, 0, 10, 2000000, 12000);
  EXPECT_TRUE(g.Late());
  EXPECT_EQ(g.FlushIntervalMs(), 40u);
  EXPECT_TRUE(g.CanAdmit(10)) << "late enough to widen, not yet to refuse";
  // On time again: back to the quiet interval.
  FeedWindows(g, clock, 0.2, 0, 10, 5000000, 1000);
  EXPECT_FALSE(g.Late());
  EXPECT_EQ(g.FlushIntervalMs(), 10u);
}

// One window per lag (ms), every service of it flushing that late, at a third of a core.
void FeedLags(LoadGovernor& g, uint64_t& clockUs, const std::vector<double>& lagsMs) {
  // The first window opens now, so that each of these services falls in the window of its lag.
  if (clockUs == 0) g.AddService(0, 0);
  for (double lag : lagsMs) {
    FeedWindows(g, clockUs, 0.3, 0, 10, LoadGovernor::WINDOW_US, static_cast<uint64_t>(lag * 1000));
  }
}

TEST(LoadGovernorTest, ALagOnItsWayPastTheBoundRefusesJoinsBeforeItGetsThere) {
  using V = LoadGovernor::Verdict;
  struct Case {
    const char* what;
    std::vector<double> lagsMs;  // one window each
    V verdict;
  };
  const std::vector<Case> cases = {
      {"quiet: a millisecond or two of jitter", {1, 2, 1, 2, 1, 2, 1, 2}, V::Admit},
      {"rising steeply: past the bound within the look-ahead", {2, 2, 2, 2, 6, 10, 14, 18}, V::Rising},
      {"rising slowly: still under the bound after the look-ahead", {6, 6, 6, 6, 6.5, 7, 7.5, 8}, V::Admit},
      {"at the bound", {25, 25, 25, 25, 25, 25, 25, 25}, V::Behind},
      {"falling back from past the bound", {30, 30, 30, 30, 20, 16, 14, 12}, V::Admit},
      {"a first jump still under the floor", {0, 9}, V::Admit},
  };
  for (const Case& c : cases) {
    LoadGovernor g(10, 40, 0.85, 360, 20);
    uint64_t clock = 0;
    FeedLags(g, clock, c.lagsMs);
    EXPECT_EQ(g.Judge(10), c.verdict) << c.what << ": lag " << g.LagMs() << " ms, rising " << g.LagRiseMs()
                                      << " a window, projected " << g.ProjectedLagMs();
    // Whatever refuses, it is never the cost: a third of a core and ten members are far within it.
    EXPECT_LE(g.ProjectedByMembers(10), g.EffectiveBudget()) << c.what;
  }
}

TEST(LoadGovernorTest, TheLagTrendIsItsRiseOverTheLastWindowsAndProjectsOnlyARise) {
  LoadGovernor g(10, 40, 0.85, 360, 20);
  uint64_t clock = 0;
  EXPECT_EQ(g.LagRiseMs(), 0);
  FeedLags(g, clock, {4, 4, 4, 4, 4, 4});
  EXPECT_NEAR(g.LagRiseMs(), 0, 1e-9);
  EXPECT_NEAR(g.ProjectedLagMs(), 4, 1e-9);
  // Smoothed lags 4 then 6, 7, 7.5, 7.75: 3.75 ms over the four windows.
  FeedLags(g, clock, {8, 8, 8, 8});
  EXPECT_NEAR(g.LagRiseMs(), 3.75 / LoadGovernor::LAG_TREND_WINDOWS, 1e-9);
  EXPECT_NEAR(g.ProjectedLagMs(), 7.75 + 3.75 / 4 * LoadGovernor::ADMIT_WINDOWS, 1e-9);
  // Falling, the projection is the lag itself: a server catching up is not refused for its past.
  FeedLags(g, clock, {2, 2});
  EXPECT_LT(g.LagRiseMs(), 0);
  EXPECT_NEAR(g.ProjectedLagMs(), g.LagMs(), 1e-9);
}

// Services at `load` of a core, the thread waiting `waitShare` of each window for its core.
void FeedShared(LoadGovernor& g, uint64_t& clockUs, double load, double waitShare, uint64_t wallUs) {
  for (uint64_t t = 0; t < wallUs; t += SERVICE_US) {
    clockUs += SERVICE_US;
    g.NoteRunWait(static_cast<uint64_t>(waitShare * SERVICE_US));
    g.AddService(clockUs, static_cast<uint64_t>(load * SERVICE_US));
  }
}

TEST(LoadGovernorTest, OnACoreSharedWithOtherWorkTheBudgetIsAShareOfWhatTheServiceGets) {
  constexpr double COST_US = 450;
  struct Case {
    const char* what;
    double load, waitShare;
    double coreShare;  // what the governor should take the service to get
  };
  const std::vector<Case> cases = {
      {"a core of its own", 0.4, 0.0, 1.0},
      {"a neighbour taking as much as the service", 0.4, 0.4, 0.5},
      {"a neighbour taking three times as much", 0.2, 0.6, 0.25},
      {"a near-idle service: its waits are wake-ups, not a shared core", 0.05, 0.3, 1.0},
  };
  for (const Case& c : cases) {
    LoadGovernor g(10, 40, 0.85, COST_US, 20);
    uint64_t clock = 0;
    FeedShared(g, clock, c.load, c.waitShare, 2000000);
    EXPECT_NEAR(g.CoreShare(), c.coreShare, 0.01) << c.what;
    EXPECT_NEAR(g.EffectiveBudget(), 0.85 * c.coreShare, 0.01) << c.what;
    // Idle members joining, at the estimated cost: as many as the core the service gets carries.
    const auto carried = static_cast<size_t>(0.85 * c.coreShare / (COST_US / 1e6));
    EXPECT_NEAR(static_cast<double>(carried), 0.85 * g.CoreShare() / (COST_US / 1e6), 30) << c.what;
    EXPECT_EQ(g.Judge(carried - 30), LoadGovernor::Verdict::Admit) << c.what;
    EXPECT_EQ(g.Judge(carried + 30), LoadGovernor::Verdict::MemberCost) << c.what;
  }
}

TEST(LoadGovernorTest, TheCoreShareComesBackOnceTheNeighbourLeaves) {
  LoadGovernor g(10, 40, 0.85, 450, 20);
  uint64_t clock = 0;
  FeedShared(g, clock, 0.4, 0.4, 2000000);
  ASSERT_NEAR(g.CoreShare(), 0.5, 0.01);
  // Busy on a core of its own again: measured back within a few windows.
  FeedShared(g, clock, 0.4, 0.0, 1000000);
  EXPECT_GT(g.CoreShare(), 0.99);
  // Idle after sharing: too little work to measure, so it drifts back to the whole core.
  FeedShared(g, clock, 0.4, 0.4, 2000000);
  FeedShared(g, clock, 0.02, 0.0, 1000000);
  const double afterOneSecond = g.CoreShare();
  EXPECT_GT(afterOneSecond, 0.55);
  EXPECT_LT(afterOneSecond, 0.8) << "a lull of a second does not forget the neighbour";
  FeedShared(g, clock, 0.02, 0.0, 20000000);
  EXPECT_GT(g.CoreShare(), 0.95);
}

}  // namespace
}  // namespace roomnet
