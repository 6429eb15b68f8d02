/*
 * Forwards ad requests to one provider and turns that provider's notices into the service's
 * events. A provider is always present, starting with the local one, so the methods use it without
 * a null check.
 */
#include "game/economy/AdService.h"

#include "engine/core/Log.h"
#include "game/economy/LocalAdProvider.h"

namespace game {

AdService::AdService() : provider_(std::make_unique<LocalAdProvider>()) {
  Attach();
}
AdService::~AdService() = default;

void AdService::Attach() {
  // The callbacks capture this service, so whoever holds the provider must not let it report after
  // the service is gone.
  AdProvider::Notices n;
  n.ready = [this](const std::string& p) { ready.Raise(p); };
  n.started = [this](const std::string& p) { started.Raise(p); };
  n.error = [this](const std::string& m) { error.Raise(m); };
  n.finished = [this](const std::string& p, int result) { finished.Raise(p, result); };
  provider_->SetNotices(std::move(n));
}

// Null is ignored to keep provider_ set. Notices are attached before Initialize so that anything
// the new provider reports while starting already reaches listeners.
void AdService::SetProvider(std::unique_ptr<AdProvider> provider) {
  if (!provider) return;
  provider_ = std::move(provider);
  Attach();
  if (initialized_) provider_->Initialize(gameId_, testMode_);
}

void AdService::Initialize(const std::string& gameId, bool testMode) {
  gameId_ = gameId;
  testMode_ = testMode;
  initialized_ = true;
  engine::Log::Info("[AdService] started with game id \"{}\"{}", gameId, testMode ? " in test mode" : "");
  provider_->Initialize(gameId, testMode);
}

bool AdService::IsReady(const std::string& placement) const {
  return initialized_ && provider_->IsReady(placement);
}

void AdService::Show(const std::string& placement) {
  if (!initialized_) {
    engine::Log::Warning("[AdService] cannot show \"{}\": the service has not started", placement);
    // Raised even though nothing was shown, so a caller waiting for an outcome still gets one.
    finished.Raise(placement, static_cast<int>(AdShowResult::Failed));
    return;
  }
  provider_->Show(placement);
}

void AdService::BeginFrame(engine::World& world) {
  provider_->Tick(world);
}

}  // namespace game
