/*
 * Plays back ad results chosen in advance. Show records the placement and queues its result, and
 * Tick later reports whatever is queued. A placement's own outcome, if set, takes precedence over
 * the general one. UseScriptedAds turns one outcome word into a provider and hands it to the
 * world's ad service.
 */
#include "game/economy/ScriptedAdProvider.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

bool ParseScriptedAdOutcome(std::string_view text, ScriptedAdOutcome& out) {
  // The match is exact, so "Finished" with a capital is refused, and a refused word leaves `out`
  // unwritten.
  if (text == "finished")
    out = ScriptedAdOutcome::Finished;
  else if (text == "skipped")
    out = ScriptedAdOutcome::Skipped;
  else if (text == "failed")
    out = ScriptedAdOutcome::Failed;
  else if (text == "notready")
    out = ScriptedAdOutcome::NotReady;
  else
    return false;
  return true;
}

ScriptedAdOutcome ScriptedAdProvider::OutcomeFor(const std::string& placement) const {
  auto it = perPlacement_.find(placement);
  return it == perPlacement_.end() ? outcome_ : it->second;
}

void ScriptedAdProvider::Initialize(const std::string&, bool) {
  initialized_ = true;
}

bool ScriptedAdProvider::IsReady(const std::string& placement) const {
  return initialized_ && OutcomeFor(placement) != ScriptedAdOutcome::NotReady;
}

void ScriptedAdProvider::Show(const std::string& placement) {
  // Recorded before the readiness check, so shown() also lists placements that were refused.
  shown_.push_back(placement);
  AdShowResult result = AdShowResult::Failed;
  switch (OutcomeFor(placement)) {
    case ScriptedAdOutcome::Finished:
      result = AdShowResult::Finished;
      break;
    case ScriptedAdOutcome::Skipped:
      result = AdShowResult::Skipped;
      break;
    case ScriptedAdOutcome::Failed:
    case ScriptedAdOutcome::NotReady:
      result = AdShowResult::Failed;
      break;
  }
  // True both for a NotReady outcome and before Initialize has run. The failure is reported at
  // once, with no started report.
  if (!IsReady(placement)) {
    ReportError("placement \"" + placement + "\" is not ready");
    ReportFinished(placement, AdShowResult::Failed);
    return;
  }
  ReportStarted(placement);
  // The result is fixed here; a SetOutcome before the next Tick does not change it.
  pending_.emplace_back(placement, result);
}

void ScriptedAdProvider::Tick(engine::World&) {
  // Reports raised now may show further ads; those wait for the next frame.
  auto due = std::exchange(pending_, {});
  for (const auto& [placement, result] : due) ReportFinished(placement, result);
}

ScriptedAdProvider* UseScriptedAds(engine::World& world, std::string_view outcome) {
  ScriptedAdOutcome parsed;
  if (!ParseScriptedAdOutcome(outcome, parsed)) {
    engine::Log::Error(
        "[AdService] unknown scripted ad outcome \"{}\" (finished, skipped, failed or notready)", outcome);
    return nullptr;
  }
  auto provider = std::make_unique<ScriptedAdProvider>(parsed);
  // Taken before the move empties `provider`; the ad service owns the object from then on.
  ScriptedAdProvider* raw = provider.get();
  world.Service<AdService>().SetProvider(std::move(provider));
  engine::Log::Info("[AdService] scripted ads: every ad is {}", outcome);
  return raw;
}

}  // namespace game
