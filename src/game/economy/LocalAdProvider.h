#pragma once
// The ad provider the game uses when nothing else is chosen: it plays a stand-in "ad" for each of its
// configured placements. A placement becomes ready `readyDelay` seconds (game time) after the service
// starts and again that long after each ad ends; an ad lasts `adDuration` seconds and then reports
// `outcome`. Only one ad plays at a time, and no placement is ready while it plays. In a window the ad
// is a full-screen panel over everything with a countdown and a skip button (which reports Skipped);
// headless nothing is shown and only the time passes.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/economy/AdService.h"

namespace engine {
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {

ARENA_ENUM(LocalAdOutcome, Finished, Skipped, Failed)

struct LocalAdSettings {
  std::vector<std::string> placements{"rewardedVideo", "video"};
  double readyDelay = 1.0;
  double adDuration = 5.0;
  LocalAdOutcome outcome = LocalAdOutcome::Finished;

  void VisitFields(engine::FieldVisitor& v) {
    ARENA_FIELD(v, placements);
    ARENA_FIELD(v, readyDelay);
    ARENA_FIELD(v, adDuration);
    ARENA_FIELD(v, outcome);
  }
};

class LocalAdProvider : public AdProvider {
 public:
  // Takes effect for placements that become ready from now on.
  void Configure(const LocalAdSettings& settings);
  const LocalAdSettings& settings() const { return settings_; }

  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsReady(const std::string& placement) const override;
  void Show(const std::string& placement) override;
  void Tick(engine::World& world) override;

  // The placement being shown, if any, and the game time at which it ends.
  const std::optional<std::string>& showing() const { return showing_; }
  double showEndsAt() const { return showEndsAt_; }
  // The on-screen ad while one plays in a window, and what its skip button does.
  engine::GameObject* overlay() const { return overlay_.Get(); }
  void Skip();

 private:
  bool Has(const std::string& placement) const;
  void MakeReadyAfterDelay();
  void Finish(AdShowResult result);
  void BuildOverlay(engine::World& world);
  void UpdateCountdown();

  LocalAdSettings settings_;
  bool initialized_ = false;
  double now_ = 0;
  std::map<std::string, double> readyAt_;
  std::map<std::string, bool> announced_;
  std::optional<std::string> showing_;
  double showEndsAt_ = 0;
  engine::World* world_ = nullptr;  // the runtime whose service owns this provider, once it ticked
  engine::Ref<engine::GameObject> overlay_;
  engine::Ref<engine::Text> countdown_;
  engine::Subscription skipClick_;
};

}  // namespace game
