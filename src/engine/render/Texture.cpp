/*
 * Keeps pixels as tightly packed RGBA bytes and converts to and from float colours at the edges.
 * Each successful change raises version_, which tells the renderer its uploaded copy is stale.
 * Load and WritePng both turn the rows over, since files start at the top.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Rounds to the nearest step: 0.5 gives 127.5 and becomes 128.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f));
}
}  // namespace

Texture::Texture(int width, int height, Color fill) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
  Fill(fill);
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
  // At width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
  ++version_;
}

void Texture::Fill(Color c) {
  const uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  for (size_t i = 0; i < pixels_.size(); i += 4) std::copy_n(px, 4, &pixels_[i]);
  ++version_;
}

void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  // A buffer of the wrong length leaves picture and version untouched.
  if (width < 0 || height < 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return;
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path, std::string& error) {
  int w = 0, h = 0, channels = 0;
  stbi_set_flip_vertically_on_load_thread(1);
  // The final 4 makes stb deliver RGBA whatever the file holds; channels only receives the file's
  // own count.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    error = std::string("cannot read picture ") + path + ": " + stbi_failure_reason();
    return nullptr;
  }
  auto t = std::make_shared<Texture>();
  t->SetPixels(w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * h * 4));
  stbi_image_free(data);
  return t;
}

bool Texture::WritePng(const std::string& path) const {
  if (empty()) return false;
  // Stored bottom row first; PNG wants the top row first.
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> topDown(pixels_.size());
  // At height 3, output row 0 takes stored row 2.
  for (int y = 0; y < height_; ++y)
    std::copy_n(pixels_.data() + static_cast<size_t>(height_ - 1 - y) * row, row, topDown.data() + y * row);
  return WritePngTopDown(path, width_, height_, topDown);
}

bool WritePngTopDown(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // Surplus bytes are allowed and ignored.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace engine
