/*
 * Shows and hides a screen's root object, raising an event before each change. Show and Hide hand
 * the switching to an extension if the object has one, and otherwise set the root's active flag.
 * Either of them marks the screen as awakened, which turns a later Awake into a no-op.
 */
#include "game/ui/UIBase.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/ui/IUIExtension.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIBase);

void UIBase::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, root);
  ARENA_FIELD(v, hideOnAwake);
  ARENA_FIELD(v, moveToLastSiblingOnShow);
}

engine::GameObject& UIBase::Root() {
  if (!root) root = &gameObject();
  return *root.Get();
}

IUIExtension* UIBase::UIExtension() {
  if (!findUIExtension_) {
    findUIExtension_ = true;
    // Held as a Component because the interface itself is not one; each call casts it back.
    uiExtension_ = dynamic_cast<engine::Component*>(gameObject().GetComponent<IUIExtension>());
  }
  return dynamic_cast<IUIExtension*>(uiExtension_.Get());
}

void UIBase::Awake() {
  if (isAwaken_) return;
  isAwaken_ = true;
  engine::GameObject& r = Root();
  if (hideOnAwake) {
    // This first hide skips the extension and switches the root off directly.
    onHide.Raise();
    r.SetActive(false);
  }
}

void UIBase::Show() {
  isAwaken_ = true;
  engine::GameObject& r = Root();
  onShow.Raise();
  if (moveToLastSiblingOnShow) r.transform().SetAsLastSibling();
  if (IUIExtension* ext = UIExtension()) {
    ext->Show();
    // The root's active flag is left to the extension here, and IsVisible reports only that flag.
    return;
  }
  r.SetActive(true);
}

void UIBase::Hide() {
  isAwaken_ = true;
  engine::GameObject& r = Root();
  onHide.Raise();
  if (IUIExtension* ext = UIExtension()) {
    ext->Hide();
    return;
  }
  r.SetActive(false);
}

bool UIBase::IsVisible() {
  return Root().activeSelf();
}

}  // namespace game
