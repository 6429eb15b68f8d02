// The game in a window: a real clock, the window's events pumped every frame into the engine's input
// and the UI, a frame drawn and shown every frame. With --screenshot FILE the run steps --frames
// frames on a virtual clock at 60 frames a second (so the picture repeats exactly), writes what the
// window shows as a PNG and exits.
//
// --scene (or ARENA_START_SCENE) names a scene to start with instead of the build's first one, e.g.
// --scene Sandbox.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppOptions.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerOutput.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInputDevice.h"
#include "engine/platform/Window.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/WindowPointerFeed.h"

namespace {

constexpr double SCREENSHOT_FRAME_DELTA = 1.0 / 60.0;
constexpr long SCREENSHOT_DEFAULT_FRAMES = 10;
// Exit status of a screenshot run that could not get a window or an OpenGL context.
constexpr int NO_GRAPHICS_EXIT = 3;

// A window can be shown when a display server is named or SDL is told which video driver to use
// (SDL_VIDEODRIVER=offscreen renders with no display at all). Without either, SDL may still open a
// window nobody can see, so the run is decided before trying.
bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace

int RunWindow(const AppOptions& opt) {
  const bool screenshot = !opt.screenshot.empty();
  if (!DisplayNamed()) {
    if (screenshot) {
      engine::Log::Error(
          "cannot take a screenshot: no display (DISPLAY and WAYLAND_DISPLAY are unset); run under "
          "xvfb-run -a or with SDL_VIDEODRIVER=offscreen");
      return NO_GRAPHICS_EXIT;
    }
    engine::Log::Warning("no display (DISPLAY and WAYLAND_DISPLAY are unset): running headless instead");
    return opt.match.offline ? RunHeadlessMatch(opt) : RunHeadless(opt);
  }
  engine::World world;
  game::ClientOptions client = opt.client;
  client.headless = false;
  if (!game::SetUpClient(world, client)) return 1;

  auto& window = world.Service<engine::Window>();
  engine::WindowSettings settings;
  settings.vsync = !screenshot;
  if (opt.width > 0 && opt.height > 0) {
    settings.width = opt.width;
    settings.height = opt.height;
  }
  std::string error;
  if (!window.Open(settings, error)) {
    engine::Log::Error("cannot open a window: {}", error);
    if (screenshot) return NO_GRAPHICS_EXIT;
    engine::Log::Warning("running headless instead");
    return opt.match.offline ? RunHeadlessMatch(opt) : RunHeadless(opt);
  }

  // Keyboard, mouse and touches for the game's input, pointers and typing for the UI.
  auto sdlInput = std::make_shared<engine::SdlInputDevice>(window.width(), window.height());
  world.Service<engine::Input>().AddDevice(sdlInput);
  auto rawEvents = window.onPlatformEvent.Subscribe([&](const SDL_Event& e) { sdlInput->HandleEvent(e); });
  engine::WindowPointerFeed pointers(window, world.Service<engine::EventSystem>());
  auto keys = window.onEvent.Subscribe([&](const engine::WindowEvent& e) {
    if (e.kind == engine::WindowEvent::Kind::KeyDown && e.key == engine::Key::F11 && !e.repeat)
      window.ToggleFullscreen();
  });

  if (!screenshot) {
    std::string audioError;
    if (auto out = engine::OpenSdlMixerOutput(audioError))
      world.Service<engine::Audio>().SetOutput(std::move(out));
    else
      engine::Log::Warning("no sound: {}", audioError);
    world.time().UseRealTime();
  }

  const std::string first = StartScene(world, opt);
  if (first.empty() || !world.LoadScene(first)) {
    engine::Log::Error("no scene \"{}\" to start", first);
    return 1;
  }
  if (opt.match.offline) {
    world.Step(SCREENSHOT_FRAME_DELTA);  // the catalogue indexes its maps and rules
    if (const int status = StartCommandLineMatch(world, opt.match, client.seed); status != 0) return status;
  }
  ConnectOnStart(world, opt);
  // A screenshot needs at least one drawn frame.
  const long frames =
      screenshot ? (opt.frames < 0 ? SCREENSHOT_DEFAULT_FRAMES : std::max(1L, opt.frames)) : opt.frames;
  engine::Log::Info("window run: scene {}{}", first,
                    screenshot ? ", screenshot after " + std::to_string(frames) + " frames" : "");

  size_t nextClick = 0;
  for (long i = 0; (frames < 0 || i < frames) && !world.quitRequested(); ++i) {
    window.PumpEvents();
    if (window.closeRequested()) break;  // quit below, with the room's goodbye
    // Scripted clicks, in order, one per frame from the second frame on, at the centre of the element's
    // rectangle. An element that is not there yet (a screen still waiting for the server) is waited for.
    if (i >= 1 && nextClick < opt.clicks.size()) {
      engine::GameObject* target = world.Find(opt.clicks[nextClick]);
      if (auto* rect = target ? target->GetComponent<engine::RectTransform>() : nullptr) {
        const engine::Vec2 centre = rect->screenRect().center();
        auto& events = world.Service<engine::EventSystem>();
        events.Push(engine::PointerInput::Down(-1, centre));
        events.Push(engine::PointerInput::Up(-1, centre));
        ++nextClick;
      }
    }
    world.Step(SCREENSHOT_FRAME_DELTA);  // ignored by the real clock
    if (screenshot && i + 1 == frames) {
      std::vector<uint8_t> rgba;
      if (!window.ReadPixels(rgba) ||
          !engine::WritePngTopDown(opt.screenshot, window.width(), window.height(), rgba)) {
        engine::Log::Error("cannot write the screenshot {}", opt.screenshot);
        return 1;
      }
      engine::Log::Info("screenshot {} ({}x{}) after {} frames", opt.screenshot, window.width(),
                        window.height(), frames);
    }
    window.Present();
  }
  if (nextClick < opt.clicks.size())
    engine::Log::Error("--click: no active UI element \"{}\" before the run ended", opt.clicks[nextClick]);
  QuitWithGoodbye(world);
  return 0;
}
