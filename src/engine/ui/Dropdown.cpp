/*
 * Keeps a chosen index in step with a caption and builds the option list from ordinary UI objects
 * while it is open. Show creates a blocker and a list directly under the root canvas, with one
 * button per option, and holds their click subscriptions. Picking an entry or pressing the blocker
 * runs Hide, which drops those subscriptions and destroys both objects. Changes of value made
 * through the setters or a pick pass through Set, which clamps, refreshes the caption and then
 * notifies.
 */
#include "engine/ui/Dropdown.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Dropdown);

void Dropdown::VisitFields(FieldVisitor& v) {
  Selectable::VisitFields(v);
  ARENA_FIELD(v, options);
  ARENA_FIELD(v, value);
  ARENA_FIELD(v, captionText);
  ARENA_FIELD(v, itemHeight);
  ARENA_FIELD(v, itemFontSize);
  ARENA_FIELD(v, listColor);
  ARENA_FIELD(v, itemColor);
  ARENA_FIELD(v, selectedItemColor);
  ARENA_FIELD(v, itemTextColor);
}

void Dropdown::Awake() {
  Selectable::Awake();
  // Brings a loaded value into the range of the options without telling listeners.
  Set(value, false);
  RefreshShownValue();
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  // The list hangs under the root canvas, not under this object, so it would stay on screen if it
  // were not closed here.
  Hide();
}

void Dropdown::OnDestroy() {
  Hide();
}

void Dropdown::SetValue(int v) {
  Set(v, true);
}
void Dropdown::SetValueWithoutNotify(int v) {
  Set(v, false);
}

void Dropdown::Set(int v, bool notify) {
  // With 3 options, 7 becomes 2 and -1 becomes 0; with no options the value is 0. The caption is
  // refreshed even when the value stays the same, and before the event, so listeners see the new
  // text.
  const int n = options.empty() ? 0 : Clamp(v, 0, static_cast<int>(options.size()) - 1);
  const bool changed = n != value;
  value = n;
  RefreshShownValue();
  if (changed && notify) onValueChanged.Raise(value);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t});
  // The current value may only now have an option to show: after the first option is added to an
  // empty list, value 0 gets its text.
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (Text* t = captionText.Get())
    t->text = value >= 0 && value < static_cast<int>(options.size())
                  ? options[static_cast<size_t>(value)].text
                  : "";
}

void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button() > 0 || !IsInteractable()) return;
  Show();
}

std::vector<GameObject*> Dropdown::items() const {
  std::vector<GameObject*> out;
  for (auto& r : items_)
    if (r) out.push_back(r.Get());
  return out;
}

void Dropdown::Show() {
  // Each of the early returns comes before anything is created, so a refused Show leaves nothing
  // to tidy up.
  if (isExpanded() || options.empty()) return;
  Canvas* canvas = Canvas::RootOf(gameObject());
  if (!canvas) return;
  World& w = world();
  GameObject* root = &canvas->gameObject();
  auto* self = GetComponent<RectTransform>();
  if (!self) return;

  // Behind the list and over everything else: a press anywhere outside the list closes it.
  GameObject* blocker = w.CreateObject("Blocker", root);
  auto* brt = blocker->AddComponent<RectTransform>();
  brt->Stretch();
  auto* bimg = blocker->AddComponent<Image>();
  // A fully clear image paints nothing, yet remains a raycast target through which presses reach
  // the blocker's button.
  bimg->color = Color::Clear();
  auto* bbtn = blocker->AddComponent<Button>();
  bbtn->transition = SelectionTransition::None;
  itemClicks_.push_back(bbtn->onClick.Subscribe([this] { Hide(); }));
  blocker_ = blocker;

  const Rect own = self->screenRect();
  // The scale turns canvas units into pixels and is divided by below, so a scale of zero or less
  // is replaced by 1.
  const float scale = root->transform().lossyScale().y > 0 ? root->transform().lossyScale().y : 1.f;
  const float height = itemHeight * static_cast<float>(options.size());
  // Created after the blocker, because siblings are drawn in order and the list has to lie on top.
  GameObject* list = w.CreateObject("Dropdown List", root);
  auto* lrt = list->AddComponent<RectTransform>();
  auto* rootRt = root->GetComponent<RectTransform>();
  Vec2 topLeft;
  // Under the drop-down, or over it when there is no room below.
  Vec2 anchorScreen(own.x, own.y);
  // The list's pivot is its top left corner, so opening upwards puts that point a full list height
  // above the control. Five options of 28 units at scale 2 need 280 pixels: a control whose bottom
  // edge is at 200 opens upwards.
  if (own.y - height * scale < 0) anchorScreen = Vec2(own.x, own.y + own.height + height * scale);
  rootRt->ScreenPointToLocalPoint(anchorScreen, topLeft);
  lrt->anchorMin = lrt->anchorMax = Vec2(0.5f, 0.5f);
  lrt->pivot = Vec2(0, 1);
  lrt->sizeDelta = Vec2(own.width / scale, height);
  lrt->anchoredPosition = topLeft;
  auto* limg = list->AddComponent<Image>();
  limg->color = listColor;
  list_ = list;

  for (size_t i = 0; i < options.size(); ++i) {
    GameObject* item = w.CreateObject("Item " + std::to_string(i) + ": " + options[i].text, list);
    auto* irt = item->AddComponent<RectTransform>();
    irt->anchorMin = Vec2(0, 1);
    irt->anchorMax = Vec2(1, 1);
    irt->pivot = Vec2(0.5f, 1);
    irt->sizeDelta = Vec2(0, itemHeight);
    // Entries hang from the top of the list: at a height of 28, entry 2 sits at -56.
    irt->anchoredPosition = Vec2(0, -itemHeight * static_cast<float>(i));
    auto* iimg = item->AddComponent<Image>();
    iimg->color = static_cast<int>(i) == value ? selectedItemColor : itemColor;
    auto* ibtn = item->AddComponent<Button>();
    const int index = static_cast<int>(i);
    // Picking the entry already chosen closes the list without raising onValueChanged, since Set
    // finds no change.
    itemClicks_.push_back(ibtn->onClick.Subscribe([this, index] {
      Hide();
      SetValue(index);
    }));
    GameObject* label = w.CreateObject("Item Label", item);
    auto* lrt2 = label->AddComponent<RectTransform>();
    lrt2->Stretch();
    lrt2->sizeDelta = Vec2(-16, 0);
    auto* text = label->AddComponent<Text>();
    text->text = options[i].text;
    text->fontSize = itemFontSize;
    text->color = itemTextColor;
    text->alignment = TextAnchor::MiddleLeft;
    // Option texts are shown literally, even if they contain something that looks like a tag.
    text->richText = false;
    items_.emplace_back(item);
  }
}

void Dropdown::Hide() {
  // Clicks are dropped first: this may run from inside one of them.
  for (auto& s : itemClicks_) s.Unsubscribe();
  itemClicks_.clear();
  if (GameObject* l = list_.Get()) l->world().Destroy(l);
  if (GameObject* b = blocker_.Get()) b->world().Destroy(b);
  list_.Reset();
  blocker_.Reset();
  items_.clear();
}

}  // namespace engine
