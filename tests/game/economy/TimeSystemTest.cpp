/*
 * Runs whole game sessions on a pinned clock and checks how TimeSystem counts bonuses and demo
 * time, and how WallClock writes and reads dates. A session is a BonusGame: its constructor loads
 * the menu and steps one frame, Seconds advances game time, and Quit stores the state. Restart
 * tests destroy one BonusGame and build a second on the same SharedPreferences with a later clock,
 * so the only link between the two is what was stored. The date tests force the C locale, because
 * the record's text depends on it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

#include "TimeSystemFixture.h"
#include "engine/core/Log.h"
#include "game/economy/TimeSystem.h"

using economy_test::BaseTime;
using economy_test::BonusGame;
using economy_test::SharedPreferences;
using game::BonusType;
using game::TimeSystem;
using game::WallClock;
using namespace std::chrono_literals;

namespace {

// Runs the test body with the C locale's time forms (the default of a machine without a locale set).
class CLocaleTime {
 public:
  CLocaleTime() {
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    if (const char* v = std::getenv("LC_ALL")) saved_ = v;
    setenv("LC_ALL", "C", 1);
  }
  ~CLocaleTime() {
    // An empty optional means the variable was not set at all, so it is removed again instead of
    // being left as an empty value.
    if (saved_)
      setenv("LC_ALL", saved_->c_str(), 1);
    else
      unsetenv("LC_ALL");
  }

 private:
  std::optional<std::string> saved_;
};

std::tm LocalFields(WallClock::TimePoint t) {
  const time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// What earlier versions stored in the C locale ("%x %X"): month/day/two-digit year, then the time.
std::string TwoDigitYearRecord(WallClock::TimePoint t) {
  const std::tm local = LocalFields(t);
  char text[64];
  strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
  return text;
}

// 2070-01-01 12:00:00 UTC: past the year a two-digit year reads a century early.
WallClock::TimePoint In2070() {
  return WallClock::TimePoint(std::chrono::seconds(3155803200));
}

}  // namespace

TEST(TimeSystem, FirstStartGivesDemoTimeAndNoBonuses) {
  SharedPreferences prefs;
  engine::LogCapture log;
  BonusGame game(prefs);
  // The demo time is written during the first start, while "TimeData" waits for the quit. The
  // default of -1 would show a missing key.
  EXPECT_EQ(game.world.Service<engine::Preferences>().GetInt("DemoTime", -1), 1200);
  EXPECT_EQ(game.ts().DemoTime, 1200);
  for (BonusType b : {BonusType::Laser, BonusType::Scope, BonusType::Health, BonusType::Speed}) {
    EXPECT_FALSE(*game.ts().Flag(b));
    EXPECT_EQ(*game.ts().RemainTime(b), 0);
  }
  EXPECT_FALSE(game.world.Service<engine::Preferences>().HasKey("TimeData")) << "stored only on quit";
  EXPECT_FALSE(log.Contains("Elapsed from last session"));
}

TEST(TimeSystem, TicksOnStartAndOncePerSecondOfGameTime) {
  SharedPreferences prefs;
  int ticks = 0;
  engine::Subscription sub;
  // Subscribes through the hook that runs before the first frame; subscribing after the
  // constructor would miss the tick raised at start.
  BonusGame game(prefs, BaseTime(), [&](BonusGame& g) { sub = g.ts().OnTick.Subscribe([&] { ++ticks; }); });
  EXPECT_EQ(ticks, 1) << "raised at once when ticking starts";
  game.Seconds(10);
  // One tick at start plus ten seconds makes 11, yet the session counter shows 10, because the
  // start tick does not stand for an elapsed second.
  EXPECT_EQ(ticks, 11);
  EXPECT_EQ(game.ts().ThisSessionElapsed, 10);
  // Game time: a paused game does not tick.
  game.world.time().SetTimeScale(0);
  game.Seconds(5);
  EXPECT_EQ(ticks, 11);
  game.world.time().SetTimeScale(1);
  // Odd frame lengths do not make the ticks drift.
  game.world.Advance(30, 1.0 / 60.0);
  // 10 seconds from before plus these 30. The tolerance of 1 covers a last tick falling just
  // before or after the end, as 1/60 has no exact binary form.
  EXPECT_NEAR(game.ts().ThisSessionElapsed, 40, 1);
}

TEST(TimeSystem, ABonusIsActiveThroughTheTickThatEndsIt) {
  SharedPreferences prefs;
  BonusGame game(prefs);
  game.ts().ScopeBonusRemainTime = 2;
  struct Step {
    int remain;
    bool active;
  } steps[] = {{1, true}, {0, true}, {0, false}, {0, false}};
  for (const auto& s : steps) {
    game.Seconds(1);
    EXPECT_EQ(game.ts().ScopeBonusRemainTime, s.remain);
    EXPECT_EQ(game.ts().ScopeBonus, s.active);
  }
  EXPECT_FALSE(game.ts().LaserBonus);
}

TEST(TimeSystem, RemainingTimesShowAsMinutesAndSeconds) {
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {{0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {3599, "59:59"}, {3600, "00:00"}, {3725, "02:05"}};
  for (const auto& c : cases) EXPECT_EQ(TimeSystem::FormatRemainTime(c.seconds), c.text) << c.seconds;
}

TEST(TimeSystem, MenuTextsFollowTheRemainingTimesOnlyInTheMenu) {
  SharedPreferences prefs;
  BonusGame game(prefs);
  ASSERT_NE(game.ts().texts(), nullptr);
  // One tick takes this to 3725 before the text is checked.
  game.ts().HealthBonusRemainTime = 3726;
  game.Seconds(1);
  EXPECT_EQ(game.ts().texts()->HealthBonusText->text, "02:05");
  EXPECT_EQ(game.ts().texts()->LaserBonusText->text, "00:00");

  game.Load("Arena");
  EXPECT_EQ(game.ts().texts(), nullptr) << "the menu's texts went with the menu";
  // Ticks go on here without any texts, so the update has to cope with texts() being null.
  game.Seconds(3);
  game.Load("Menu");
  ASSERT_NE(game.ts().texts(), nullptr);
  game.Seconds(1);
  // Compared with the current value instead of a literal, because the bonus kept running during
  // the match.
  EXPECT_EQ(game.ts().texts()->HealthBonusText->text,
            TimeSystem::FormatRemainTime(game.ts().HealthBonusRemainTime));
}

TEST(TimeSystem, DemoTimeCountsDownOnlyInMatchScenes) {
  SharedPreferences prefs;
  BonusGame game(prefs);
  game.Seconds(10);
  EXPECT_EQ(game.ts().DemoTime, 1200);
  EXPECT_FALSE(game.ts().IsGameMap);
  game.Load("Arena");
  EXPECT_TRUE(game.ts().IsGameMap);
  // Read after Load, which already steps a frame in the new scene; the exact difference of 10 then
  // covers only the seconds that follow.
  const int atStart = game.ts().DemoTime;
  game.Seconds(10);
  EXPECT_EQ(game.ts().DemoTime, atStart - 10);
  game.Load("Menu");
  EXPECT_FALSE(game.ts().IsGameMap);
  const int back = game.ts().DemoTime;
  game.Seconds(10);
  EXPECT_EQ(game.ts().DemoTime, back);
}

TEST(TimeSystem, DemoTimeStopsAtZero) {
  SharedPreferences prefs;
  BonusGame game(prefs);
  game.Load("Arena");
  game.ts().DemoTime = 2;
  game.Seconds(5);
  EXPECT_EQ(game.ts().DemoTime, 0);
}

TEST(TimeSystem, ReloadingTheMenuKeepsTheFirstInstance) {
  SharedPreferences prefs;
  BonusGame game(prefs);
  TimeSystem* first = &game.ts();
  game.Load("Arena");
  game.Load("Menu");
  EXPECT_EQ(TimeSystem::Instance(), first);
  EXPECT_EQ(game.world.FindObjectsOfType<TimeSystem>().size(), 1u);
  // Only the duplicate component went; its object stays.
  int systems = 0;
  for (auto* root : game.world.roots()) systems += root->name() == "Systems";
  // Each menu load creates a "Systems" object and marks it to be kept, so the second one outlives
  // its removed component. MonetizationManager differs: its duplicate takes the whole object
  // along.
  EXPECT_EQ(systems, 2);
}

TEST(TimeSystem, QuitStoresTheTimesTheDateAndTheDemoTime) {
  SharedPreferences prefs;
  BonusGame game(prefs);
  auto& ts = game.ts();
  // Four different values, so a mix-up between bonuses would show in the JSON. No frame runs
  // before Quit, so they are stored exactly as set.
  ts.LaserBonusRemainTime = 1;
  ts.ScopeBonusRemainTime = 2;
  ts.HealthBonusRemainTime = 3;
  ts.SpeedBonusRemainTime = 4;
  ts.DemoTime = 777;
  game.world.Quit();
  auto& stored = game.world.Service<engine::Preferences>();
  EXPECT_EQ(stored.GetString("TimeData"),
            "{\"LaserBonusTime\":1,\"ScopeBonusTime\":2,\"HealthBonusTime\":3,\"SpeedBonusTime\":4}");
  EXPECT_EQ(stored.GetInt("DemoTime"), 777);
  auto last = WallClock::ParseLocal(stored.GetString("LastSession"));
  ASSERT_TRUE(last) << stored.GetString("LastSession");
  // Exact equality holds because the clock is pinned to a whole second.
  EXPECT_EQ(*last, BaseTime());
}

TEST(TimeSystem, TimeThatPassedWhileClosedIsTakenOffTheBonuses) {
  struct Case {
    std::chrono::seconds closed;
    int laserAfter;
    int64_t logged;
  } cases[] = {{120s, 180, 120}, {2h, 0, 7200}, {0s, 300, 0}, {-120s, 420, -120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closed.count());
    SharedPreferences prefs;
    {
      BonusGame first(prefs);
      first.ts().LaserBonusRemainTime = 300;
      first.ts().SpeedBonusRemainTime = 100;
      first.ts().DemoTime = 900;
      first.world.Quit();
    }
    engine::LogCapture log;
    BonusGame second(prefs, BaseTime() + c.closed);
    // The constructor has already run the start tick, yet the value is exactly the stored time
    // less the closed time: that tick takes no second off.
    EXPECT_EQ(second.ts().LaserBonusRemainTime, c.laserAfter);
    EXPECT_FALSE(second.ts().LaserBonus) << "flags follow from the first tick";
    second.Seconds(1);
    EXPECT_EQ(second.ts().LaserBonus, c.laserAfter > 0);
    EXPECT_EQ(second.ts().DemoTime, 900) << "the demo time does not run while the game is closed";
    EXPECT_TRUE(log.Contains("Elapsed from last session: " + std::to_string(c.logged)));
  }
}

TEST(TimeSystem, AnUnreadableLastSessionCountsAsNoTime) {
  // The last text begins with a valid date; what follows it makes the whole record unreadable.
  for (const char* text : {"", "yesterday", "13/45/99 99:99:99", "03/10/26 12:00:00 and more"}) {
    SCOPED_TRACE(text);
    SharedPreferences prefs;
    {
      BonusGame first(prefs);
      first.ts().HealthBonusRemainTime = 50;
      first.world.Quit();
      // Written after Quit, which stores its own "LastSession" and would replace this text.
      first.world.Service<engine::Preferences>().SetString("LastSession", text);
    }
    engine::LogCapture log;
    BonusGame second(prefs, BaseTime() + 1h);
    EXPECT_EQ(second.ts().HealthBonusRemainTime, 50);
    EXPECT_TRUE(log.Contains("Cannot read \"LastSession\""));
    EXPECT_TRUE(log.Contains("Elapsed from last session: 0"));
  }
}

TEST(TimeSystem, AnUnreadableTimeDataStartsEmptyWithoutLosingTheDemoTime) {
  SharedPreferences prefs;
  {
    BonusGame first(prefs);
    first.ts().DemoTime = 600;
    first.world.Quit();
    first.world.Service<engine::Preferences>().SetString("TimeData", "{broken");
  }
  engine::LogCapture log;
  BonusGame second(prefs);
  EXPECT_EQ(second.ts().LaserBonusRemainTime, 0);
  // The demo time has a key of its own, so broken bonus data cannot take it along.
  EXPECT_EQ(second.ts().DemoTime, 600);
  EXPECT_TRUE(log.Contains("\"TimeData\" is not readable"));
}

TEST(TimeSystem, ARunEndedWithoutQuitKeepsTheDemoTimeStoredBefore) {
  SharedPreferences prefs;
  {
    BonusGame first(prefs);
    first.Load("Arena");
    // These seconds lower the demo time in memory only, so the next run starts from 1200 again.
    first.Seconds(30);
    // No quit: the run ends abruptly, and only the first start's "DemoTime" is stored.
  }
  BonusGame second(prefs);
  EXPECT_EQ(second.ts().DemoTime, 1200);
}

TEST(WallClock, LocalDateTextRoundTrips) {
  for (auto offset : {0s, 1s, 59s, 86399s, 200000000s}) {
    const auto t = BaseTime() + offset;
    const std::string text = WallClock::FormatLocal(t);
    auto back = WallClock::ParseLocal(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, t) << text;
  }
  // Fractions of a second are not kept.
  const auto t = BaseTime() + 1500ms;
  // 1500 ms come back as 1 s: the fraction is cut off, not rounded.
  EXPECT_EQ(*WallClock::ParseLocal(WallClock::FormatLocal(t)), BaseTime() + 1s);
}

TEST(WallClock, PinnedClocksMove) {
  WallClock clock;
  clock.Pin(BaseTime());
  clock.Advance(90s);
  EXPECT_EQ(clock.Now(), BaseTime() + 90s);
  clock.Release();
  // After Release the clock shows real time, so only a loose bound is possible: later than ten
  // years before the pinned date.
  EXPECT_GT(clock.Now(), BaseTime() - std::chrono::hours(24 * 365 * 10));
}

TEST(WallClock, DatesAreWrittenWithAFourDigitYear) {
  CLocaleTime c;
  // The dates fall in 2026, 2068, 2070 and 2099, on both sides of the point where a two-digit year
  // would switch to the 1900s.
  for (auto t : {BaseTime(), In2070() - 24h * 365 * 2, In2070(), In2070() + 24h * 365 * 30}) {
    const std::string text = WallClock::FormatLocal(t);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, std::regex(R"(\d\d/\d\d/(\d{4}) \d\d:\d\d:\d\d)"))) << text;
    EXPECT_EQ(std::stoi(match[1]), LocalFields(t).tm_year + 1900) << text;
    const auto back = WallClock::ParseLocal(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, t) << text;
  }
}

TEST(WallClock, ReadsTheTwoDigitYearRecordsEarlierVersionsWrote) {
  CLocaleTime c;
  for (auto t : {BaseTime(), BaseTime() + 86399s, BaseTime() - 24h * 365 * 20}) {
    const std::string record = TwoDigitYearRecord(t);
    const auto back = WallClock::ParseLocal(record);
    ASSERT_TRUE(back) << record;
    EXPECT_EQ(*back, t) << record;
  }
  // The C library's century rule for two-digit years: 69-99 are the 1900s.
  std::tm fields{};
  // tm_year counts from 1900 and tm_mon from 0, so 99 and 11 mean December 1999. The -1 in
  // tm_isdst lets mktime work out daylight saving itself.
  fields.tm_year = 99;
  fields.tm_mon = 11;
  fields.tm_mday = 31;
  fields.tm_hour = 23;
  fields.tm_min = 59;
  fields.tm_sec = 58;
  fields.tm_isdst = -1;
  const auto endOf1999 = std::chrono::system_clock::from_time_t(mktime(&fields));
  EXPECT_EQ(WallClock::ParseLocal("12/31/99 23:59:58"), endOf1999);
  EXPECT_EQ(WallClock::ParseLocal("12/31/1999 23:59:58"), endOf1999);
}

TEST(TimeSystem, ATwoDigitYearRecordOnDiskKeepsCounting) {
  CLocaleTime c;
  SharedPreferences prefs;
  {
    BonusGame first(prefs);
    first.ts().LaserBonusRemainTime = 300;
    first.world.Quit();
    // As an earlier version left it.
    first.world.Service<engine::Preferences>().SetString("LastSession", TwoDigitYearRecord(BaseTime()));
  }
  engine::LogCapture log;
  BonusGame second(prefs, BaseTime() + 120s);
  EXPECT_EQ(second.ts().LaserBonusRemainTime, 180);
  EXPECT_TRUE(log.Contains("Elapsed from last session: 120"));
  second.world.Quit();
  const std::string rewritten = second.world.Service<engine::Preferences>().GetString("LastSession");
  // The slash and the space pin the year field: the next quit replaces the old record with a
  // four-digit one.
  EXPECT_NE(rewritten.find("/2026 "), std::string::npos) << rewritten;
}

TEST(TimeSystem, BonusesSurviveARestartAfter2069) {
  CLocaleTime c;
  SharedPreferences prefs;
  {
    BonusGame first(prefs, In2070());
    first.ts().SpeedBonusRemainTime = 600;
    first.world.Quit();
  }
  engine::LogCapture log;
  BonusGame second(prefs, In2070() + 60s);
  // 600 - 60 = 540. A stored year of "70" would read as 1970, and a century of supposed closed
  // time would use up the bonus.
  EXPECT_EQ(second.ts().SpeedBonusRemainTime, 540);
  EXPECT_TRUE(log.Contains("Elapsed from last session: 60"));
}
