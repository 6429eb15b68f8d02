#pragma once
// A one-line text entry. A press selects it and starts editing; typed text is checked against the
// content type (an integer field takes digits and a leading minus sign only) and the character limit,
// and onValueChanged reports every change. Enter, or moving the selection away, ends the edit with
// onEndEdit; Escape ends it and restores the text from before the edit. What is typed is shown as
// plain text: tags in it are never read as rich text.
#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Image;
class Text;

ARENA_ENUM(InputContentType, Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password)

class InputField : public Selectable, public ITextInputHandler, public IPointerClickHandler {
 public:
  std::string text;
  InputContentType contentType = InputContentType::Standard;
  int characterLimit = 0;  // characters; 0 = no limit
  bool readOnly = false;
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;  // shown while the text is empty
  Color caretColor{0.2f, 0.2f, 0.2f, 1};
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Replaces the text (trimmed to what the content type and limit allow); onValueChanged when it
  // changes.
  void SetText(const std::string& value);
  void SetTextWithoutNotify(const std::string& value);
  bool isFocused() const { return focused_; }
  // Starts or ends editing as a press or Enter would.
  void ActivateInputField();
  void DeactivateInputField();

  void OnSelect() override;
  void OnDeselect() override;
  void OnPointerClick(PointerEventData& e) override;
  void OnTextInput(const std::string& utf8) override;
  void OnKey(Key key) override;
  bool IsEditing() const override { return focused_; }

  // Whether code point `c` may be inserted at the end of `current`.
  static bool Accepts(InputContentType type, const std::string& current, char32_t c);
  // `value` with every character the type refuses (at its place) and everything past the limit removed.
  static std::string Filter(InputContentType type, int limit, const std::string& value);

 private:
  void Apply(const std::string& value, bool notify);
  void Refresh();
  void EndEdit(bool revert);

  bool focused_ = false;
  std::string original_;  // the text when the edit began
  Ref<Image> caret_;
};

}  // namespace engine
