#pragma once
// The show/hide base of every screen and panel. It shows and hides `root` (its own object when none is
// set), raises onShow / onHide before the root changes (also when it already is in that state), and
// lets an IUIExtension on its own object take over the showing and hiding. The extension is looked up
// once, at the first show, hide or query, and the answer (also "none") is kept.
//
// The creation step (Awake) hides the screen when hideOnAwake is set; a Show or Hide before it counts
// as the creation, so a screen shown before it was ever created stays shown.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace game {

class IUIExtension;

class UIBase : public engine::Component {
 public:
  engine::Ref<engine::GameObject> root;
  bool hideOnAwake = false;
  bool moveToLastSiblingOnShow = false;
  engine::Event<> onShow;
  engine::Event<> onHide;

  void VisitFields(engine::FieldVisitor& v) override;

  void Awake() override;
  virtual void Show();
  virtual void Hide();
  virtual bool IsVisible();

  bool isAwaken() const { return isAwaken_; }
  // The extension on this object, or nullptr.
  IUIExtension* UIExtension();

 protected:
  engine::GameObject& Root();

 private:
  bool isAwaken_ = false;
  bool findUIExtension_ = false;  // looked up already
  engine::Ref<engine::Component> uiExtension_;
};

}  // namespace game
