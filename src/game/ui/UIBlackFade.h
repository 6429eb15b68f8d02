#pragma once
// A full-screen black overlay that fades in (towards opaque black) and out (towards transparent) at
// set speeds. A scene starts black: the overlay is made opaque when it is created, until a fade-out
// runs. Each frame of a fade moves the opacity towards its end by speed x frame time of what remains;
// a fade in ends at 0.95 (then opaque, onFadeIn), a fade out at 0.05 (then clear, onFadeOut, input no
// longer blocked). A new request cancels the running fade.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class CanvasGroup;
}

namespace game {

ARENA_ENUM(FadeState, None, FadeInDone, FadeOutDone)

class UIBlackFade : public engine::Component {
 public:
  static constexpr float FADE_IN_DONE_ALPHA = 0.95f;
  static constexpr float FADE_OUT_DONE_ALPHA = 0.05f;

  engine::Ref<engine::CanvasGroup> blackFade;
  float fadeInSpeed = 5;
  float fadeOutSpeed = 3;
  engine::Event<> onFadeIn;
  engine::Event<> onFadeOut;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  void FadeIn();
  void FadeOut();
  FadeState CurrentFadeState() const { return currentFadeState_; }

  bool isFadeIn() const { return isFadeIn_; }
  bool isFadeOut() const { return isFadeOut_; }
  bool isInitFadeIn() const { return isInitFadeIn_; }
  bool isInitFadeOut() const { return isInitFadeOut_; }

 private:
  FadeState currentFadeState_ = FadeState::None;
  bool isFadeIn_ = false, isFadeOut_ = false;
  bool isInitFadeIn_ = false, isInitFadeOut_ = false;
};

}  // namespace game
