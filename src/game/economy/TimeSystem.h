#pragma once
// The timed bonuses (laser, scope, health, speed) and the demo time. Each bonus has a remaining time in
// seconds that counts down once per second of game time while the game runs, menu included, and is
// active while time remains; the demo time counts down only in match scenes. Remaining times are kept
// in memory and stored when the application quits ("TimeData", "LastSession", "DemoTime"); at the
// next start the time that passed while the game was closed is taken off the bonuses (not off the demo
// time). The character reads the flags and the demo time when it spawns and when it attacks.
//
// The first live TimeSystem of a runtime is Instance(); a later one removes itself. It does not keep
// its object across scene loads: it must sit on an object that does (the monetization manager's), or
// the demo time cannot count down in matches.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/economy/BonusType.h"

namespace game {

class BonusTextHolder;

// The stored form of the remaining times: {"LaserBonusTime":0,"ScopeBonusTime":0,...}.
struct TimeData {
  int LaserBonusTime = 0;
  int ScopeBonusTime = 0;
  int HealthBonusTime = 0;
  int SpeedBonusTime = 0;

  TimeData() = default;
  TimeData(int laser, int scope, int health, int speed)
      : LaserBonusTime(laser), ScopeBonusTime(scope), HealthBonusTime(health), SpeedBonusTime(speed) {}

  std::string ToJson() const;
  // Missing members read 0; false (and all 0) for text that is not a JSON object.
  static bool FromJson(std::string_view json, TimeData& out);
};

class TimeSystem : public engine::Component {
 public:
  static constexpr const char* TIME_DATA_KEY = "TimeData";
  static constexpr const char* LAST_SESSION_KEY = "LastSession";
  static constexpr const char* DEMO_TIME_KEY = "DemoTime";
  static constexpr int NEW_PLAYER_DEMO_TIME = 1200;

  static TimeSystem* Instance();

  // Raised when ticking starts and after every tick.
  engine::Event<> OnTick;

  bool LaserBonus = false;
  bool ScopeBonus = false;
  bool HealthBonus = false;
  bool SpeedBonus = false;
  int LaserBonusRemainTime = 0;
  int ScopeBonusRemainTime = 0;
  int HealthBonusRemainTime = 0;
  int SpeedBonusRemainTime = 0;
  int DemoTime = 0;
  int ThisSessionElapsed = 0;
  // The active scene is a match scene (not the menu, the first scene of the build).
  bool IsGameMap = false;

  // The remaining time and the flag of a bonus; nullptr for None.
  int* RemainTime(BonusType type);
  bool* Flag(BonusType type);
  // Sets every flag to whether its remaining time is above 0.
  void RefreshFlags();

  // "mm:ss": minutes of the hour and seconds, two digits each (whole hours are not shown).
  static std::string FormatRemainTime(int seconds);

  // The holder whose texts show the remaining times in the menu, if found.
  BonusTextHolder* texts() const { return texts_.Get(); }

  void Awake() override;
  void Start() override;
  void OnApplicationQuit() override;

  // Stores the remaining times, the current local date and time and the demo time.
  void Store();

 private:
  void Load();
  void TakeTexts();
  void UpdateTexts();
  void TickOnce();
  engine::Routine Ticking();
  bool InMenuScene() const;

  engine::Ref<BonusTextHolder> texts_;
  engine::Subscription sceneSubscription_;
  bool removed_ = false;
};

}  // namespace game
