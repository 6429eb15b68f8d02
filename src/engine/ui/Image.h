#pragma once
// A coloured rectangle, optionally showing a texture (a content texture by name, or one set from code
// such as a captured camera picture), optionally filled only in part: horizontally, vertically or
// radially by `fillAmount` (health bars, cooldowns).
#include <memory>
#include <string>

#include "engine/content/TextureRef.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Texture;

ARENA_ENUM(ImageType, Simple, Filled)
ARENA_ENUM(FillMethod, Horizontal, Vertical, Radial360)

class Image : public Graphic {
 public:
  TextureRef texture;  // content texture name; "" draws the colour alone
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  bool preserveAspect = false;
  // Rounds the corners of a simple image by this many canvas units (0: square corners); buttons and
  // panels of the game's screens use it. Hit tests still use the whole rectangle.
  float cornerRadius = 0;

  void VisitFields(FieldVisitor& v) override;
  void Paint(Painter2D& painter, const PaintContext& context) const override;

  // A texture from code; replaces `texture` until set back to nullptr.
  void SetTexture(std::shared_ptr<Texture> t) { override_ = std::move(t); }
  // What it shows: the code-set texture, else the named content texture, else nothing.
  std::shared_ptr<Texture> shownTexture() const;

  // The filled part as triangles in the element's normalized space (0..1 on both axes), for painting
  // and for tests.
  std::vector<Vec2> FillTriangles() const;
  // A simple image's rounded outline as triangles in the same normalized space, for radii given as
  // fractions of the width and the height.
  static std::vector<Vec2> RoundedTriangles(float rx, float ry);

 private:
  std::shared_ptr<Texture> override_;
};

}  // namespace engine
