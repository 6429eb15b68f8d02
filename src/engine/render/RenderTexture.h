#pragma once
// An off-screen picture a camera renders into, readable back into a Texture on the CPU.
#include <memory>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class RenderTexture {
 public:
  // Sizes below 1 become 1. depthBits is 0, 16 or 24.
  RenderTexture(int width, int height, int depthBits = 16);

  int width() const { return width_; }
  int height() const { return height_; }
  int depthBits() const { return depthBits_; }

  // The colour it was last cleared with (what the null backend reads back: it draws nothing).
  Color lastClearColor() const { return lastClear_; }
  bool rendered() const { return rendered_; }

  // The backend's frame buffer for it.
  mutable std::shared_ptr<GpuResource> gpu;

 private:
  friend class Renderer;
  int width_, height_, depthBits_;
  Color lastClear_ = Color::Clear();
  bool rendered_ = false;
};

}  // namespace engine
