#pragma once
// A picture in memory: RGBA, 8 bits per channel, rows from the bottom up (texture coordinates (0, 0)
// at the bottom-left pixel, as the renderer samples them). The GL backend uploads it on first use and
// again after each change.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

// What a backend keeps on the graphics device for a texture or render target; released with it.
struct GpuResource {
  virtual ~GpuResource() = default;
};

class Texture {
 public:
  Texture() = default;
  Texture(int width, int height, Color fill = Color::Clear());

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // Pixels outside the picture read as transparent black and ignore writes.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  void Fill(Color c);
  // Replaces the contents; `rgba` holds width * height * 4 bytes, bottom row first.
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);

  // Changes each time the pixels change, so the renderer knows to upload again.
  uint64_t version() const { return version_; }

  // Reads a PNG (or JPEG/TGA/BMP); nullptr with the reason in `error` when it cannot.
  static std::shared_ptr<Texture> Load(const std::string& path, std::string& error);
  bool WritePng(const std::string& path) const;

  // The renderer's copy on the graphics device and the version it holds.
  mutable std::shared_ptr<GpuResource> gpu;
  mutable uint64_t gpuVersion = 0;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
};

// Writes RGBA8 rows given from top to bottom (a window's picture) as a PNG.
bool WritePngTopDown(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine
