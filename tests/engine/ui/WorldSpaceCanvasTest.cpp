// World-space canvases: pinned to a point of the world, drawn upright where the camera shows it,
// hidden behind the camera or outside the view, and hit and painted like any canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UITestWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// The camera of a follow camera at pitch 45, heading 0 and distance 10 behind a target at the origin.
constexpr float CAM_Y = 7.0710678f, CAM_Z = -7.0710678f;

struct LabelWorld : uitest::UIWorld {
  engine::Camera* camera = nullptr;
  engine::GameObject* target = nullptr;

  LabelWorld() {
    auto* cam = world.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, CAM_Y, CAM_Z});
    cam->transform().LookAt({0, 0, 0});
    camera = cam->AddComponent<engine::Camera>();  // 60 degrees high, near plane 0.3
    target = world.CreateObject("Character");
  }

  // A 120 x 30 label canvas under `parent`, pinned `offset` above it.
  engine::Canvas* Label(engine::GameObject* parent, Vec3 offset, const char* name = "Overhead") {
    engine::World::ConstructionScope scope(world);
    auto* o = world.CreateObject(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->sizeDelta = Vec2(120, 30);
    auto* canvas = o->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::WorldSpace;
    canvas->worldOffset = offset;
    return canvas;
  }
};

// Where the worked camera above shows a world point, by hand: its offset from the camera along the
// camera's right (1, 0, 0), up (0, 1, 1)/√2 and forward (0, -1, 1)/√2, divided by the depth and the
// half view of a 60-degree camera on the 800 x 600 screen.
Vec3 Expected(Vec3 p) {
  const Vec3 d = p - Vec3(0, CAM_Y, CAM_Z);
  const float s = std::sqrt(0.5f);
  const float right = d.x, up = (d.y + d.z) * s, depth = (d.z - d.y) * s;
  const float halfH = std::tan(30.f * engine::DEG2RAD), halfW = halfH * uitest::SCREEN_W / uitest::SCREEN_H;
  return {uitest::SCREEN_W / 2 * (1 + right / depth / halfW), uitest::SCREEN_H / 2 * (1 + up / depth / halfH),
          depth};
}

}  // namespace

TEST(WorldSpaceCanvas, ItIsDrawnWhereTheCameraShowsItsPoint) {
  struct Case {
    Vec3 where;   // the character's position
    Vec3 offset;  // the label's offset above it
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},      // the look-at point: the middle of the screen, 10 away
      {{0, 0, 0}, {0, 2, 0}},      // above it
      {{3, 0, 0}, {0, 0, 0}},      // to the right
      {{-2, 0, 4}, {0, 2.2f, 0}},  // farther away and to the left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<float>{c.where.x, c.where.y, c.where.z, c.offset.y}));
    LabelWorld w;
    w.target->transform().SetPosition(c.where);
    engine::Canvas* label = w.Label(w.target, c.offset);
    w.Frame();
    const Vec3 e = Expected(c.where + c.offset);
    ASSERT_TRUE(label->visibleInView());
    EXPECT_NEAR(label->screenPoint().x, e.x, 0.05f);
    EXPECT_NEAR(label->screenPoint().y, e.y, 0.05f);
    EXPECT_NEAR(label->screenPoint().z, e.z, 1e-3f);
    // The label's rectangle is centred (by its pivot) on the point, at its authored size.
    const engine::Rect r = label->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_NEAR(r.center().x, e.x, 0.05f);
    EXPECT_NEAR(r.center().y, e.y, 0.05f);
    EXPECT_NEAR(r.width, 120, 1e-3f);
    EXPECT_NEAR(r.height, 30, 1e-3f);
  }
}

TEST(WorldSpaceCanvas, ItFollowsItsObjectUprightWhateverTheObjectDoes) {
  LabelWorld w;
  engine::Canvas* label = w.Label(w.target, {0, 2, 0});
  auto* name = w.ImageAt("Name", {0, 0}, {100, 20}, &label->gameObject());
  w.Frame();
  // The character turns, grows and walks: the label stays upright, the same size, above it.
  w.target->transform().SetEulerAngles({0, 90, 30});
  w.target->transform().SetLocalScale({2, 2, 2});
  w.target->transform().SetPosition({1, 0, 2});
  w.Frame();
  const Vec3 e = Expected({1, 2, 2});
  EXPECT_NEAR(label->screenPoint().x, e.x, 0.05f);
  EXPECT_NEAR(label->screenPoint().y, e.y, 0.05f);
  Vec3 corners[4];
  name->rectTransform().GetWorldCorners(corners);
  EXPECT_NEAR(corners[1].x - corners[0].x, 100, 0.05f);  // bottom edge runs along the screen's x
  EXPECT_NEAR(corners[1].y - corners[0].y, 0, 0.05f);
  EXPECT_NEAR(corners[3].y - corners[0].y, 20, 0.05f);
  EXPECT_NEAR((corners[0].x + corners[2].x) / 2, e.x, 0.05f);
}

