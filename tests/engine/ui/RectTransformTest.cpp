/*
 * Pins down the arithmetic that turns anchors, pivot, size and offset into screen rectangles, and
 * the two-way link between anchoredPosition and the object's transform. Rectangles are given by
 * their bottom-left corner, with y pointing up, on a screen that starts at 800 x 600. Most tests
 * set fields and read screenRect() at once, without a frame. Stacking by a LayoutGroup happens in
 * the frame's layout pass, so the tests that use one call Frame() first. The last test compares
 * that pass with each element's own Sync.
 */
#include <gtest/gtest.h>

#include "UITestWorld.h"
#include "engine/ui/LayoutGroup.h"

using engine::Rect;
using engine::RectTransform;
using engine::Vec2;
using engine::Vec3;

namespace {

// Allows a thousandth of a pixel for rounding in the chain of transforms.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

}  // namespace

TEST(RectTransform, RootCanvasCoversTheScreen) {
  uitest::UIWorld ui;
  auto* rt = ui.canvas->GetComponent<RectTransform>();
  ExpectRect(rt->screenRect(), 0, 0, 800, 600);
  // No frame runs in between: the canvas rectangle must follow the new window size as soon as it
  // is asked for.
  ui.world.Service<engine::Window>().SetSize(1024, 768);
  ExpectRect(rt->screenRect(), 0, 0, 1024, 768);
}

TEST(RectTransform, AnchorsPivotAndSizePlaceTheElementInItsParent) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect expected;  // screen rectangle inside a 400 x 300 parent at (100, 50)
  };
  // The size is the anchor span times the parent's size plus sizeDelta. The corner is the anchor
  // point plus anchoredPosition minus pivot times size. For the top-right case the anchor is (500,
  // 350), the offset leads to (490, 340), and taking off the full 50 x 20 gives (440, 320). With
  // margins, the size is 400 - 20 by 300 - 40, centred on (300, 200), so the corner is (110, 70).
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40}, {0, 0}, {250, 180, 100, 40}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {50, 20}, {10, 5}, {110, 55, 50, 20}},
      {"top-right, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {50, 20}, {-10, -10}, {440, 320, 50, 20}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {110, 70, 380, 260}},
      {"stretched across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {100, 320, 400, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uitest::UIWorld ui;
    // Centred at (300, 200) with 400 x 300, so its bottom-left corner is (100, 50).
    auto* parent = ui.Element("Parent", {300, 200}, {400, 300});
    auto* child = ui.world.CreateObject("Child", parent);
    auto* rt = child->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->sizeDelta = c.sizeDelta;
    rt->anchoredPosition = c.anchoredPosition;
    ExpectRect(rt->screenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
  }
}

TEST(RectTransform, ReferenceResolutionScalesTheCanvas) {
  uitest::UIWorld ui;
  auto* canvas = ui.canvas->GetComponent<engine::Canvas>();
  canvas->referenceResolution = Vec2(400, 300);  // the screen is twice as large both ways
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.f);
  // Given in canvas units: the centre (100, 100) lands on pixel (200, 200) and the side of 50
  // becomes 100, so the corner is at 150. The transform's position is in pixels as well.
  auto* rt = ui.Element("Box", {100, 100}, {50, 50})->GetComponent<RectTransform>();
  ExpectRect(rt->screenRect(), 150, 150, 100, 100);
  EXPECT_NEAR(rt->transform().position().x, 200, 1e-3f);
}

TEST(RectTransform, MovingTheTransformMovesTheAnchoredPosition) {
  uitest::UIWorld ui;
  auto* parent = ui.Element("Parent", {400, 300}, {200, 200});
  auto* child = ui.Element("Knob", {0, 0}, {20, 20}, parent);
  auto* rt = child->GetComponent<RectTransform>();
  EXPECT_NEAR(child->transform().position().x, 400, 1e-3f);
  child->transform().SetPosition(Vec3(430, 280, 0));  // as a joystick places its knob under a finger
  ExpectRect(rt->screenRect(), 420, 270, 20, 20);
  // Worked back from the transform: the parent's centre is (400, 300), and (430, 280) lies 30 to
  // the right of it and 20 below.
  EXPECT_NEAR(rt->anchoredPosition.x, 30, 1e-3f);
  EXPECT_NEAR(rt->anchoredPosition.y, -20, 1e-3f);
  // ...and the fields win again once set.
  rt->anchoredPosition = Vec2(0, 0);
  ExpectRect(rt->screenRect(), 390, 290, 20, 20);
  EXPECT_NEAR(child->transform().position().x, 400, 1e-3f);
}

TEST(RectTransform, HitTestsFollowScaleAndRotation) {
  uitest::UIWorld ui;
  auto* o = ui.Element("Bar", {400, 300}, {200, 20});
  auto* rt = o->GetComponent<RectTransform>();
  // The bar covers x 300..500 and y 290..310. Turned by 90 degrees about its centre it covers x
  // 390..410 and y 200..400; at half scale it covers x 350..450.
  EXPECT_TRUE(rt->ContainsScreenPoint({490, 300}));
  EXPECT_FALSE(rt->ContainsScreenPoint({400, 340}));
  o->transform().SetLocalEulerAngles(Vec3(0, 0, 90));  // standing upright now
  EXPECT_FALSE(rt->ContainsScreenPoint({490, 300}));
  EXPECT_TRUE(rt->ContainsScreenPoint({400, 390}));
  o->transform().SetLocalEulerAngles(Vec3(0, 0, 0));
  o->transform().SetLocalScale(Vec3(0.5f, 0.5f, 1));
  EXPECT_FALSE(rt->ContainsScreenPoint({490, 300}));
  EXPECT_TRUE(rt->ContainsScreenPoint({445, 300}));
  // A scale of zero cannot be inverted to bring the point into the bar's own space, so even the
  // centre must miss.
  o->transform().SetLocalScale(Vec3(0, 0, 1));  // flattened: nothing hits, nothing breaks
  EXPECT_FALSE(rt->ContainsScreenPoint({400, 300}));
}

