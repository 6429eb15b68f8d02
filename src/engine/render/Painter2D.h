#pragma once
// What the UI toolkit draws with: coloured or textured triangles, clipped text and clip rectangles,
// all in screen pixels with the origin at the bottom-left. The GL backend implements it over Dear
// ImGui's draw lists; without graphics nothing is painted.
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/render/Rect.h"

namespace engine {

class Texture;

ARENA_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
           LowerCenter, LowerRight)

// A piece of text in one colour (rich-text tags split a text into runs).
struct TextRun {
  std::string text;
  Color color;
  bool bold = false;
  bool operator==(const TextRun&) const = default;
};

struct TextBlock {
  std::vector<TextRun> runs;
  Rect rect;  // the box the text is aligned in
  TextAnchor alignment = TextAnchor::UpperLeft;
  float fontSize = 14;
  std::string font;  // "" = the default font
  bool wrap = true;  // break lines at the box's width
  float lineSpacing = 1;
};

class Painter2D {
 public:
  virtual ~Painter2D() = default;
  // Clips everything drawn until the matching PopClip to the rectangle (intersected with the current one).
  virtual void PushClip(const Rect& rect) = 0;
  virtual void PopClip() = 0;
  // Triangles (3 points each); `uvs` may be null for untextured ones; `texture` null draws the colour.
  virtual void Triangles(const Vec2* points, const Vec2* uvs, size_t count, Color color,
                         const Texture* texture) = 0;
  virtual void Text(const TextBlock& block) = 0;
  // Width and height of one line of plain text.
  virtual Vec2 MeasureText(const std::string& text, const std::string& font, float fontSize) = 0;

  // Corners in order bottom-left, bottom-right, top-right, top-left; uvs likewise (null = the whole texture).
  void Quad(const Vec2 corners[4], const Vec2 uvs[4], Color color, const Texture* texture) {
    static constexpr Vec2 full[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec2* uv = uvs ? uvs : full;
    const Vec2 p[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    const Vec2 t[6] = {uv[0], uv[1], uv[2], uv[0], uv[2], uv[3]};
    Triangles(p, t, 6, color, texture);
  }
  void FillRect(const Rect& r, Color color) {
    const Vec2 c[4] = {r.min(), {r.x + r.width, r.y}, r.max(), {r.x, r.y + r.height}};
    Quad(c, nullptr, color, nullptr);
  }
};

}  // namespace engine
