#pragma once
// What the arena command line asked for.
#include <string>
#include <vector>

#include "game/GameRuntime.h"

struct AppOptions {
  game::ClientOptions client;
  bool headless = false;
  long frames = -1;        // -1: until quit (window) or a default length (headless)
  std::string screenshot;  // write a PNG of the window after `frames` frames
  std::string ads;         // scripted ad outcome: finished, skipped, failed, notready
  bool validateContent = false;
  std::string scene;          // start with this scene instead of the build's first
  int width = 0, height = 0;  // window size (--size WxH); 0 = the default
  // UI elements (scene paths) to click, in order, one per frame after the first frame (screenshots of
  // screens behind a button).
  std::vector<std::string> clicks;
};

namespace engine {
class World;
}

// The scene to start with: --scene, else ARENA_START_SCENE, else the build's first scene.
std::string StartScene(const engine::World& world, const AppOptions& options);

int RunHeadless(const AppOptions& options);
// Exit code 0 when every asset, template and scene loads cleanly, 1 otherwise (problems on stdout).
int RunValidateContent(const AppOptions& options);
int RunWindow(const AppOptions& options);
