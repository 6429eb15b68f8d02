/*
 * Drives sliders, input fields, drop-downs, toggles and scroll lists with simulated pointers,
 * typed text and keys in a headless world. The rigs build a widget with its child objects, wire
 * the references between them and log the events it fires. Input is queued first, then a frame
 * delivers it, and only then are the widget's state and the log compared; direct calls such as
 * SetValue are checked without a frame. The subscribed lambdas hold the rig's address, so a rig
 * must not be copied or moved once built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

using engine::Vec2;

namespace {

// A horizontal slider 200 wide centred at (400, 300): its slide area spans x 300..500.
struct SliderRig {
  engine::Slider* slider;
  engine::RectTransform* fill;
  engine::RectTransform* handle;
  std::vector<float> changes;
  engine::Subscription sub;

  explicit SliderRig(uitest::UIWorld& ui) {
    // The scope stays open until the constructor ends, so the slider is added and then given its
    // fill and handle inside it.
    engine::World::ConstructionScope scope(ui.world);
    auto* root = ui.Element("Slider", {400, 300}, {200, 20});
    auto* fillArea = ui.Element("Fill Area", {0, 0}, {0, 0}, root);
    // Both areas stretch over the root, which makes the slide area exactly as wide as the slider,
    // 200 px.
    fillArea->GetComponent<engine::RectTransform>()->Stretch();
    fill = ui.ImageAt("Fill", {0, 0}, {0, 0}, fillArea)->gameObject().GetComponent<engine::RectTransform>();
    fill->Stretch();
    auto* handleArea = ui.Element("Handle Slide Area", {0, 0}, {0, 0}, root);
    handleArea->GetComponent<engine::RectTransform>()->Stretch();
    handle = ui.ImageAt("Handle", {0, 0}, {20, 20}, handleArea)
                 ->gameObject()
                 .GetComponent<engine::RectTransform>();
    root->AddComponent<engine::Image>();
    slider = root->AddComponent<engine::Slider>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    sub = slider->onValueChanged.Subscribe([this](float v) { changes.push_back(v); });
  }
};

}  // namespace

TEST(Slider, PressAndDragSetTheValueAlongTheSlideArea) {
  uitest::UIWorld ui;
  SliderRig rig(ui);
  rig.slider->minValue = 0;
  rig.slider->maxValue = 10;
  // With 0..10 spread over x 300..500, a press at 350 gives (350 - 300) / 200 * 10 = 2.5, and each
  // pixel is worth 0.05.
  ui.Down({350, 300});
  ui.Frame();
  EXPECT_NEAR(rig.slider->value, 2.5f, 1e-4f);
  // The drag follows from the first pixel (no threshold) and beyond the ends it stays clamped.
  ui.Move({352, 300});
  ui.Frame();
  EXPECT_NEAR(rig.slider->value, 2.6f, 1e-4f);
  // y 330 is outside the 20 px high slider (290..310), but the drag keeps its hold and only x
  // counts: 150 / 200 * 10 = 7.5.
  ui.Move({450, 330});
  ui.Frame();
  EXPECT_NEAR(rig.slider->value, 7.5f, 1e-4f);
  ui.Move({900, 300});
  ui.Up({900, 300});
  ui.Frame();
  EXPECT_FLOAT_EQ(rig.slider->value, 10.f);
  // One notification per changed value: 2.5, 2.6, 7.5 and 10. The release at the same point as the
  // last move adds none.
  ASSERT_EQ(rig.changes.size(), 4u);
  EXPECT_FLOAT_EQ(rig.changes.back(), 10.f);
  // The fill reaches the value and the handle sits on it.
  EXPECT_FLOAT_EQ(rig.fill->anchorMax.x, 1.f);
  EXPECT_NEAR(rig.handle->screenRect().center().x, 500, 1e-3f);
}

TEST(Slider, WholeNumbersRangesAndQuietSets) {
  uitest::UIWorld ui;
  SliderRig rig(ui);
  rig.slider->wholeNumbers = true;
  rig.slider->SetRange(0, 4);
  ui.Down({362, 300});  // 31 % of the way: 1.24 rounds to 1
  ui.Up({362, 300});
  ui.Frame();
  EXPECT_FLOAT_EQ(rig.slider->value, 1.f);
  rig.changes.clear();
  rig.slider->SetValue(1.2f);  // rounds to the same value: no notification
  EXPECT_TRUE(rig.changes.empty());
  rig.slider->SetValueWithoutNotify(3);
  EXPECT_TRUE(rig.changes.empty());
  EXPECT_FLOAT_EQ(rig.slider->normalizedValue(), 0.75f);
  rig.slider->SetRange(0, 2);  // the value follows the new range
  EXPECT_FLOAT_EQ(rig.slider->value, 2.f);
  // Shrinking the range takes 3 down to 2 and does notify, unlike the quiet set before it.
  EXPECT_EQ(rig.changes, std::vector<float>{2.f});
  rig.slider->interactable = false;
  // On an interactable slider this point would give 10 / 200 * 2 = 0.1, rounded to 0, so a value
  // still at 2 proves the press was ignored.
  ui.Click({310, 300});
  EXPECT_FLOAT_EQ(rig.slider->value, 2.f);
}

namespace {

struct FieldRig {
  engine::InputField* field;
  engine::Text* text;
  engine::Text* placeholder;
  std::vector<std::string> changes, ends;
  engine::Subscription a, b;

  FieldRig(uitest::UIWorld& ui, engine::InputContentType type) {
    engine::World::ConstructionScope scope(ui.world);
    auto* root = ui.Element("Field", {400, 300}, {200, 30});
    root->AddComponent<engine::Image>();
    text = ui.Element("Text", {0, 0}, {180, 30}, root)->AddComponent<engine::Text>();
    placeholder = ui.Element("Placeholder", {0, 0}, {180, 30}, root)->AddComponent<engine::Text>();
    placeholder->text = "Enter a number...";
    field = root->AddComponent<engine::InputField>();
    field->contentType = type;
    field->textComponent = text;
    field->placeholder = placeholder;
    a = field->onValueChanged.Subscribe([this](const std::string& s) { changes.push_back(s); });
    b = field->onEndEdit.Subscribe([this](const std::string& s) { ends.push_back(s); });
  }
};

}  // namespace

TEST(InputField, AnIntegerFieldTakesDigitsAndALeadingMinusOnly) {
  uitest::UIWorld ui;
  FieldRig rig(ui, engine::InputContentType::IntegerNumber);
  EXPECT_TRUE(rig.placeholder->enabled());
  ui.events().TypeText("7");
  ui.Frame();
  EXPECT_EQ(rig.field->text, "");  // not focused yet: typing goes nowhere
  ui.Click({400, 300});
  EXPECT_TRUE(rig.field->isFocused());
  EXPECT_TRUE(ui.events().isEditingText());
  // The minus is kept only as the first character, while the letter, the point and the second
  // minus are dropped, leaving "-123". The filter judges new text against what is already there,
  // so the 4 from the next call is appended.
  ui.events().TypeText("-1a2.3-");
  ui.events().TypeText("4");
  ui.Frame();
  EXPECT_EQ(rig.field->text, "-1234");
  EXPECT_EQ(rig.text->text, "-1234");
  EXPECT_FALSE(rig.placeholder->enabled());
  ui.events().PressKey(engine::Key::Backspace);
  ui.events().PressKey(engine::Key::Return);
  ui.Frame();
  EXPECT_EQ(rig.field->text, "-123");
  EXPECT_FALSE(rig.field->isFocused());
  EXPECT_FALSE(ui.events().isEditingText());
  EXPECT_EQ(rig.ends, std::vector<std::string>{"-123"});
  // Each TypeText call is reported once, not once per character, and Backspace adds the third
  // entry. Neither Return nor the typing before the focus adds one.
  EXPECT_EQ(rig.changes, (std::vector<std::string>{"-123", "-1234", "-123"}));
}

TEST(InputField, FilterTableOfContentTypes) {
  using T = engine::InputContentType;
  struct Case {
    T type;
    // The most characters to keep; 0 sets no limit.
    int limit;
    const char* in;
    const char* out;
  };
  // Some inputs below are split into two literals because a hex escape swallows every hex digit
  // after it: a "b" directly behind \xAF would become part of the escape.
  const Case cases[] = {
      {T::IntegerNumber, 0, "12-3", "123"},
      {T::IntegerNumber, 0, "--5", "-5"},
      {T::IntegerNumber, 3, "123456", "123"},
      {T::DecimalNumber, 0, "-1.5.2", "-1.52"},
      {T::Alphanumeric, 0, "ab_c 9!", "abc9"},
      {T::Standard, 0, "line\nbreak\ttab", "linebreaktab"},
      {T::Standard, 2, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t"},  // two characters, not two bytes
      {T::Standard, 0, "bad\xFF\xFEutf8", "badutf8"},
      // Overlong forms are malformed, not another spelling of '/' or of a control character.
      {T::Standard, 0,
       "a\xC0\xAF"
       "b",
       "ab"},
      {T::Standard, 0,
       "a\xE0\x80\xAF"
       "b",
       "ab"},
      {T::Standard, 0,
       "a\xF0\x80\x80\xAF"
       "b",
       "ab"},
      {T::Alphanumeric, 0, "x\xC1\x81y", "xy"},  // an overlong 'A'
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(engine::InputField::Filter(c.type, c.limit, c.in), c.out);
  }
}

TEST(InputField, EscapeRestoresTheTextAndTagsAreShownAsTyped) {
  uitest::UIWorld ui;
  FieldRig rig(ui, engine::InputContentType::Standard);
  rig.field->characterLimit = 20;
  // The text present when the edit begins is what Escape brings back later, so it is set before
  // the click.
  rig.field->SetText("Kai");
  ui.Click({400, 300});
  ui.events().TypeText("<color=red>X");
  ui.Frame();
  EXPECT_EQ(rig.field->text, "Kai<color=red>X");
  EXPECT_FALSE(rig.text->richText);
  // A single run shows that the tag was not parsed; a parsed colour tag would give the X a run of
  // its own.
  EXPECT_EQ(rig.text->Runs().size(), 1u);
  ui.events().PressKey(engine::Key::Escape);
  ui.Frame();
  EXPECT_EQ(rig.field->text, "Kai");
  // Cancelling still ends the edit, so onEndEdit fires, but with the restored text.
  EXPECT_EQ(rig.ends, std::vector<std::string>{"Kai"});
}

TEST(InputField, PressingElsewhereEndsTheEdit) {
  uitest::UIWorld ui;
  FieldRig rig(ui, engine::InputContentType::Standard);
  ui.Click({400, 300});
  ui.events().TypeText("ab");
  ui.Frame();
  ui.Click({50, 50});  // empty screen
  EXPECT_FALSE(rig.field->isFocused());
  EXPECT_EQ(ui.events().currentSelectedGameObject(), nullptr);
  EXPECT_EQ(rig.ends, std::vector<std::string>{"ab"});
  rig.field->readOnly = true;
  ui.Click({400, 300});
  EXPECT_FALSE(rig.field->isFocused());
}

namespace {

struct DropdownRig {
  engine::Dropdown* dropdown;
  engine::Text* caption;
  std::vector<int> changes;
  engine::Subscription sub;

  explicit DropdownRig(uitest::UIWorld& ui) {
    engine::World::ConstructionScope scope(ui.world);
    auto* root = ui.Element("Dropdown", {400, 400}, {160, 30});
    root->AddComponent<engine::Image>();
    caption = ui.Element("Label", {0, 0}, {140, 30}, root)->AddComponent<engine::Text>();
    dropdown = root->AddComponent<engine::Dropdown>();
    dropdown->captionText = caption;
    // The root spans y 385..415, so entry k of the open list is centred at 385 - 30 * (k + 0.5):
    // 370, 340 and 310.
    dropdown->itemHeight = 30;
    dropdown->AddOptions({"Deathmatch", "Team", "Battle Royale"});
    sub = dropdown->onValueChanged.Subscribe([this](int v) { changes.push_back(v); });
  }
};

}  // namespace

TEST(Dropdown, PickingAnOptionSetsTheValueAndCaption) {
  uitest::UIWorld ui;
  DropdownRig rig(ui);
  EXPECT_EQ(rig.caption->text, "Deathmatch");
  ui.Click({400, 400});
  ASSERT_TRUE(rig.dropdown->isExpanded());
  auto items = rig.dropdown->items();
  ASSERT_EQ(items.size(), 3u);
  // Entries hang below the drop-down, one item height each: the third is 75 px under its bottom.
  const engine::Rect third = items[2]->GetComponent<engine::RectTransform>()->screenRect();
  EXPECT_NEAR(third.center().y, 385 - 75, 1e-3f);
  ui.Click(third.center());
  EXPECT_FALSE(rig.dropdown->isExpanded());
  EXPECT_EQ(rig.dropdown->value, 2);
  EXPECT_EQ(rig.caption->text, "Battle Royale");
  EXPECT_EQ(rig.changes, std::vector<int>{2});
  // The drop-down reports itself closed right after the click, but its objects are looked up only
  // after one more frame.
  ui.Frame();
  EXPECT_EQ(ui.world.Find("Canvas/Dropdown List"), nullptr);  // the list is gone
  EXPECT_EQ(ui.world.Find("Canvas/Blocker"), nullptr);
}

TEST(Dropdown, PressingOutsideClosesWithoutAChange) {
  uitest::UIWorld ui;
  DropdownRig rig(ui);
  // The button covers 50..150 on both axes, so the later click at (100, 100) would hit its centre
  // if nothing lay in front of it.
  auto* behind = ui.Widget<engine::Button>("Behind", {100, 100}, {100, 100});
  int behindClicks = 0;
  auto s = behind->onClick.Subscribe([&] { ++behindClicks; });
  ui.Click({400, 400});
  ASSERT_TRUE(rig.dropdown->isExpanded());
  ui.Click({100, 100});  // the blocker takes it
  EXPECT_FALSE(rig.dropdown->isExpanded());
  EXPECT_EQ(behindClicks, 0);
  EXPECT_TRUE(rig.changes.empty());
  // Choosing the option already chosen closes without a notification too.
  ui.Click({400, 400});
  // The entries are fetched again because the list was closed and reopened since the last click.
  ui.Click(rig.dropdown->items()[0]->GetComponent<engine::RectTransform>()->screenRect().center());
  EXPECT_TRUE(rig.changes.empty());
  rig.dropdown->SetValue(7);  // beyond the options: the last one
  EXPECT_EQ(rig.dropdown->value, 2);
}

TEST(Toggle, ClicksFlipAndGroupsStayExclusive) {
  uitest::UIWorld ui;
  auto* group = ui.canvas->AddComponent<engine::ToggleGroup>();
  std::vector<engine::Toggle*> toggles;
  std::vector<engine::Graphic*> checks;
  for (int i = 0; i < 3; ++i) {
    engine::World::ConstructionScope scope(ui.world);
    auto* t = ui.Widget<engine::Toggle>("Toggle" + std::to_string(i), {100.f + 100 * i, 100}, {40, 40});
    auto* check = ui.ImageAt("Checkmark", {0, 0}, {20, 20}, &t->gameObject());
    t->graphic = check;
    // Toggle 0 is turned on before it joins the group, so the group starts with exactly one toggle
    // on.
    t->isOn = i == 0;
    t->group = group;
    toggles.push_back(t);
    checks.push_back(check);
  }
  std::vector<bool> changes;
  auto s = toggles[1]->onValueChanged.Subscribe([&](bool on) { changes.push_back(on); });
  ui.Click({200, 100});
  EXPECT_FALSE(toggles[0]->isOn);
  EXPECT_TRUE(toggles[1]->isOn);
  EXPECT_FALSE(checks[0]->enabled());
  EXPECT_TRUE(checks[1]->enabled());
  ui.Click({200, 100});  // the one that is on stays on
  EXPECT_TRUE(toggles[1]->isOn);
  group->allowSwitchOff = true;
  ui.Click({200, 100});
  EXPECT_FALSE(toggles[1]->isOn);
  // Three clicks but two changes: the second click was refused because the group did not yet allow
  // its last toggle to go off.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(group->AnyTogglesOn());
}

namespace {

// A 100 px high view over a list of 10 entries, 40 px each.
struct ListRig {
  engine::ScrollRect* scroll;
  engine::RectTransform* content;
  std::vector<engine::Button*> entries;
  // One counter per entry. The size must match the loop that creates the entries, since the
  // handlers index it unchecked.
  std::vector<int> clicks = std::vector<int>(10, 0);
  std::vector<engine::Subscription> subs;

  explicit ListRig(uitest::UIWorld& ui) {
    auto* view = ui.ImageAt("View", {400, 300}, {200, 100});
    view->gameObject().AddComponent<engine::RectMask>();
    auto* c = ui.Element("Content", {0, 0}, {0, 0}, &view->gameObject());
    content = c->GetComponent<engine::RectTransform>();
    // The content is tied to the view's top edge, with its pivot on its own top edge. That makes
    // anchoredPosition.y the distance scrolled: 0 at the top, growing as the list moves up.
    content->anchorMin = engine::Vec2(0, 1);
    content->anchorMax = engine::Vec2(1, 1);
    content->pivot = engine::Vec2(0.5f, 1);
    auto* layout = c->AddComponent<engine::LayoutGroup>();
    layout->fitContent = true;
    auto* entryTemplate = ui.Widget<engine::Button>("Entry", {0, 0}, {0, 40}, c);
    // The template stays under the content but must not take up room in the layout: ten entries
    // make 400 px, eleven would make 440. Its copies are switched on one by one.
    entryTemplate->gameObject().SetActive(false);
    for (int i = 0; i < 10; ++i) {
      auto* e = ui.world.Instantiate(entryTemplate->gameObject(), c)->GetComponent<engine::Button>();
      e->gameObject().SetActive(true);
      subs.push_back(e->onClick.Subscribe([this, i] { ++clicks[static_cast<size_t>(i)]; }));
      entries.push_back(e);
    }
    scroll = view->gameObject().AddComponent<engine::ScrollRect>();
    scroll->content = content;
  }
};

}  // namespace

TEST(ScrollRect, DraggingScrollsTheListAndClampsAtItsEnds) {
  uitest::UIWorld ui;
  ListRig rig(ui);
  // The layout needs a frame before the content has its height and anything can be clicked.
  ui.Frame();
  EXPECT_NEAR(rig.content->size().y, 400, 1e-3f);
  EXPECT_FLOAT_EQ(rig.scroll->verticalNormalizedPosition(), 1.f);  // at the top
  // Entry 0 is under the view's top; entry 5 lies outside the view and cannot be hit.
  ui.Click({400, 330});
  EXPECT_EQ(rig.clicks[0], 1);
  // The view spans y 250..350. This point is 120 px below the list's top, where entries 2 and 3
  // meet, but 20 px below the view, so the raycast finds nothing.
  EXPECT_TRUE(ui.events().RaycastAll({400, 230}).empty());

  ui.Drag({400, 260}, {400, 380});  // 120 px up
  EXPECT_NEAR(rig.content->anchoredPosition.y, 120, 1e-3f);
  // The list can travel 400 - 100 = 300 px, and the position counts down from the top: 1 - 120 /
  // 300 = 0.6.
  EXPECT_NEAR(rig.scroll->verticalNormalizedPosition(), 0.6f, 1e-4f);
  EXPECT_EQ(rig.clicks[0] + rig.clicks[1] + rig.clicks[2], 1);  // the drag clicked nothing

  // Unclamped, this would reach 120 + 500 = 620; the list stops at 300.
  ui.Drag({400, 260}, {400, 760});  // far past the end
  EXPECT_NEAR(rig.content->anchoredPosition.y, 300, 1e-3f);
  EXPECT_FLOAT_EQ(rig.scroll->verticalNormalizedPosition(), 0.f);
  // Scrolled by 300, the point lies 300 + (350 - 270) = 380 px down the list, inside entry 9,
  // which covers 360..400.
  ui.Click({400, 270});  // the bottom entry is now under the view's bottom
  EXPECT_EQ(rig.clicks[9], 1);

  // The wheel moves it too: away from the player shows what lies above.
  ui.events().Push(engine::PointerInput::Scroll(-1, {400, 300}, {0, 1}));
  ui.Frame();
  // One wheel step moves the list by 20 px, from 300 to 280.
  EXPECT_NEAR(rig.content->anchoredPosition.y, 280, 1e-3f);
  rig.scroll->SetVerticalNormalizedPosition(1);
  EXPECT_NEAR(rig.content->anchoredPosition.y, 0, 1e-3f);
}
