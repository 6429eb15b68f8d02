#pragma once
// Taking a picture of a screen: runs the real game in a window (under Xvfb when there is no display)
// with --screenshot, and reads the PNG back for checks on its pixels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/Texture.h"

namespace shot_kit {

namespace fs = std::filesystem;

constexpr int NO_GRAPHICS_EXIT = 3;      // the window run's status when it gets no window or GL context
constexpr unsigned BACKDROP = 0x101726;  // the screens' clear colour

inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string ReadAll(const fs::path& p) {
  std::ifstream f(p);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Pixel {
  int r, g, b;
};

struct Shot {
  int exitCode = -1;
  std::string output, loadError;
  std::shared_ptr<engine::Texture> picture;

  Pixel At(int x, int yFromTop) const {
    const engine::Color c = picture->GetPixel(x, picture->height() - 1 - yFromTop);
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
            static_cast<int>(c.b * 255 + 0.5f)};
  }
  // Colours in use, at 4 bits a channel: a blank or single-colour picture has one or two.
  size_t Colours() const { return Colours(0, 0, picture->width(), picture->height()); }
  // The same within a rectangle: a view that drew nothing there has one or two.
  size_t Colours(int x0, int y0, int x1, int y1) const {
    std::set<int> seen;
    for (int y = y0; y < y1; y += 3)
      for (int x = x0; x < x1; x += 3) {
        const Pixel p = At(x, y);
        seen.insert((p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4));
      }
    return seen.size();
  }
  // The share of a rectangle's pixels that pass a test.
  template <typename Test>
  double Share(int x0, int y0, int x1, int y1, Test test) const {
    int hit = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2, ++all) hit += test(At(x, y)) ? 1 : 0;
    return all ? static_cast<double>(hit) / all : 0;
  }
  // The share of a rectangle's pixels that are not the backdrop: the preview model covers its stage.
  double Covered(int x0, int y0, int x1, int y1) const {
    int covered = 0, all = 0;
    const int br = (BACKDROP >> 16) & 255, bg = (BACKDROP >> 8) & 255, bb = BACKDROP & 255;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2) {
        const Pixel p = At(x, y);
        ++all;
        if (std::abs(p.r - br) + std::abs(p.g - bg) + std::abs(p.b - bb) > 40) ++covered;
      }
    return all ? static_cast<double>(covered) / all : 0;
  }
};

inline Shot Take(const fs::path& dir, const std::string& name, int width, int height,
                 const std::string& extra, int frames = 12) {
  const fs::path binary = fs::path(ARENA_BINARY_DIR) / "apps/arena/arena";
  Shot shot;
  if (!fs::exists(binary)) {
    shot.output = binary.string() + " is missing: build the arena target first";
    return shot;
  }
  const fs::path png = dir / (name + ".png"), log = dir / (name + ".log");
  std::string wrap, env;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    const int side = std::max(width, height);
    if (OnPath("xvfb-run"))
      wrap = "xvfb-run -a -s '-screen 0 " + std::to_string(side) + "x" + std::to_string(side) + "x24' ";
    else
      env = "SDL_VIDEODRIVER=offscreen ";  // no X server at all: render through EGL
  }
  // A fresh profile for each picture: Knight, the bare head and the rifle, 500 gold.
  const std::string cmd = env + wrap + Quote(binary.string()) + " --screenshot " + Quote(png.string()) +
                          " --frames " + std::to_string(frames) + " --size " + std::to_string(width) + "x" +
                          std::to_string(height) + " --data-dir " +
                          Quote((dir / (name + "-profile")).string()) + " " + extra + " > " +
                          Quote(log.string()) + " 2>&1";
  const int status = std::system(cmd.c_str());
  shot.output = ReadAll(log);
  shot.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (shot.exitCode == 0) {
    std::string error;
    shot.picture = engine::Texture::Load(png.string(), error);
    shot.loadError = error;
  }
  return shot;
}

}  // namespace shot_kit
