#include "game/economy/LocalAdProvider.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace game {

void LocalAdProvider::Configure(const LocalAdSettings& settings) {
  settings_ = settings;
  if (initialized_) MakeReadyAfterDelay();
}

bool LocalAdProvider::Has(const std::string& placement) const {
  return std::find(settings_.placements.begin(), settings_.placements.end(), placement) !=
         settings_.placements.end();
}

void LocalAdProvider::MakeReadyAfterDelay() {
  readyAt_.clear();
  announced_.clear();
  for (const auto& p : settings_.placements) readyAt_[p] = now_ + settings_.readyDelay;
}

void LocalAdProvider::Initialize(const std::string&, bool) {
  initialized_ = true;
  MakeReadyAfterDelay();
}

bool LocalAdProvider::IsReady(const std::string& placement) const {
  if (!initialized_ || showing_ || !Has(placement)) return false;
  auto it = readyAt_.find(placement);
  return it != readyAt_.end() && now_ + 1e-9 >= it->second;
}

void LocalAdProvider::Show(const std::string& placement) {
  if (!IsReady(placement)) {
    ReportError("placement \"" + placement + "\" is not ready");
    ReportFinished(placement, AdShowResult::Failed);
    return;
  }
  showing_ = placement;
  showEndsAt_ = now_ + std::max(0.0, settings_.adDuration);
  ReportStarted(placement);
}

void LocalAdProvider::Tick(engine::World& world) {
  now_ = world.time().time();
  if (showing_ && now_ + 1e-9 >= showEndsAt_) {
    const std::string placement = *std::exchange(showing_, std::nullopt);
    for (const auto& p : settings_.placements) readyAt_[p] = now_ + settings_.readyDelay;
    announced_.clear();
    AdShowResult result = AdShowResult::Finished;
    if (settings_.outcome == LocalAdOutcome::Skipped) result = AdShowResult::Skipped;
    if (settings_.outcome == LocalAdOutcome::Failed) result = AdShowResult::Failed;
    ReportFinished(placement, result);
  }
  if (!initialized_ || showing_) return;
  for (const auto& p : settings_.placements)
    if (!announced_[p] && IsReady(p)) {
      announced_[p] = true;
      ReportReady(p);
    }
}

}  // namespace game
