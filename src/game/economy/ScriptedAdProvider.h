#pragma once
// An ad provider with scripted outcomes, for tests and `arena --headless --ads ...`: every placement is
// ready (unless the outcome is NotReady) and a shown ad reports its outcome at the start of the next
// frame. Outcomes can differ per placement.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/economy/AdService.h"

namespace engine {
class World;
}

namespace game {

enum class ScriptedAdOutcome { Finished, Skipped, Failed, NotReady };

// "finished", "skipped", "failed" or "notready"; false for anything else.
bool ParseScriptedAdOutcome(std::string_view text, ScriptedAdOutcome& out);

class ScriptedAdProvider : public AdProvider {
 public:
  explicit ScriptedAdProvider(ScriptedAdOutcome outcome = ScriptedAdOutcome::Finished) : outcome_(outcome) {}

  void SetOutcome(ScriptedAdOutcome outcome) { outcome_ = outcome; }
  void SetOutcome(const std::string& placement, ScriptedAdOutcome outcome) {
    perPlacement_[placement] = outcome;
  }
  ScriptedAdOutcome OutcomeFor(const std::string& placement) const;

  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsReady(const std::string& placement) const override;
  void Show(const std::string& placement) override;
  void Tick(engine::World& world) override;

  bool initialized() const { return initialized_; }
  // Every placement shown so far, in order.
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  ScriptedAdOutcome outcome_;
  std::map<std::string, ScriptedAdOutcome> perPlacement_;
  bool initialized_ = false;
  std::vector<std::string> shown_;
  std::vector<std::pair<std::string, AdShowResult>> pending_;
};

// Makes the runtime's ad service use a scripted provider with the given outcome ("finished",
// "skipped", "failed" or "notready"); answers it, or nullptr (logged, nothing changed) for another word.
// Call it before the first scene loads, or at any time: a service that has started starts the new
// provider at once.
ScriptedAdProvider* UseScriptedAds(engine::World& world, std::string_view outcome);

}  // namespace game