TEST(WorldSpaceCanvas, ItHidesBehindTheCameraAndOutsideTheView) {
  struct Case {
    Vec3 where;
    bool shown;
  };
  const Case cases[] = {
      {{0, 14, -14}, false},       // behind the camera
      {{0, CAM_Y, CAM_Z}, false},  // at the camera, nearer than its near plane
      {{60, 0, 0}, false},         // far to the right of the view
      {{0, -40, 0}, false},        // below it
      // The point is just off the right edge but half of the 120-wide label still shows.
      {{Expected({0, 0, 0}).z * std::tan(30.f * engine::DEG2RAD) * 4.f / 3.f + 0.2f, 0, 0}, true},
      {{2, 0, 8}, true},  // farther away in front
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<float>{c.where.x, c.where.y, c.where.z}));
    LabelWorld w;
    engine::Canvas* label = w.Label(nullptr, c.where);  // no parent: pinned to the offset itself
    auto* button = w.Widget<engine::Button>("Button", {0, 0}, {120, 30}, &label->gameObject());
    int clicks = 0;
    auto sub = button->onClick.Subscribe([&] { ++clicks; });
    w.Frame();
    EXPECT_EQ(label->visibleInView(), c.shown);
    const auto shown = w.world.Service<engine::UISystem>().SortedCanvases();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), label), c.shown ? 1 : 0);
    if (!c.shown) {
      // A hidden label takes no presses, even where its rectangle was last.
      w.Click(Vec2(label->screenPoint()));
      EXPECT_EQ(clicks, 0);
    }
  }
  // No camera at all: hidden.
  uitest::UIWorld bare;
  auto* o = bare.world.CreateObject("Label");
  auto* canvas = o->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::WorldSpace;
  bare.Frame();
  EXPECT_FALSE(canvas->visibleInView());
}

TEST(WorldSpaceCanvas, ItsButtonsArePressedWhereTheyShow) {
  LabelWorld w;
  w.target->transform().SetPosition({1, 0, 1});
  engine::Canvas* label = w.Label(w.target, {0, 2, 0});
  auto* button = w.Widget<engine::Button>("Button", {0, 0}, {120, 30}, &label->gameObject());
  int clicks = 0;
  auto sub = button->onClick.Subscribe([&] { ++clicks; });
  w.Frame();
  const Vec3 e = Expected({1, 2, 1});
  w.Click({e.x + 50, e.y + 10});
  EXPECT_EQ(clicks, 1);
  w.Click({e.x + 70, e.y});  // beyond its right edge
  EXPECT_EQ(clicks, 1);
}

TEST(WorldSpaceCanvas, WithDistanceScalingItShrinksAsItMovesAway) {
  LabelWorld w;
  engine::Canvas* label = w.Label(w.target, {0, 0, 0});
  label->scaleWithDistance = true;
  label->referenceDistance = 10;
  auto* rt = label->GetComponent<engine::RectTransform>();
  w.Frame();
  EXPECT_NEAR(rt->screenRect().width, 120, 1e-2f);  // 10 away: its own size
  // Twice as far along the camera's view: half the size.
  w.target->transform().SetPosition(Vec3(0, -CAM_Y, -CAM_Z));
  w.Frame();
  EXPECT_NEAR(label->screenPoint().z, 20, 1e-3f);
  EXPECT_NEAR(rt->screenRect().width, 60, 1e-2f);
  EXPECT_NEAR(label->scaleFactor(), 0.5f, 1e-4f);
}

TEST(WorldSpaceCanvas, LabelsPaintUnderTheScreenUIFarthestFirst) {
  LabelWorld w;
  auto* near = w.world.CreateObject("Near");
  near->transform().SetPosition({0, 0, -2});
  auto* far = w.world.CreateObject("Far");
  far->transform().SetPosition({0, 0, 6});
  engine::Canvas* nearLabel = w.Label(near, {0, 1, 0}, "NearLabel");
  engine::Canvas* farLabel = w.Label(far, {0, 1, 0}, "FarLabel");
  auto* hud = w.canvas->GetComponent<engine::Canvas>();
  w.Frame();
  const auto order = w.world.Service<engine::UISystem>().SortedCanvases();
  EXPECT_EQ(order, (std::vector<engine::Canvas*>{farLabel, nearLabel, hud}));

  // What a frame paints: each label's text with its colour tags, in that order.
  for (auto* l : {nearLabel, farLabel}) {
    auto* text = w.world.CreateObject("Text", &l->gameObject())->AddComponent<engine::Text>();
    text->text = std::string("<color=#FF0000>") + l->gameObject().name() + "</color> Lv 3";
  }
  struct Recorder : engine::Painter2D {
    std::vector<std::string> texts;
    void PushClip(const engine::Rect&) override {}
    void PopClip() override {}
    void Triangles(const Vec2*, const Vec2*, size_t, engine::Color, const engine::Texture*) override {}
    void Text(const engine::TextBlock& b) override {
      std::string s;
      for (auto& r : b.runs) s += r.text;
      texts.push_back(s);
      EXPECT_EQ(b.runs.front().color, engine::Color(1, 0, 0, 1));
    }
    Vec2 MeasureText(const std::string& t, const std::string&, float size) override {
      return {static_cast<float>(t.size()) * size * 0.5f, size};
    }
  } recorder;
  auto& ui = w.world.Service<engine::UISystem>();
  ui.Layout();
  ui.Paint(recorder);
  EXPECT_EQ(recorder.texts, (std::vector<std::string>{"FarLabel Lv 3", "NearLabel Lv 3"}));
  // Switching a label off (a hidden character) drops it.
  nearLabel->SetEnabled(false);
  recorder.texts.clear();
  ui.Layout();
  ui.Paint(recorder);
  EXPECT_EQ(recorder.texts, std::vector<std::string>{"FarLabel Lv 3"});
}
