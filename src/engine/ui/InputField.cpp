/*
 * Edits one line of text at its end: typing appends and Backspace removes the last character, with
 * no movable caret. Typed, set and deleted text goes through one step that stores the text,
 * updates the linked components and then raises the change event. Being selected or clicked starts
 * an edit; losing the selection, being disabled, Return or Escape ends it. The focus flag is
 * changed before any call that may lead back here, so one edit starts and ends once. The caret is
 * an image made when first needed and placed again on each late update.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Utf8.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

ARENA_REGISTER_COMPONENT(InputField);

namespace {

// Typed and set text follows the one strict UTF-8 policy; malformed bytes never reach the field.
std::u32string Decode(const std::string& s) {
  return DecodeUtf8(s, Utf8Malformed::Skip);
}

std::string Encode(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

bool IsDigit(char32_t c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// The answer depends on what already stands before the character, so callers pass the text built
// so far. With "1.5" as `current` a decimal field refuses another '.'. Unfinished numbers such as
// "-" or "." are accepted, because a user has to type through them; readers of `text` must allow
// for that.
bool InputField::Accepts(InputContentType type, const std::string& current, char32_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
    return false;  // one line, no controls
  switch (type) {
    case InputContentType::IntegerNumber:
      return IsDigit(c) || (c == '-' && current.empty());
    case InputContentType::DecimalNumber:
      return IsDigit(c) || (c == '-' && current.empty()) ||
             (c == '.' && current.find('.') == std::string::npos);
    case InputContentType::Alphanumeric:
      return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    case InputContentType::Standard:
    case InputContentType::Password:
      return true;
  }
  return false;
}

// Characters are judged against the output so far, not against the input, so a refused one has no
// effect on those after it: "a-12-3" in an integer field becomes "-123". The limit counts kept
// code points, not bytes; with a limit of 2 the same input gives "-1".
std::string InputField::Filter(InputContentType type, int limit, const std::string& value) {
  std::string out;
  int count = 0;
  for (char32_t c : Decode(value)) {
    if (limit > 0 && count >= limit) break;
    if (!Accepts(type, out, c)) continue;
    out += Encode(c);
    ++count;
  }
  return out;
}

void InputField::VisitFields(FieldVisitor& v) {
  Selectable::VisitFields(v);
  ARENA_FIELD(v, text);
  ARENA_FIELD(v, contentType);
  ARENA_FIELD(v, characterLimit);
  ARENA_FIELD(v, readOnly);
  ARENA_FIELD(v, textComponent);
  ARENA_FIELD(v, placeholder);
  ARENA_FIELD(v, caretColor);
}

void InputField::Awake() {
  Selectable::Awake();
  if (Text* t = textComponent.Get()) t->richText = false;
  // Text loaded with the fields has not been filtered yet. It is assigned directly, so
  // onValueChanged stays silent, and Refresh runs even if nothing changed, to bring the display
  // and the placeholder in line.
  text = Filter(contentType, characterLimit, text);
  Refresh();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  if (focused_) EndEdit(false);
}

void InputField::SetText(const std::string& value) {
  Apply(Filter(contentType, characterLimit, value), true);
}
void InputField::SetTextWithoutNotify(const std::string& value) {
  Apply(Filter(contentType, characterLimit, value), false);
}

void InputField::Apply(const std::string& value, bool notify) {
  // Equal text stops here, so a listener that sets the same value again does not cause another
  // event.
  if (value == text) return;
  text = value;
  Refresh();
  if (notify) onValueChanged.Raise(text);
}

void InputField::Refresh() {
  if (Text* t = textComponent.Get()) {
    // One star for each code point, not each byte: a letter stored in two bytes still shows a
    // single star.
    if (contentType == InputContentType::Password)
      t->text = std::string(Decode(text).size(), '*');
    else
      t->text = text;
  }
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text.empty());
}

void InputField::ActivateInputField() {
  if (focused_ || readOnly || !IsInteractable()) return;
  // Set before selecting, since OnSelect calls this method again: a nested call then returns at
  // the guard above and leaves `original_` as it is.
  focused_ = true;
  original_ = text;
  auto& events = world().Service<EventSystem>();
  if (events.currentSelectedGameObject() != &gameObject()) events.SetSelectedGameObject(&gameObject());
}

void InputField::DeactivateInputField() {
  if (focused_) EndEdit(false);
}

// A revert raises onValueChanged first, if the text differs, and onEndEdit then reports the
// restored text. Clearing the flag at the top keeps a deselection caused by a listener from ending
// the edit a second time.
void InputField::EndEdit(bool revert) {
  focused_ = false;
  if (revert) Apply(original_, true);
  if (Image* c = caret_.Get()) c->SetEnabled(false);
  onEndEdit.Raise(text);
}

void InputField::OnSelect() {
  Selectable::OnSelect();
  ActivateInputField();
}

void InputField::OnDeselect() {
  Selectable::OnDeselect();
  if (focused_) EndEdit(false);
}

void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button() > 0) return;
  ActivateInputField();
}

void InputField::OnTextInput(const std::string& utf8) {
  if (!focused_ || readOnly) return;
  std::string next = text;
  // Counted in code points, as Filter does. With a limit of 5 and "abc" in a standard field, "xyz"
  // adds "xy"; the whole batch raises one change event.
  int count = static_cast<int>(Decode(text).size());
  for (char32_t c : Decode(utf8)) {
    if (characterLimit > 0 && count >= characterLimit) break;
    if (!Accepts(contentType, next, c)) continue;
    next += Encode(c);
    ++count;
  }
  Apply(next, true);
}

void InputField::OnKey(Key key) {
  if (!focused_) return;
  switch (key) {
    case Key::Backspace: {
      if (readOnly || text.empty()) return;
      // Decoded first so that a character of several bytes is removed whole.
      std::u32string cps = Decode(text);
      cps.pop_back();
      std::string next;
      for (char32_t c : cps) next += Encode(c);
      Apply(next, true);
      return;
    }
    case Key::Return: {
      // Ended before the selection is cleared, so OnDeselect finds no edit running and onEndEdit
      // is raised once. The selection is compared afterwards because a listener may have moved it
      // to another object, which must keep it.
      EndEdit(false);
      auto& events = world().Service<EventSystem>();
      if (events.currentSelectedGameObject() == &gameObject()) events.SetSelectedGameObject(nullptr);
      return;
    }
    case Key::Escape: {
      EndEdit(true);
      auto& events = world().Service<EventSystem>();
      if (events.currentSelectedGameObject() == &gameObject()) events.SetSelectedGameObject(nullptr);
      return;
    }
    default:
      return;
  }
}

void InputField::LateUpdate() {
  Selectable::LateUpdate();
  Text* t = textComponent.Get();
  if (!focused_ || !t) {
    if (Image* c = caret_.Get()) c->SetEnabled(false);
    return;
  }
  Image* c = caret_.Get();
  if (!c) {
    GameObject* o = world().CreateObject("Caret", &t->gameObject());
    c = o->AddComponent<Image>();
    // The bar lies over the text, so it must not catch presses meant for the field.
    c->raycastTarget = false;
    caret_ = c;
  }
  // A blinking bar after the last character.
  const bool on = std::fmod(world().time().realtimeSinceStartup(), 1.0) < 0.5;
  c->SetEnabled(on);
  c->color = caretColor;
  auto& rt = c->rectTransform();
  const Rect area = t->rectTransform().rect();
  const float width = world().Service<Renderer>().MeasureText(t->text, t->font, t->fontSize).x;
  // The remainder picks the column: 0 left, 1 centre, 2 right. This relies on the alignment values
  // running in rows of three in that order.
  const int column = static_cast<int>(t->alignment) % 3;
  // The end of the text for each column. With area.x -100, area width 200 and text width 60, this
  // gives -40, 30 and 100; right-aligned text grows leftwards, so its end stays at the edge.
  const float x = column == 0   ? area.x + width
                  : column == 1 ? area.x + (area.width + width) / 2
                                : area.x + area.width;
  rt.anchorMin = rt.anchorMax = Vec2(0.5f, 0.5f);
  rt.pivot = Vec2(0, 0.5f);
  rt.sizeDelta = Vec2(2, t->fontSize * 1.1f);
  const Rect parent = t->rectTransform().rect();
  // `x` counts from the text's pivot, but the caret is anchored at the rectangle's centre, so the
  // centre is subtracted: with area.x 0 and width 200, 130 becomes 30.
  rt.anchoredPosition = Vec2(x - (parent.x + parent.width / 2), 0);
}

}  // namespace engine
