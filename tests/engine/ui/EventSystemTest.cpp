/*
 * Tests how pointer input reaches UI elements. A test places widgets in a UIWorld by their centre,
 * queues presses, moves and releases, and runs a frame, in which the event system delivers them;
 * Click needs no extra Frame() after it. Results are seen through ClickCounter, which counts a
 * button's clicks, through Probe, which logs the events an object receives, or through RaycastAll,
 * which answers at once without a queued event. Pointer -1 is the left mouse button, -2 the right
 * one, and numbers from 0 up are fingers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestWorld.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"

using engine::Vec2;

namespace {

// Writes every pointer event it receives into a shared list, as "<object>:<event>".
class Probe : public engine::Component,
              public engine::IPointerDownHandler,
              public engine::IPointerUpHandler,
              public engine::IPointerClickHandler,
              public engine::IBeginDragHandler,
              public engine::IDragHandler,
              public engine::IEndDragHandler,
              public engine::IPointerEnterHandler,
              public engine::IPointerExitHandler {
 public:
  // Not owned. It must be set before the first event arrives, because Note writes through it
  // unchecked.
  std::vector<std::string>* log = nullptr;
  bool takesDrag = true;
  // The pointer id is appended too: a mouse press on "Area" is noted as "Area:down#-1".
  void Note(const char* what, const engine::PointerEventData& e) {
    log->push_back(gameObject().name() + ":" + what + "#" + std::to_string(e.pointerId));
  }
  void OnPointerDown(engine::PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(engine::PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(engine::PointerEventData& e) override { Note("click", e); }
  void OnBeginDrag(engine::PointerEventData& e) override { Note("begin", e); }
  void OnDrag(engine::PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(engine::PointerEventData& e) override { Note("end", e); }
  void OnPointerEnter(engine::PointerEventData& e) override { Note("enter", e); }
  void OnPointerExit(engine::PointerEventData& e) override { Note("exit", e); }
};

// The handler captures this, so a counter must stay where it was built while it is subscribed.
// Clicks made before it was built are not counted.
struct ClickCounter {
  int count = 0;
  engine::Subscription sub;
  explicit ClickCounter(engine::Button* b) : sub(b->onClick.Subscribe([this] { ++count; })) {}
};

// Keeps the order of the hits, topmost first, so that a test can compare the stacking as a list of
// names.
std::vector<std::string> Names(const std::vector<engine::RaycastResult>& hits) {
  std::vector<std::string> out;
  for (auto& h : hits) out.push_back(h.gameObject->name());
  return out;
}

}  // namespace

TEST(EventSystem, ButtonClicksOnlyWhenPressedAndReleasedOverIt) {
  uitest::UIWorld ui;
  auto* button = ui.Widget<engine::Button>("Button", {200, 200}, {100, 40});
  ClickCounter clicks(button);
  // The button covers x 150..250 and y 180..220, so (210, 205) is inside it and (500, 500) is not.
  ui.Click({210, 205});
  EXPECT_EQ(clicks.count, 1);

  // Released outside: no click.
  ui.Down({210, 205});
  ui.Frame();
  ui.Up({500, 500});
  ui.Frame();
  EXPECT_EQ(clicks.count, 1);

  // Pressed outside and released over it: no click either.
  ui.Down({500, 500});
  ui.Up({210, 205});
  ui.Frame();
  EXPECT_EQ(clicks.count, 1);

  // Not interactable, or the right mouse button: nothing.
  button->interactable = false;
  ui.Click({210, 205});
  button->interactable = true;
  ui.Click({210, 205}, -2);
  EXPECT_EQ(clicks.count, 1);
  // The refused presses must leave nothing behind: a normal click right after them still counts.
  ui.Click({210, 205});
  EXPECT_EQ(clicks.count, 2);
}

TEST(EventSystem, EventsWaitForTheNextFrame) {
  uitest::UIWorld ui;
  auto* button = ui.Widget<engine::Button>("Button", {200, 200}, {100, 40});
  ClickCounter clicks(button);
  // Both events wait in the queue, and one frame then delivers the press and the release in order,
  // which is enough for a click.
  ui.Down({200, 200});
  ui.Up({200, 200});
  EXPECT_EQ(clicks.count, 0);
  ui.Frame();
  EXPECT_EQ(clicks.count, 1);
}

TEST(EventSystem, TopmostOfOverlappingElementsTakesThePointer) {
  uitest::UIWorld ui;
  auto* back = ui.Widget<engine::Button>("Back", {300, 300}, {200, 200});
  auto* front = ui.Widget<engine::Button>("Front", {350, 300}, {200, 200});
  // Back covers x 200..400 and Front x 250..450. So x = 320 lies in both, x = 220 only in Back,
  // and x = 700 in neither.
  ClickCounter backClicks(back), frontClicks(front);

  EXPECT_EQ(Names(ui.events().RaycastAll({320, 300})), (std::vector<std::string>{"Front", "Back"}));
  EXPECT_EQ(Names(ui.events().RaycastAll({220, 300})), (std::vector<std::string>{"Back"}));
  EXPECT_TRUE(ui.events().RaycastAll({700, 100}).empty());

  ui.Click({320, 300});
  EXPECT_EQ(frontClicks.count, 1);
  EXPECT_EQ(backClicks.count, 0);

  // Sibling order decides: the last sibling is drawn, and hit, on top.
  back->transform().SetAsLastSibling();
  EXPECT_EQ(Names(ui.events().RaycastAll({320, 300})), (std::vector<std::string>{"Back", "Front"}));
  ui.Click({320, 300});
  EXPECT_EQ(backClicks.count, 1);

  // A canvas with a higher sorting order lies over the first one whatever the siblings.
  auto* overlay = ui.world.CreateObject("Overlay");
  overlay->AddComponent<engine::Canvas>()->sortingOrder = 5;
  ui.ImageAt("Cover", {320, 300}, {40, 40}, nullptr)->transform().SetParent(&overlay->transform(), false);
  EXPECT_EQ(Names(ui.events().RaycastAll({320, 300})).front(), "Cover");
}

TEST(EventSystem, LabelsAndNonTargetsDoNotTakeThePointer) {
  uitest::UIWorld ui;
  auto* button = ui.Widget<engine::Button>("Button", {200, 200}, {100, 40});
  auto* label = ui.world.CreateObject("Label", &button->gameObject());
  // The label covers the whole button and lies above it, yet it is missing from the hits, so the
  // press reaches the button.
  label->AddComponent<engine::RectTransform>()->Stretch();
  label->AddComponent<engine::Text>()->text = "OK";
  ClickCounter clicks(button);
  EXPECT_EQ(Names(ui.events().RaycastAll({200, 200})), (std::vector<std::string>{"Button"}));
  ui.Click({200, 200});
  EXPECT_EQ(clicks.count, 1);
  // A button is hit through its Image. Once that is no target, nothing at this point can be hit.
  button->GetComponent<engine::Image>()->raycastTarget = false;
  EXPECT_TRUE(ui.events().RaycastAll({200, 200}).empty());
}

TEST(EventSystem, OpacityGroupBlockingAndInteractable) {
  uitest::UIWorld ui;
  auto* under = ui.Widget<engine::Button>("Under", {300, 300}, {200, 200});
  auto* panel = ui.Element("Panel", {300, 300}, {200, 200});
  auto* group = panel->AddComponent<engine::CanvasGroup>();
  // The position is relative to the panel's centre, so Over covers 250..350 both ways, right on
  // top of Under.
  auto* over = ui.Widget<engine::Button>("Over", {0, 0}, {100, 100}, panel);
  ClickCounter underClicks(under), overClicks(over);

  ui.Click({300, 300});
  EXPECT_EQ(overClicks.count, 1);

  // A group that does not block lets the pointer through to what lies below.
  group->blocksRaycasts = false;
  EXPECT_EQ(Names(ui.events().RaycastAll({300, 300})), (std::vector<std::string>{"Under"}));
  ui.Click({300, 300});
  EXPECT_EQ(underClicks.count, 1);
  EXPECT_EQ(overClicks.count, 1);

  // A group that blocks but is not interactable takes the press and does nothing with it.
  group->blocksRaycasts = true;
  group->interactable = false;
  ui.Click({300, 300});
  EXPECT_EQ(underClicks.count, 1);
  EXPECT_EQ(overClicks.count, 1);

  // Groups multiply down the tree unless a child group ignores its parents.
  group->alpha = 0.5f;
  auto* inner = over->gameObject().AddComponent<engine::CanvasGroup>();
  inner->alpha = 0.5f;
  // The panel's 0.5 times the button's own 0.5 gives 0.25.
  EXPECT_FLOAT_EQ(engine::CanvasGroup::EffectiveAlpha(over->gameObject()), 0.25f);
  inner->ignoreParentGroups = true;
  // Only the button's own group counts now: its alpha stays 0.5, and the panel's interactable =
  // false no longer reaches it.
  EXPECT_FLOAT_EQ(engine::CanvasGroup::EffectiveAlpha(over->gameObject()), 0.5f);
  EXPECT_TRUE(engine::CanvasGroup::Interactable(over->gameObject()));
}

TEST(EventSystem, AFullScreenOverlayThatBlocksStopsEveryPress) {
  uitest::UIWorld ui;
  auto* button = ui.Widget<engine::Button>("Button", {200, 200}, {100, 40});
  ClickCounter clicks(button);
  // Created after the button, so it is the later sibling and lies over it. Its zero size does not
  // matter, as Stretch makes it fill the canvas.
  auto* fade = ui.ImageAt("Fade", {0, 0}, {0, 0});
  fade->rectTransform().Stretch();
  auto* group = fade->gameObject().AddComponent<engine::CanvasGroup>();
  group->alpha = 0;  // invisible yet blocking
  ui.Click({200, 200});
  EXPECT_EQ(clicks.count, 0);
  // The pointer counts as over the UI even though the graphic under it has an alpha of 0.
  EXPECT_TRUE(ui.events().IsPointerOverGameObject(-1));
  group->blocksRaycasts = false;
  ui.Click({200, 200});
  EXPECT_EQ(clicks.count, 1);
}

TEST(EventSystem, MasksClipHitsToTheirRectangle) {
  // The mask covers x 250..350. The image centred in it is 400 wide and covers x 100..500, so x =
  // 320 lies in both and x = 420 in the image alone.
  uitest::UIWorld ui;
  auto* view = ui.Element("View", {300, 300}, {100, 100});
  view->AddComponent<engine::RectMask>();
  ui.ImageAt("Wide", {0, 0}, {400, 40}, view);
  EXPECT_EQ(Names(ui.events().RaycastAll({320, 300})), (std::vector<std::string>{"Wide"}));
  EXPECT_TRUE(ui.events().RaycastAll({420, 300}).empty());  // inside the image, outside the mask
}

TEST(EventSystem, DragsPastTheThresholdGoToTheNearestDragHandler) {
  uitest::UIWorld ui;
  std::vector<std::string> log;
  auto* area = ui.ImageAt("Area", {300, 300}, {300, 300});
  auto* probe = area->gameObject().AddComponent<Probe>();
  probe->log = &log;
  // A plain picture inside: presses on it bubble up to the area.
  ui.ImageAt("Picture", {0, 0}, {50, 50}, &area->gameObject());

  // The first frame gives enter and down. The 5 pixel move stays silent, the move to x = 340 gives
  // begin and the first drag, and the last frame gives the second drag, then up, click and end.
  // The click still comes because the object that took the press also took the drag.
  ui.Down({300, 300});
  ui.Frame();
  ui.Move({305, 300});  // under the threshold: no drag yet
  ui.Frame();
  ui.Move({340, 300});
  ui.Frame();
  ui.Move({360, 310});
  ui.Up({360, 310});
  ui.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"Area:enter#-1", "Area:down#-1", "Area:begin#-1", "Area:drag#-1",
                                           "Area:drag#-1", "Area:up#-1", "Area:click#-1", "Area:end#-1"}));
  // The mouse keeps its pointer record after the release, while a lifted finger loses its own.
  const auto* pointer = ui.events().Pointer(-1);
  ASSERT_NE(pointer, nullptr);
  EXPECT_FALSE(pointer->dragging);
}

TEST(EventSystem, ADragTakenByAParentEndsTheChildsPressWithoutAClick) {
  uitest::UIWorld ui;
  std::vector<std::string> log;
  auto* list = ui.ImageAt("List", {300, 300}, {300, 300});
  auto* listProbe = list->gameObject().AddComponent<Probe>();
  listProbe->log = &log;
  // The button takes the press but not the drag, which passes up to the list around it.
  auto* entry = ui.Widget<engine::Button>("Entry", {0, 0}, {200, 40}, &list->gameObject());
  ClickCounter clicks(entry);
  ui.Drag({300, 300}, {300, 360});
  EXPECT_EQ(clicks.count, 0);
  // Begin and end are looked up separately, so the test does not depend on how many drag events
  // lie between them.
  EXPECT_NE(std::find(log.begin(), log.end(), "List:begin#-1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "List:end#-1"), log.end());
  // Without moving, the entry is clicked.
  ui.Click({300, 300});
  EXPECT_EQ(clicks.count, 1);
}

TEST(EventSystem, PointersAreIndependent) {
  uitest::UIWorld ui;
  auto* left = ui.Widget<engine::Button>("Left", {100, 100}, {100, 100});
  auto* right = ui.Widget<engine::Button>("Right", {600, 100}, {100, 100});
  ClickCounter leftClicks(left), rightClicks(right);
  // Two fingers press in the same frame. Each keeps its own pressed object, so lifting finger 1
  // clicks Right and leaves Left held by finger 0.
  ui.Down({100, 100}, 0);
  ui.Down({600, 100}, 1);
  ui.Frame();
  EXPECT_TRUE(left->isPressed());
  EXPECT_TRUE(right->isPressed());
  ui.Up({600, 100}, 1);
  ui.Frame();
  EXPECT_EQ(rightClicks.count, 1);
  EXPECT_EQ(leftClicks.count, 0);
  EXPECT_TRUE(left->isPressed());
  EXPECT_EQ(ui.events().Pointer(1), nullptr);  // a lifted finger is forgotten
  ui.Up({100, 100}, 0);
  ui.Frame();
  EXPECT_EQ(leftClicks.count, 1);
}

TEST(EventSystem, ReportsWhetherThePointerIsOverTheUI) {
  uitest::UIWorld ui;
  ui.ImageAt("Panel", {100, 100}, {100, 100});
  EXPECT_FALSE(ui.events().IsPointerOverGameObject(-1));  // never seen
  // Moving is enough to be over the panel, which covers 50..150 both ways; no press is needed.
  ui.Move({100, 100});
  ui.Frame();
  EXPECT_TRUE(ui.events().IsPointerOverGameObject(-1));
  ui.Move({500, 500});
  ui.Frame();
  EXPECT_FALSE(ui.events().IsPointerOverGameObject(-1));
}

TEST(EventSystem, AHandlerThatThrowsIsLoggedAndLaterClicksStillWork) {
  uitest::UIWorld ui;
  auto* button = ui.Widget<engine::Button>("Button", {200, 200}, {100, 40});
  // The subscription is kept so that the throwing handler can be removed again below.
  auto bad = button->onClick.Subscribe([] { throw std::runtime_error("broken handler"); });
  engine::LogCapture capture;
  // The exception must be caught and logged on the way; if it left Click, it would end this test.
  ui.Click({200, 200});
  EXPECT_TRUE(capture.Contains("broken handler"));
  ClickCounter clicks(button);
  bad.Unsubscribe();
  ui.Click({200, 200});
  EXPECT_EQ(clicks.count, 1);
}

TEST(EventSystem, HoverTintsTheTargetGraphic) {
  uitest::UIWorld ui;
  auto* button = ui.Widget<engine::Button>("Button", {200, 200}, {100, 40});
  auto* image = button->GetComponent<engine::Image>();
  ui.Move({200, 200});
  ui.Frame();
  // Tints are compared exactly, so a change of state must show in full within one frame.
  EXPECT_EQ(image->tint, button->highlightedColor);
  ui.Down({200, 200});
  ui.Frame();
  EXPECT_EQ(image->tint, button->pressedColor);
  // Both events fall in one frame: the release comes first, over the button, then the pointer
  // leaves it, so the tint ends at normal and not at highlighted.
  ui.Up({200, 200});
  ui.Move({600, 600});
  ui.Frame();
  EXPECT_EQ(image->tint, button->normalColor);
  button->interactable = false;
  // No pointer event is queued here: the frame alone must pick up the changed flag.
  ui.Frame();
  EXPECT_EQ(image->tint, button->disabledColor);
}
