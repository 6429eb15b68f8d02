#pragma once
// The rewarded video ad service of a runtime: started once with a game id and a test flag, asked
// whether a placement is ready, told to show one, and reporting when a shown placement ended with a
// result (failed = 0, skipped = 1, finished = 2). What actually shows the ads is a provider: the local
// one (LocalAdProvider, configured in content) unless the app or a test picks another, such as the
// scripted one (ScriptedAdProvider). Reach it as world.Service<game::AdService>(); it ticks its
// provider at the start of every frame on the game clock.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace game {

// The service's own result codes, as it reports them.
enum class AdShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  // Starts showing; the outcome is reported later through Notices::finished (or at once for a
  // placement that cannot be shown).
  virtual void Show(const std::string& placement) = 0;
  // Once per frame, before the frame's updates.
  virtual void Tick(engine::World&) {}

  // Where a provider reports; set by the service.
  struct Notices {
    std::function<void(const std::string& placement)> ready;
    std::function<void(const std::string& placement)> started;
    std::function<void(const std::string& message)> error;
    std::function<void(const std::string& placement, int result)> finished;
  };
  void SetNotices(Notices notices) { notices_ = std::move(notices); }

 protected:
  void ReportReady(const std::string& placement) const {
    if (notices_.ready) notices_.ready(placement);
  }
  void ReportStarted(const std::string& placement) const {
    if (notices_.started) notices_.started(placement);
  }
  void ReportError(const std::string& message) const {
    if (notices_.error) notices_.error(message);
  }
  void ReportFinished(const std::string& placement, AdShowResult result) const {
    if (notices_.finished) notices_.finished(placement, static_cast<int>(result));
  }

 private:
  Notices notices_;
};

class AdService : public engine::WorldSystem {
 public:
  AdService();
  ~AdService() override;

  // Replaces the provider; when the service has already started, the new provider is started with the
  // same game id and test flag.
  void SetProvider(std::unique_ptr<AdProvider> provider);
  AdProvider& provider() { return *provider_; }

  void Initialize(const std::string& gameId, bool testMode);
  bool initialized() const { return initialized_; }
  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }

  // False before Initialize.
  bool IsReady(const std::string& placement) const;
  // Before Initialize the placement is reported failed at once.
  void Show(const std::string& placement);

  // Raised synchronously from the provider's reports. `finished` carries the raw result code, which
  // listeners convert (an unknown code is a failure).
  engine::Event<const std::string&, int> finished;
  engine::Event<const std::string&> ready;
  engine::Event<const std::string&> started;
  engine::Event<const std::string&> error;

  void BeginFrame(engine::World& world) override;

 private:
  void Attach();

  std::unique_ptr<AdProvider> provider_;
  bool initialized_ = false;
  std::string gameId_;
  bool testMode_ = false;
};

}  // namespace game
