/*
 * Stands in for a graphics backend when nothing is to be drawn: frames and passes do nothing,
 * pixel reads report failure, and text gets an estimated size so layouts still work.
 */
#include <algorithm>

#include "engine/render/RenderBackend.h"

namespace engine {

namespace {

class NullRenderBackend : public RenderBackend {
 public:
  bool hasGraphics() const override { return false; }
  void BeginFrame(int, int) override {}
  void DrawPass(const CameraPass&) override {}
  void DrawOverlay(const std::function<void(Painter2D&)>&, int, int) override {
    overlayTriangles = 0;
    overlayTexts = 0;
  }
  bool ReadPixels(const RenderTexture&, Texture&) override { return false; }
  Vec2 MeasureText(const std::string& text, const std::string&, float fontSize) override {
    // Roughly the default font's average advance; without graphics only layouts use it.
    size_t glyphs = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts once. "abc" at size
    // 20 measures 33 by 23.4.
    for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80 ? 1 : 0;
    return {static_cast<float>(glyphs) * fontSize * 0.55f, fontSize * 1.17f};
  }
};

}  // namespace

std::unique_ptr<RenderBackend> MakeNullRenderBackend() {
  return std::make_unique<NullRenderBackend>();
}

}  // namespace engine
