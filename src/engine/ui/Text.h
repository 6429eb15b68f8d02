#pragma once
// A text label: a font from content (content/fonts/<font>.ttf, else the system's DejaVu fonts), a size
// in canvas units, an alignment in its rectangle, a colour and, when `richText`, colour tags (see
// RichText.h). Labels are not raycast targets unless asked, so they never hide what lies under them
// from the pointer.
#include <string>

#include "engine/render/Painter2D.h"
#include "engine/ui/Graphic.h"

namespace engine {

ARENA_ENUM(FontStyle, Normal, Bold)

class Text : public Graphic {
 public:
  std::string text;
  std::string font;  // "" = the default font
  float fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  bool wrap = true;
  float lineSpacing = 1;

  Text();
  void VisitFields(FieldVisitor& v) override;
  void Paint(Painter2D& painter, const PaintContext& context) const override;

  // The runs it draws (tags applied), in its own colour with the given opacity.
  std::vector<TextRun> Runs(float alpha = 1) const;
};

}  // namespace engine
