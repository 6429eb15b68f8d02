/*
 * Simulates an ad service on game time. Tick drives it: it copies the world's clock into now_,
 * ends an ad whose time is up and announces placements that have become ready. Show starts an ad
 * only for a ready placement; the ad then ends through Finish, either from Tick or from Skip.
 * While showing_ is set no placement is ready, and Finish restarts the delay for all of them.
 * Initialize must be called before anything becomes ready, and the overlay needs a world, which is
 * known only after the first Tick.
 */
#include "game/economy/LocalAdProvider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

namespace {

constexpr int OVERLAY_SORTING_ORDER = 30000;  // above every screen of the game

engine::Text* AddLabel(engine::GameObject* parent, const char* name, const std::string& text, float size,
                       engine::Vec2 anchorMin, engine::Vec2 anchorMax) {
  engine::World& world = parent->world();
  engine::GameObject* o = world.CreateObject(name, parent);
  auto* label = o->AddComponent<engine::Text>();
  label->text = text;
  label->fontSize = size;
  label->alignment = engine::TextAnchor::MiddleCenter;
  label->color = engine::Color::White();
  auto* rect = o->GetComponent<engine::RectTransform>();
  rect->SetAnchors(anchorMin, anchorMax);
  // The label gets no size of its own; the anchors, given as fractions of the parent, set its
  // extent.
  rect->sizeDelta = {0, 0};
  return label;
}

}  // namespace

void LocalAdProvider::Configure(const LocalAdSettings& settings) {
  settings_ = settings;
  // Before Initialize only the settings are stored. An ad already playing keeps its end time, but
  // `outcome` is read when it ends, so a new value applies to it.
  if (initialized_) MakeReadyAfterDelay();
}

bool LocalAdProvider::Has(const std::string& placement) const {
  return std::find(settings_.placements.begin(), settings_.placements.end(), placement) !=
         settings_.placements.end();
}

// Also forgets what was announced, so each placement is reported ready again. The delay counts
// from the last tick's time, or from 0 before the first.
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
  // The small tolerance keeps floating-point rounding from putting readiness off by a tick.
  return it != readyAt_.end() && now_ + 1e-9 >= it->second;
}

void LocalAdProvider::Show(const std::string& placement) {
  if (!IsReady(placement)) {
    // A refused request still gets a finished report, so a caller waiting for the end of the ad is
    // answered.
    ReportError("placement \"" + placement + "\" is not ready");
    ReportFinished(placement, AdShowResult::Failed);
    return;
  }
  showing_ = placement;
  // With adDuration 5 at time 12 the ad ends at 17. A negative duration counts as zero, so the ad
  // ends on the next tick.
  showEndsAt_ = now_ + std::max(0.0, settings_.adDuration);
  if (world_ && !world_->Service<engine::Platform>().headless) BuildOverlay(*world_);
  ReportStarted(placement);
}

void LocalAdProvider::Skip() {
  if (showing_) Finish(AdShowResult::Skipped);
}

// Requires a running ad, since showing_ is dereferenced; both callers check that first.
void LocalAdProvider::Finish(AdShowResult result) {
  const std::string placement = *std::exchange(showing_, std::nullopt);
  skipClick_.Unsubscribe();
  if (engine::GameObject* o = overlay_.Get()) o->world().Destroy(o);
  overlay_.Reset();
  countdown_.Reset();
  for (const auto& p : settings_.placements) readyAt_[p] = now_ + settings_.readyDelay;
  announced_.clear();
  // Reported last, once the overlay is gone and the state is reset, so a listener sees the ad as
  // over.
  ReportFinished(placement, result);
}

void LocalAdProvider::Tick(engine::World& world) {
  world_ = &world;
  now_ = world.time().time();
  if (showing_) {
    if (now_ + 1e-9 >= showEndsAt_) {
      AdShowResult result = AdShowResult::Finished;
      if (settings_.outcome == LocalAdOutcome::Skipped) result = AdShowResult::Skipped;
      if (settings_.outcome == LocalAdOutcome::Failed) result = AdShowResult::Failed;
      Finish(result);
    } else {
      UpdateCountdown();
    }
  }
  // Tested again because a listener told of the finished ad may have started another one.
  if (!initialized_ || showing_) return;
  // If a listener answers ReportReady by showing an ad, IsReady turns false for the remaining
  // placements; they are announced after that ad and a new delay.
  for (const auto& p : settings_.placements)
    if (!announced_[p] && IsReady(p)) {
      announced_[p] = true;
      ReportReady(p);
    }
}

void LocalAdProvider::BuildOverlay(engine::World& world) {
  engine::GameObject* root = world.CreateObject("LocalAd");
  // The ad stays up if a scene loads under it.
  world.DontDestroyOnLoad(root);
  root->AddComponent<engine::Canvas>()->sortingOrder = OVERLAY_SORTING_ORDER;
  auto* backdrop = root->AddComponent<engine::Image>();
  backdrop->color = engine::Color(0.06f, 0.07f, 0.1f, 1);  // opaque and a raycast target: blocks the game
  AddLabel(root, "Title", "Advertisement", 48, {0, 0.55f}, {1, 0.75f});
  countdown_ = AddLabel(root, "Countdown", "", 28, {0, 0.4f}, {1, 0.52f});

  engine::GameObject* skip = world.CreateObject("Skip", root);
  auto* skipImage = skip->AddComponent<engine::Image>();
  skipImage->color = engine::Color(0.85f, 0.85f, 0.85f, 1);
  auto* skipButton = skip->AddComponent<engine::Button>();
  auto* skipRect = skip->GetComponent<engine::RectTransform>();
  // Anchors and pivot all sit in the bottom right corner, so the offset of (-24, 24) leaves a
  // margin of 24 on both sides.
  skipRect->SetAnchors({1, 0}, {1, 0});
  skipRect->pivot = {1, 0};
  skipRect->sizeDelta = {160, 56};
  skipRect->anchoredPosition = {-24, 24};
  AddLabel(skip, "Label", "Skip", 24, {0, 0}, {1, 1})->color = engine::Color(0.1f, 0.1f, 0.1f, 1);
  skipClick_ = skipButton->onClick.Subscribe([this] { Skip(); });
  overlay_ = root;
  // Fills in the text at once; otherwise the countdown would stay blank until the next tick.
  UpdateCountdown();
}

void LocalAdProvider::UpdateCountdown() {
  engine::Text* text = countdown_.Get();
  if (!text) return;
  // Rounded up, so 4.2 seconds left reads as 5. Subtracting the tolerance keeps a rounding error
  // just above 3 from showing as 4.
  const int left = static_cast<int>(std::ceil(std::max(0.0, showEndsAt_ - now_) - 1e-9));
  text->text = "The game resumes in " + std::to_string(left) + (left == 1 ? " second" : " seconds");
}

}  // namespace game