TEST(LayoutGroup, StacksActiveChildrenAndFitsTheContent) {
  uitest::UIWorld ui;
  auto* list = ui.Element("List", {400, 300}, {200, 100});
  auto* group = list->AddComponent<engine::LayoutGroup>();
  group->spacing = 5;
  // The first two values are the side paddings, the third is the top and the fourth the bottom.
  group->padding = engine::Vec4(10, 10, 4, 6);
  group->fitContent = true;
  std::vector<engine::GameObject*> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(ui.Element("Row" + std::to_string(i), {0, 0}, {0, 30}, list));
  // A hidden row takes up neither height nor spacing, which leaves three rows and two gaps: 4 + 90
  // + 10 + 6 = 110, more than the 100 the list was created with.
  rows[2]->SetActive(false);
  ui.Frame();
  auto* listRt = list->GetComponent<RectTransform>();
  EXPECT_NEAR(listRt->size().y, 4 + 30 * 3 + 5 * 2 + 6, 1e-3f);
  const Rect top = listRt->screenRect();
  const Rect r0 = rows[0]->GetComponent<RectTransform>()->screenRect();
  const Rect r3 = rows[3]->GetComponent<RectTransform>()->screenRect();
  // Rows are created with no width and get the list's 200 less 10 on either side.
  ExpectRect(r0, top.x + 10, top.y + top.height - 4 - 30, 180, 30);
  // Row 3 comes straight after row 1: three row heights and two gaps of 5 below the top padding.
  ExpectRect(r3, top.x + 10, top.y + top.height - 4 - 30 * 3 - 10, 180, 30);
}

// The frame's layout pass hands each element its parent's rectangle instead of every element looking
// up its ancestors: wherever it leaves an element, that element's own Sync must find nothing to move.
TEST(RectTransform, TheLayoutPassPlacesEveryElementWhereItsOwnSyncWould) {
  uitest::UIWorld ui;
  ui.canvas->GetComponent<engine::Canvas>()->referenceResolution = Vec2(400, 300);
  // Parents are added before their children, so in the final loop an element's ancestors have had
  // their own Sync before it does.
  std::vector<engine::GameObject*> topDown;
  auto element = [&](const std::string& name, engine::GameObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 pivot, Vec2 size, Vec2 at) {
    engine::GameObject* o = ui.world.CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    rt->anchoredPosition = at;
    topDown.push_back(o);
    return o;
  };
  auto* panel = element("Panel", ui.canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {5, -3});
  auto* list = element("List", panel, {0, 1}, {1, 1}, {0.5f, 1}, {-10, 0}, {0, -8});
  auto* group = list->AddComponent<engine::LayoutGroup>();
  group->spacing = 4;
  group->padding = engine::Vec4(6, 6, 3, 5);
  group->fitContent = true;
  for (int i = 0; i < 3; ++i)
    element("Row" + std::to_string(i), list, {0, 0}, {0, 0}, {0, 0}, {0, 20}, {0, 0});
  // The last element added is the third row, so Deep hangs under an element that the layout group
  // has placed.
  element("Deep", topDown.back(), {0.25f, 0}, {0.75f, 1}, {0, 0.5f}, {-2, -2}, {1, 0});
  // An object without a rectangle in the tree: what hangs under it sits in the screen's rectangle.
  auto* plain = ui.world.CreateObject("Plain", panel);
  // Plain itself is not in topDown, because it has no RectTransform for the final loop to call.
  element("Loose", plain, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {30, 20});
  // A canvas inside the tree is no root: it is laid out as any element.
  auto* nested = element("Nested", panel, {1, 1}, {1, 1}, {1, 1}, {50, 50}, {-4, -4});
  nested->AddComponent<engine::Canvas>();
  element("Badge", nested, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {12, 12}, {0, 2});
  auto* knob = element("Knob", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20}, {0, 0});
  ui.Frame();
  // Moved directly between frames, as a joystick moves its knob: the next pass keeps the move.
  knob->transform().SetLocalPosition(knob->transform().localPosition() + Vec3(15, -5, 0));
  ui.Frame();
  auto* knobRt = knob->GetComponent<RectTransform>();
  // Local positions count in canvas units, so a move of 15 reads back as 15 although the canvas is
  // scaled by 2.
  EXPECT_NEAR(knobRt->anchoredPosition.x, 15, 1e-3f);
  EXPECT_NEAR(knobRt->anchoredPosition.y, -5, 1e-3f);
  // Top padding 3, three rows of 20, two gaps of 4 and bottom padding 5 make 76.
  EXPECT_NEAR(list->GetComponent<RectTransform>()->size().y, 3 + 20 * 3 + 4 * 2 + 5, 1e-3f);

  for (engine::GameObject* o : topDown) {
    SCOPED_TRACE(o->name());
    // Copied before Sync, which may move the transform; the two positions must agree.
    const Vec3 placed = o->transform().position();
    o->GetComponent<RectTransform>()->Sync();
    const Vec3 own = o->transform().position();
    EXPECT_NEAR(placed.x, own.x, 1e-3f);
    EXPECT_NEAR(placed.y, own.y, 1e-3f);
  }
}
