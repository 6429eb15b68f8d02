#pragma once
// An on-screen on/off switch: each press flips it, and it shows its state by its opacity (alphaWhileOn
// or alphaWhileOff times the layout's loaded opacity). What being on means is the subclass's
// OnToggle. A toggle keeps its state, and what it holds, while its screen is hidden.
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

class BaseMobileInputToggle : public engine::Component,
                              public IMobileInputArea,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler {
 public:
  float alphaWhileOff = 0.75f;
  float alphaWhileOn = 1;
  float alphaMultiplier = 1;
  engine::Event<bool> onToggle;

  bool IsOn() const { return isOn; }
  // Stores the state, applies it (OnToggle) and raises onToggle.
  void SetIsOn(bool value);

  void VisitFields(engine::FieldVisitor& v) override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void Start() override;
  void OnDestroy() override;

 protected:
  virtual void OnToggle(bool on) = 0;
  bool isOn = false;

 private:
  float StateAlpha() const { return alphaMultiplier * (isOn ? alphaWhileOn : alphaWhileOff); }

  engine::Ref<engine::CanvasGroup> group_;
  engine::Ref<MobileInputConfig> config_;
  engine::Subscription loadAlpha_;
};

}  // namespace game
