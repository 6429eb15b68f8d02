/*
 * Checks two computations behind what the UI shows: markup text split into runs of one colour and
 * weight, and images cut into triangles within the unit square. The text tests parse, strip and
 * escape strings directly, then go through a Text label, which adds its own colour and opacity.
 * The image tests do not compare vertices. They measure the triangles with Area and probe points
 * with Covers, so another way of cutting the same shape still passes if its triangles do not
 * overlap. No frame is run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UITestWorld.h"
#include "engine/ui/RichText.h"

using engine::Color;
using engine::TextRun;

TEST(RichText, ColourAndBoldTagsSplitTheTextIntoRuns) {
  const Color base(0.2f, 0.2f, 0.2f, 1);
  // The name green stands for 128 of 255 and not for full green; the hex alpha 80 is also 128,
  // about 0.502.
  const Color red(1, 0, 0, 1), green(0, 128 / 255.f, 0, 1), half(1, 1, 1, 128 / 255.f);
  struct Case {
    const char* in;
    std::vector<TextRun> out;
  };
  // Runs are expected only where the style changes: a tag at the very start or end leaves no empty
  // run, and ignored tags do not split the text, so "big" and "it" come back as one run.
  const std::vector<Case> cases = {
      {"plain", {{"plain", base, false}}},
      {"a <color=red>b</color> c", {{"a ", base, false}, {"b", red, false}, {" c", base, false}}},
      {"<color=#FF0000>x</color>", {{"x", red, false}}},
      {"<color=#f00>x</color>", {{"x", red, false}}},
      {"<color=#FFFFFF80>x</color>", {{"x", half, false}}},
      {"<color=\"green\">x</color>", {{"x", green, false}}},
      {"<b>Bold</b> <color=red><b>both</b></color>",
       {{"Bold", base, true}, {" ", base, false}, {"both", red, true}}},
      // Sizes and italics are accepted and ignored; unknown or unmatched tags are shown as written.
      {"<size=20>big</size> <i>it</i>", {{"big it", base, false}}},
      {"<colour=red>x</color>", {{"<colour=red>x</color>", base, false}}},
      {"1 < 2 > 0", {{"1 < 2 > 0", base, false}}},
      {"<color=nope>x", {{"<color=nope>x", base, false}}},
      {"unclosed <color=red>tail", {{"unclosed ", base, false}, {"tail", red, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto runs = engine::ParseRichText(c.in, base);
    // Stops here on a wrong count, as the loop reads the expected runs by the same index.
    ASSERT_EQ(runs.size(), c.out.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.out[i].text);
      EXPECT_NEAR(runs[i].color.r, c.out[i].color.r, 1e-3f);
      EXPECT_NEAR(runs[i].color.g, c.out[i].color.g, 1e-3f);
      EXPECT_NEAR(runs[i].color.b, c.out[i].color.b, 1e-3f);
      EXPECT_NEAR(runs[i].color.a, c.out[i].color.a, 1e-3f);
      EXPECT_EQ(runs[i].bold, c.out[i].bold);
    }
  }
  EXPECT_EQ(engine::StripRichText("<b>Hi</b> <color=red>there</color>"), "Hi there");
}

TEST(RichText, EscapedTextFromPlayersShowsExactlyAsWritten) {
  const Color base(1, 1, 1, 1);
  for (const char* name :
       {"<color=red>Admin</color>", "a</noparse><b>bold</b>", "<noparse>x", "plain", "", "<<>>"}) {
    SCOPED_TRACE(name);
    // The name sits between colour tags of the message itself. Whatever tags it holds must come
    // out as plain characters, and the closing tag after it must still work.
    const std::string shown = "Killed by <color=#FF0000>" + engine::EscapeRichText(name) + "</color>!";
    const auto runs = engine::ParseRichText(shown, base);
    std::string all;
    for (const auto& r : runs) {
      all += r.text;
      EXPECT_FALSE(r.bold);
    }
    EXPECT_EQ(all, std::string("Killed by ") + name + "!");
    // The name keeps the colour it was put in, and nothing after it changes colour.
    ASSERT_FALSE(runs.empty());
    // Only the last character is compared, since with an empty name the "!" may share its run with
    // the text before it.
    EXPECT_EQ(runs.back().text.back(), '!');
    EXPECT_EQ(runs.back().color, base);
    // A name with characters gives exactly three runs: the text before it, the name in red, and
    // the "!". An empty name leaves nothing to colour, so no count is fixed for it.
    if (*name) {
      ASSERT_EQ(runs.size(), 3u);
      EXPECT_EQ(runs[1].text, name);
      EXPECT_EQ(runs[1].color, Color(1, 0, 0, 1));
    }
  }
}

TEST(Text, RunsCarryTheLabelsColourAndOpacity) {
  uitest::UIWorld ui;
  auto* label = ui.Element("Label", {100, 100}, {100, 20})->AddComponent<engine::Text>();
  label->text = "Score <color=#00FF00>42</color>";
  label->color = Color(1, 1, 1, 1);
  // The argument multiplies the alpha of the label's colour: 1 times 0.5.
  auto runs = label->Runs(0.5f);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[0].color.a, 0.5f);
  EXPECT_FLOAT_EQ(runs[1].color.g, 1.f);
  label->richText = false;
  // With markup off the tags are ordinary characters, so the whole text is one run.
  EXPECT_EQ(label->Runs().size(), 1u);
  EXPECT_FALSE(label->raycastTarget);
}

namespace {

// Area of triangles in the unit square.
float Area(const std::vector<engine::Vec2>& tris) {
  float a = 0;
  // Three points make a triangle; an incomplete group at the end is left out.
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    const auto u = tris[i + 1] - tris[i], v = tris[i + 2] - tris[i];
    // Half the cross product of two edges. For (0,0), (1,0), (0,1) that is 1 / 2 = 0.5. The
    // absolute value makes the corner order irrelevant, and overlapping triangles are counted
    // twice.
    a += std::abs(u.x * v.y - u.y * v.x) / 2;
  }
  return a;
}

// True if at least one triangle holds p. The sign tells on which side of an edge p lies: inside,
// the three never differ, whichever way the corners run. A point on an edge gives zero, which is
// neither sign, and so counts as inside.
bool Covers(const std::vector<engine::Vec2>& tris, engine::Vec2 p) {
  auto sign = [](engine::Vec2 a, engine::Vec2 b, engine::Vec2 c) {
    return (a.x - c.x) * (b.y - c.y) - (b.x - c.x) * (a.y - c.y);
  };
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    const float d1 = sign(p, tris[i], tris[i + 1]), d2 = sign(p, tris[i + 1], tris[i + 2]),
                d3 = sign(p, tris[i + 2], tris[i]);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

}  // namespace

TEST(Image, FillAmountCutsTheShownPart) {
  uitest::UIWorld ui;
  auto* image = ui.ImageAt("Bar", {100, 100}, {100, 20});
  image->type = engine::ImageType::Filled;
  struct Case {
    engine::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float area;
    engine::Vec2 inside, outside;
  };
  using M = engine::FillMethod;
  // Origin 0 is the left or bottom edge and 1 the right or top one. For Radial360, 0 is the
  // bottom, 2 the top and 3 the left. The eighth from the left is the triangle (0.5, 0.5), (0,
  // 0.5), (0, 1), with an area of 0.5 * 0.5 / 2 = 0.125.
  const Case cases[] = {
      {M::Horizontal, 0, true, 0.3f, 0.3f, {0.1f, 0.5f}, {0.5f, 0.5f}},
      {M::Horizontal, 1, true, 0.3f, 0.3f, {0.9f, 0.5f}, {0.5f, 0.5f}},
      {M::Vertical, 0, true, 0.5f, 0.5f, {0.5f, 0.2f}, {0.5f, 0.8f}},
      {M::Vertical, 1, true, 0.25f, 0.25f, {0.5f, 0.9f}, {0.5f, 0.5f}},
      // From the top, clockwise: a quarter covers the upper-right quadrant.
      {M::Radial360, 2, true, 0.25f, 0.25f, {0.8f, 0.8f}, {0.2f, 0.8f}},
      {M::Radial360, 2, false, 0.25f, 0.25f, {0.2f, 0.8f}, {0.8f, 0.8f}},
      {M::Radial360, 0, true, 0.5f, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
      {M::Radial360, 1, true, 1.f, 1.f, {0.05f, 0.05f}, {2.f, 2.f}},
      // Area is not linear in the angle: 45 degrees from an edge's middle cover an eighth.
      {M::Radial360, 3, true, 0.125f, 0.125f, {0.1f, 0.55f}, {0.1f, 0.3f}},
      {M::Horizontal, 0, true, 0.f, 0.f, {2.f, 2.f}, {0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    // Packs the case into one number: origin 2 with amount 0.25 adds 20 + 2 to the method's
    // hundreds.
    SCOPED_TRACE(static_cast<int>(c.method) * 100 + c.origin * 10 + static_cast<int>(c.amount * 10));
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->fillAmount = c.amount;
    const auto tris = image->FillTriangles();
    EXPECT_NEAR(Area(tris), c.area, 1e-4f);
    // An amount of 0 shows nothing, so that case has no inside point to look for.
    if (c.area > 0) {
      EXPECT_TRUE(Covers(tris, c.inside));
    }
    EXPECT_FALSE(Covers(tris, c.outside));
  }
  // The last case left the amount at 0, yet a Simple image ignores the fill fields and covers the
  // whole square.
  image->type = engine::ImageType::Simple;
  EXPECT_NEAR(Area(image->FillTriangles()), 1.f, 1e-5f);
}

TEST(Image, RoundedCornersCutOnlyTheCorners) {
  // Radius a quarter of each side: the corners lose (1 - pi/4) of a 0.25 x 0.25 square each (the arcs
  // are polygons, a little inside the true circle).
  const auto tris = engine::Image::RoundedTriangles(0.25f, 0.25f);
  // About 0.0134 for each corner, so the area should be near 0.946.
  const float cornerLoss = (1 - engine::PI / 4) * 0.25f * 0.25f;
  EXPECT_NEAR(Area(tris), 1 - 4 * cornerLoss, 4e-3f);
  // The arc's centre is (0.25, 0.25). This point is about 0.34 away from it, beyond the radius of
  // 0.25, while (0.2, 0.2) is only 0.07 away and stays covered.
  EXPECT_FALSE(Covers(tris, {0.01f, 0.01f}));
  EXPECT_FALSE(Covers(tris, {0.99f, 0.99f}));
  EXPECT_TRUE(Covers(tris, {0.5f, 0.01f}));
  EXPECT_TRUE(Covers(tris, {0.01f, 0.5f}));
  EXPECT_TRUE(Covers(tris, {0.2f, 0.2f}));
  // Radii past half a side are held at half: the shape never folds over itself.
  EXPECT_NEAR(Area(engine::Image::RoundedTriangles(3.f, 3.f)), engine::PI / 4, 0.012f);
}
