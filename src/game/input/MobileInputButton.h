#pragma once
// An on-screen push button: holds the named button of the input manager while pressed and shows it by
// its opacity (alphaWhilePressing against alphaWhileIdling, both times the layout's loaded opacity).
// Disabled while held, it lets the button go, so nothing stays pressed when its screen closes.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"
#include "game/input/IMobileInputArea.h"

namespace engine {
class CanvasGroup;
}

namespace game {

class MobileInputConfig;

class MobileInputButton : public engine::Component,
                          public IMobileInputArea,
                          public engine::IPointerDownHandler,
                          public engine::IPointerUpHandler {
 public:
  std::string keyName;
  float alphaWhileIdling = 1;
  float alphaWhilePressing = 0.75f;
  float alphaMultiplier = 1;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

  bool buttonAlreadyDown() const { return buttonAlreadyDown_; }

 private:
  void SetAlpha(float alpha);

  engine::Ref<engine::CanvasGroup> group_;
  engine::Ref<MobileInputConfig> config_;
  engine::Subscription loadAlpha_;
  bool buttonAlreadyDown_ = false;
};

}  // namespace game
