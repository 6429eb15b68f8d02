/*
 * Runs a black overlay's fades as a small state machine. FadeIn and FadeOut only set flags; Update
 * does the work, setting the starting opacity on a fade's first frame and then easing towards the
 * end value. At most one fade is active, as each request clears the other's flag.
 */
#include "game/ui/UIBlackFade.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIBlackFade);

void UIBlackFade::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, blackFade);
  ARENA_FIELD(v, fadeInSpeed);
  ARENA_FIELD(v, fadeOutSpeed);
}

void UIBlackFade::Awake() {
  if (engine::CanvasGroup* g = blackFade.Get()) g->alpha = 1;
}

void UIBlackFade::FadeIn() {
  // Makes the next Update start again from transparent, even if a fade in is already under way.
  isInitFadeIn_ = false;
  isFadeIn_ = true;
  isFadeOut_ = false;
}

void UIBlackFade::FadeOut() {
  isInitFadeOut_ = false;
  isFadeOut_ = true;
  isFadeIn_ = false;
}

void UIBlackFade::Update() {
  engine::CanvasGroup* g = blackFade.Get();
  if (!g || (!isFadeIn_ && !isFadeOut_)) return;
  const float dt = static_cast<float>(world().time().deltaTime());
  if (isFadeIn_) {
    if (!isInitFadeIn_) {
      g->alpha = 0;
      g->blocksRaycasts = true;
      isInitFadeIn_ = true;
    }
    // At speed 5 and a 0.02 s frame, a tenth of the remainder is covered: 0, 0.1, 0.19 and so on.
    // Such steps only approach 1, hence the finishing threshold.
    g->alpha = engine::Clamp01(engine::Lerp(g->alpha, 1.f, fadeInSpeed * dt));
    if (g->alpha >= FADE_IN_DONE_ALPHA) {
      g->alpha = 1;
      isFadeIn_ = false;  // stopped first, so a handler may start the next fade
      onFadeIn.Raise();
      currentFadeState_ = FadeState::FadeInDone;
    }
    // A fade out requested by an onFadeIn handler therefore begins on the next frame.
    return;
  }
  if (!isInitFadeOut_) {
    g->alpha = 1;
    g->blocksRaycasts = true;
    isInitFadeOut_ = true;
  }
  g->alpha = engine::Clamp01(engine::Lerp(g->alpha, 0.f, fadeOutSpeed * dt));
  if (g->alpha <= FADE_OUT_DONE_ALPHA) {
    g->alpha = 0;
    isFadeOut_ = false;
    onFadeOut.Raise();
    g->blocksRaycasts = false;
    currentFadeState_ = FadeState::FadeOutDone;
  }
}

}  // namespace game
