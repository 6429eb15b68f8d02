/*
 * Draws a string as a block of styled runs. Paint asks Runs for the text split by colour and
 * weight, adds the rectangle, font and layout settings, and gives the block to the painter.
 */
#include "engine/ui/Text.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Text);

Text::Text() {
  color = Color(0.196f, 0.196f, 0.196f, 1);
  // Set in the constructor, so that fields read later through VisitFields can still override it.
  raycastTarget = false;
}

void Text::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  ARENA_FIELD(v, text);
  ARENA_FIELD(v, font);
  ARENA_FIELD(v, fontSize);
  ARENA_FIELD(v, fontStyle);
  ARENA_FIELD(v, alignment);
  ARENA_FIELD(v, richText);
  ARENA_FIELD(v, wrap);
  ARENA_FIELD(v, lineSpacing);
}

std::vector<TextRun> Text::Runs(float alpha) const {
  // The tint is part of the base colour, which a colour tag replaces for the text it encloses.
  const Color base{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
  const bool bold = fontStyle == FontStyle::Bold;
  std::vector<TextRun> runs;
  if (richText) {
    runs = ParseRichText(text, base, bold);
  } else if (!text.empty()) {
    runs.push_back({text, base, bold});
  }
  // Applied after parsing so that tagged colours fade too: an alpha of 0.8 at half opacity becomes
  // 0.4.
  for (auto& r : runs) r.color.a *= alpha;
  return runs;
}

void Text::Paint(Painter2D& painter, const PaintContext& context) const {
  if (text.empty()) return;
  TextBlock block;
  block.runs = Runs(context.alpha);
  // Text made of tags alone, such as an empty bold pair, isn't empty yet yields no runs.
  if (block.runs.empty()) return;
  const RectTransform& rt = rectTransform();
  block.rect = rt.screenRect();
  // Canvas units to pixels: the element's world scale.
  const Vec3 scale = transform().lossyScale();
  // A mirrored element has a negative scale, but the size must stay positive: 14 at a scale of -2
  // gives 28.
  block.fontSize = fontSize * std::abs(scale.y);
  block.font = font;
  block.alignment = alignment;
  block.wrap = wrap;
  block.lineSpacing = lineSpacing;
  painter.Text(block);
}

}  // namespace engine
