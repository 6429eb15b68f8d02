#pragma once
// A drop-down: shows the chosen option's text in its caption; a click opens a list of the options
// under it (over everything else on its canvas, with a screen-wide blocker behind that closes it), and
// picking an entry sets `value` and raises onValueChanged when it changed.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

struct DropdownOption {
  std::string text;
  void VisitFields(FieldVisitor& v) { ARENA_FIELD(v, text); }
};

class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  std::vector<DropdownOption> options;
  int value = 0;
  Ref<Text> captionText;
  float itemHeight = 28;
  float itemFontSize = 14;
  Color listColor{1, 1, 1, 1};
  Color itemColor{1, 1, 1, 1};
  Color selectedItemColor{0.8f, 0.87f, 1, 1};
  Color itemTextColor{0.196f, 0.196f, 0.196f, 1};
  Event<int> onValueChanged;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPointerClick(PointerEventData& e) override;

  // Clamped into the options; raises onValueChanged when it changes.
  void SetValue(int v);
  void SetValueWithoutNotify(int v);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();

  void Show();
  void Hide();
  bool isExpanded() const { return static_cast<bool>(list_); }
  // The open list's entries (for tests and previews); empty when closed.
  std::vector<GameObject*> items() const;

 private:
  void Set(int v, bool notify);

  Ref<GameObject> list_;
  Ref<GameObject> blocker_;
  std::vector<Ref<GameObject>> items_;
  std::vector<Subscription> itemClicks_;
};

}  // namespace engine
