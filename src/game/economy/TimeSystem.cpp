/*
 * Counts the bonus times and the demo time down and carries them from one run to the next. Start
 * loads the stored values, takes the time spent closed off the bonuses and then launches Ticking,
 * whose TickOnce updates the counters and flags, then the menu texts, then the OnTick listeners.
 * Store writes the times back on quit, with the date that the next Load measures from. Loops over
 * BONUSES reach the per-bonus fields through RemainTime and Flag.
 */
#include "game/economy/TimeSystem.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/Preferences.h"
#include "game/economy/BonusTextHolder.h"
#include "game/economy/WallClock.h"

namespace game {

ARENA_REGISTER_COMPONENT(TimeSystem);

namespace {

// None must stay out of this list: RemainTime and Flag return nullptr for it, and the loops
// dereference their results unchecked.
constexpr BonusType BONUSES[] = {BonusType::Laser, BonusType::Scope, BonusType::Health, BonusType::Speed};

// Negative values become 0: 30 seconds left minus 100 elapsed is -70, which is kept as 0.
int ClampToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

// Only integer values count, so 5.0 or "5" reads 0 just as a missing key does.
int ReadInt(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return 0;
  const int64_t v = it->get<int64_t>();
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::string TimeData::ToJson() const {
  // Members in declaration order, as the stored form lists them.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["LaserBonusTime"] = LaserBonusTime;
  j["ScopeBonusTime"] = ScopeBonusTime;
  j["HealthBonusTime"] = HealthBonusTime;
  j["SpeedBonusTime"] = SpeedBonusTime;
  return j.dump();
}

bool TimeData::FromJson(std::string_view json, TimeData& out) {
  out = TimeData();
  // The false turns exceptions off: bad text gives a discarded value, which the next line catches.
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  out = TimeData(ReadInt(j, "LaserBonusTime"), ReadInt(j, "ScopeBonusTime"), ReadInt(j, "HealthBonusTime"),
                 ReadInt(j, "SpeedBonusTime"));
  return true;
}

TimeSystem* TimeSystem::Instance() {
  return engine::Instance<TimeSystem>();
}

int* TimeSystem::RemainTime(BonusType type) {
  switch (type) {
    case BonusType::Laser:
      return &LaserBonusRemainTime;
    case BonusType::Scope:
      return &ScopeBonusRemainTime;
    case BonusType::Health:
      return &HealthBonusRemainTime;
    case BonusType::Speed:
      return &SpeedBonusRemainTime;
    case BonusType::None:
      break;
  }
  return nullptr;
}

bool* TimeSystem::Flag(BonusType type) {
  switch (type) {
    case BonusType::Laser:
      return &LaserBonus;
    case BonusType::Scope:
      return &ScopeBonus;
    case BonusType::Health:
      return &HealthBonus;
    case BonusType::Speed:
      return &SpeedBonus;
    case BonusType::None:
      break;
  }
  return nullptr;
}

void TimeSystem::RefreshFlags() {
  for (BonusType b : BONUSES) *Flag(b) = *RemainTime(b) > 0;
}

std::string TimeSystem::FormatRemainTime(int seconds) {
  // Widened before the negation, since the lowest int has no positive counterpart in 32 bits. For
  // 3725 seconds, 62 whole minutes leave 2 past the hour and 5 seconds remain, giving "02:05".
  const int64_t total = seconds < 0 ? -static_cast<int64_t>(seconds) : seconds;
  const int minutes = static_cast<int>(total / 60 % 60);
  const int secs = static_cast<int>(total % 60);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes, secs);
  return text;
}

void TimeSystem::Awake() {
  // Checked before ClaimSingleInstance, which would destroy the whole object of a duplicate.
  TimeSystem* current = world().Instance<TimeSystem>();
  if (current && current != this) {
    // Only this component goes: its object may carry other things.
    removed_ = true;
    world().Destroy(static_cast<engine::Component*>(this));
    return;
  }
  engine::ClaimSingleInstance(this);
}

bool TimeSystem::InMenuScene() const {
  return world().activeScene() == world().FirstScene();
}

void TimeSystem::Start() {
  // Keeps a duplicate from loading and ticking if Start is still called before its destruction
  // takes effect.
  if (removed_) return;
  // The subscription below only hears of later scene loads, so the scene already active is handled
  // here.
  IsGameMap = !InMenuScene();
  if (!IsGameMap) TakeTexts();
  Load();
  sceneSubscription_ = world().sceneLoaded.Subscribe([this](const std::string& scene) {
    IsGameMap = scene != world().FirstScene();
    if (!IsGameMap) TakeTexts();
  });
  StartRoutine(Ticking());
}

void TimeSystem::TakeTexts() {
  texts_ = world().FindObjectOfType<BonusTextHolder>();
}

void TimeSystem::Load() {
  auto& prefs = world().Service<engine::Preferences>();
  if (!prefs.HasKey(DEMO_TIME_KEY)) {
    prefs.SetInt(DEMO_TIME_KEY, NEW_PLAYER_DEMO_TIME);
    prefs.Save();
  }
  // Read whenever it is stored: a run that ended without an orderly quit leaves "DemoTime" without
  // "TimeData", and the player keeps their demo time.
  DemoTime = prefs.GetInt(DEMO_TIME_KEY, NEW_PLAYER_DEMO_TIME);
  if (!prefs.HasKey(TIME_DATA_KEY)) return;

  TimeData data;
  if (!TimeData::FromJson(prefs.GetString(TIME_DATA_KEY, ""), data))
    engine::Log::Error("[TimeSystem] Stored \"TimeData\" is not readable; the bonuses start empty");
  LaserBonusRemainTime = data.LaserBonusTime;
  ScopeBonusRemainTime = data.ScopeBonusTime;
  HealthBonusRemainTime = data.HealthBonusTime;
  SpeedBonusRemainTime = data.SpeedBonusTime;

  // Whole seconds since the last Store. With 100 seconds left and 40 elapsed, a bonus resumes at
  // 60.
  int64_t elapsed = 0;
  const std::string lastSession = prefs.GetString(LAST_SESSION_KEY, "");
  if (auto last = WallClock::ParseLocal(lastSession)) {
    elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(world().Service<WallClock>().Now() - *last).count();
  } else {
    engine::Log::Warning("[TimeSystem] Cannot read \"LastSession\" (\"{}\"); counting no time as elapsed",
                         lastSession);
  }
  // A clock set back between runs gives a negative elapsed time, which lengthens the bonuses.
  for (BonusType b : BONUSES) *RemainTime(b) = ClampToInt(static_cast<int64_t>(*RemainTime(b)) - elapsed);
  engine::Log::Info("Elapsed from last session: {}", elapsed);
}

engine::Routine TimeSystem::Ticking() {
  OnTick.Raise();
  // Ticks are scheduled on whole seconds from the start, so frame lengths do not make them drift.
  double next = world().time().time() + 1.0;
  while (true) {
    // If ticking starts at 10.0 and the first wait ends at 11.3, that tick is followed by a wait
    // of 0.7 seconds, up to 12.0.
    co_await engine::Seconds(next - world().time().time());
    next += 1.0;
    TickOnce();
  }
}

void TimeSystem::TickOnce() {
  ++ThisSessionElapsed;
  if (IsGameMap && DemoTime > 0) --DemoTime;
  for (BonusType b : BONUSES) {
    // The flag follows the value before the decrement: with 1 second left, this tick stores 0 and
    // sets the flag, and the next tick clears it.
    int& remain = *RemainTime(b);
    if (remain > 0) {
      --remain;
      *Flag(b) = true;
    } else {
      *Flag(b) = false;
    }
  }
  UpdateTexts();
  OnTick.Raise();
}

void TimeSystem::UpdateTexts() {
  if (!InMenuScene()) return;
  BonusTextHolder* holder = texts_.Get();
  if (!holder) return;
  for (BonusType b : BONUSES)
    if (engine::Text* text = holder->TextOf(b)) text->text = FormatRemainTime(*RemainTime(b));
}

void TimeSystem::OnApplicationQuit() {
  // A duplicate never loaded the stored times, so storing its own would overwrite the real ones.
  if (removed_) return;
  Store();
}

void TimeSystem::Store() {
  auto& prefs = world().Service<engine::Preferences>();
  prefs.SetString(TIME_DATA_KEY, TimeData(LaserBonusRemainTime, ScopeBonusRemainTime, HealthBonusRemainTime,
                                          SpeedBonusRemainTime)
                                     .ToJson());
  // Load subtracts the time since this date from the bonuses, so it must be written together with
  // their remaining times.
  prefs.SetString(LAST_SESSION_KEY, WallClock::FormatLocal(world().Service<WallClock>().Now()));
  prefs.SetInt(DEMO_TIME_KEY, DemoTime);
  prefs.Save();
}

}  // namespace game
