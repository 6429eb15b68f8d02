/*
 * Drives one SDL window with its OpenGL context and turns SDL's event queue into the engine's own
 * events. Open brings up video, window and context in that order; Close undoes them in reverse,
 * and also cleans up when Open fails after video has started. The size fields outlive the window:
 * while it is closed they are the virtual screen, while it is open they follow the drawable.
 * PumpEvents scales pointer positions by them and flips Y, so it refreshes them before listeners
 * hear of a resize.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <map>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Works on keycodes, which follow the keyboard layout, not on physical scancodes. The keypad's
// Enter is folded into Return, so text fields need to test one key only.
Key MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_F11:
      return Key::F11;
    default:
      return Key::Unknown;
  }
}

// SDL numbers left, middle and right as 1, 2 and 3; the engine wants 0, 2 and 1, so right and
// middle trade places.
int MapButton(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // SDL counts subsystem starts, so Close must quit video once for a start that succeeded and not
  // at all otherwise.
  bool videoInitialised = false;
  std::map<SDL_FingerID, int> fingers;  // platform finger -> small index

  // Answers the index a finger already holds, or gives a landing finger the lowest one not in use:
  // with 0 and 2 held, the next finger gets 1. A finger that is unknown and not landing answers -1
  // and is not recorded.
  int FingerIndex(SDL_FingerID id, bool landing) {
    auto it = fingers.find(id);
    if (it != fingers.end()) return it->second;
    if (!landing) return -1;
    int index = 0;
    for (;;) {
      bool used = false;
      for (auto& [f, i] : fingers) used = used || i == index;
      if (!used) break;
      ++index;
    }
    fingers[id] = index;
    return index;
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
  Close();
}

bool Window::isOpen() const {
  return impl_->window != nullptr;
}

bool Window::Open(const WindowSettings& s, std::string& error) {
  if (isOpen()) return true;
  // Touches arrive as touches only; the platform's imitation mouse would click everything twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // The reverse direction: a real mouse must not produce imitation touches either.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start video: ") + SDL_GetError();
    return false;
  }
  impl_->videoInitialised = true;
  // The context attributes have to be set before the window is created, because SDL picks the
  // window's pixel format from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (s.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int w = std::max(1, s.width), h = std::max(1, s.height);
  impl_->window =
      SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!impl_->window) {
    error = std::string("cannot create a window: ") + SDL_GetError();
    Close();
    return false;
  }
  impl_->context = SDL_GL_CreateContext(impl_->window);
  // Close can run on this half-built state: without a context it skips onClosing and only destroys
  // the window and quits video.
  if (!impl_->context) {
    error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  // epoxy encodes the version as 10 * major + minor, so 3.3 is 33. It asks the current context,
  // hence the MakeCurrent just before.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 or newer is needed";
    Close();
    return false;
  }
  // A hidden window swaps without waiting for the display, whatever vsync says.
  SDL_GL_SetSwapInterval(s.vsync && !s.hidden ? 1 : 0);
  // The size is read back because the platform may not grant the one requested, for example in
  // fullscreen.
  SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
  fullscreen_ = s.fullscreen;
  closeRequested_ = false;
  Log::Info("[Window] opened {}x{} with {}", width_, height_, glDescription());
  return true;
}

// May be called repeatedly and on a partly opened window, since each handle is tested and then
// cleared. The last width and height stay behind as the virtual screen's size.
void Window::Close() {
  if (impl_->context) {
    // Listeners of onClosing free their GL objects, which works only while this context is
    // current, so it is made current first and deleted after they return.
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    onClosing.Raise();
    SDL_GL_DeleteContext(impl_->context);
  }
  impl_->context = nullptr;
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  impl_->window = nullptr;
  if (impl_->videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  impl_->videoInitialised = false;
  impl_->fingers.clear();
}

void Window::SetSize(int width, int height) {
  if (width < 1 || height < 1) {
    Log::Warning("[Window] refused size {}x{}", width, height);
    return;
  }
  if (!isOpen()) {
    width_ = width;
    height_ = height;
    return;
  }
  SDL_SetWindowSize(impl_->window, width, height);
  // The platform may adjust the requested size, so the stored one is what it reports and not the
  // arguments.
  SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
}

// While the window is closed this only records the flag, and Open later overwrites it from its
// settings. If the platform refuses the change, the flag keeps its old value, so a later toggle
// asks for the same mode again.
void Window::SetFullscreen(bool on) {
  if (isOpen() && on != fullscreen_) {
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      Log::Warning("[Window] cannot change fullscreen: {}", SDL_GetError());
      return;
    }
    SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
  }
  fullscreen_ = on;
}

void Window::SetTextInput(bool on) {
  if (!isOpen()) return;
  if (on && !SDL_IsTextInputActive()) SDL_StartTextInput();
  if (!on && SDL_IsTextInputActive()) SDL_StopTextInput();
}

void Window::PumpEvents() {
  if (!isOpen()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Raw listeners run before the switch below, so the new size must be in place by now for them
    // to see it.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
    onPlatformEvent.Raise(e);
    WindowEvent out;
    int winW = 0, winH = 0;
    SDL_GetWindowSize(impl_->window, &winW, &winH);
    // Window coordinates to drawable pixels with the origin at the bottom-left.
    const float sx = winW > 0 ? static_cast<float>(width_) / static_cast<float>(winW) : 1.f;
    // With a 1000 x 500 window and a 2000 x 1000 drawable both scales are 2, so a click at (100,
    // 50) from the top-left becomes (200, 1000 - 100) = (200, 900).
    const float sy = winH > 0 ? static_cast<float>(height_) / static_cast<float>(winH) : 1.f;
    auto pixel = [&](int x, int y) { return Vec2(x * sx, static_cast<float>(height_) - y * sy); };
    switch (e.type) {
      case SDL_QUIT:
        closeRequested_ = true;
        out.kind = WindowEvent::Kind::Quit;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
          out.kind = WindowEvent::Kind::Resized;
          out.position = Vec2(width_, height_);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          out.kind = WindowEvent::Kind::FocusLost;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          out.kind = WindowEvent::Kind::FocusGained;
        } else {
          // Other window events reach onPlatformEvent only; this continue moves on to the next
          // polled event and skips onEvent.
          continue;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) continue;
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::MouseDown : WindowEvent::Kind::MouseUp;
        out.button = MapButton(e.button.button);
        out.position = pixel(e.button.x, e.button.y);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
        out.kind = WindowEvent::Kind::MouseMove;
        out.position = pixel(e.motion.x, e.motion.y);
        // A movement is a difference, so it is scaled and its Y negated, but the height is not
        // added as it is for a position.
        out.delta = Vec2(e.motion.xrel * sx, -e.motion.yrel * sy);
        break;
      case SDL_MOUSEWHEEL: {
        out.kind = WindowEvent::Kind::MouseWheel;
        int mx = 0, my = 0;
        // The pointer position is queried separately to give the wheel event a place on screen.
        SDL_GetMouseState(&mx, &my);
        out.position = pixel(mx, my);
        // A flipped wheel reports reversed steps; undoing that gives listeners one sign
        // convention.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
        out.delta = Vec2(e.wheel.preciseX * flip, e.wheel.preciseY * flip);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        const bool down = e.type == SDL_FINGERDOWN;
        const int index = impl_->FingerIndex(e.tfinger.fingerId, down);
        // Movement or lifting of a finger whose landing was not recorded has no index to report,
        // so it is dropped.
        if (index < 0) continue;
        out.kind = down                     ? WindowEvent::Kind::TouchDown
                   : e.type == SDL_FINGERUP ? WindowEvent::Kind::TouchUp
                                            : WindowEvent::Kind::TouchMove;
        out.fingerIndex = index;
        // SDL gives touch positions as fractions from the top-left: y = 0.25 on a 720 pixel high
        // drawable becomes 0.75 * 720 = 540 from the bottom.
        out.position = Vec2(e.tfinger.x * width_, (1.f - e.tfinger.y) * height_);
        out.delta = Vec2(e.tfinger.dx * width_, -e.tfinger.dy * height_);
        // The index is released only after it was copied into the event, and the next finger to
        // land may take it over.
        if (e.type == SDL_FINGERUP) impl_->fingers.erase(e.tfinger.fingerId);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.kind = e.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
        out.key = MapKey(e.key.keysym.sym);
        // The name is filled in for every key, so listeners can still tell apart those that MapKey
        // reports as Unknown.
        out.keyName = SDL_GetKeyName(e.key.keysym.sym);
        out.repeat = e.key.repeat != 0;
        break;
      case SDL_TEXTINPUT:
        out.kind = WindowEvent::Kind::TextInput;
        out.text = e.text.text;
        break;
      default:
        continue;
    }
    onEvent.Raise(out);
  }
}

void Window::Present() {
  if (isOpen()) SDL_GL_SwapWindow(impl_->window);
}

// Reads the back buffer, so it has to run after drawing and before Present swaps it away. It
// leaves framebuffer 0 bound for reading and the pack alignment at 1.
bool Window::ReadPixels(std::vector<uint8_t>& rgba) const {
  if (!isOpen()) return false;
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  rgba.resize(bottomUp.size());
  // GL delivers the bottom row first, so rows are copied in reverse: at height 3, output row 0
  // comes from source row 2.
  for (int y = 0; y < height_; ++y)
    std::copy_n(bottomUp.data() + static_cast<size_t>(height_ - 1 - y) * row, row,
                rgba.data() + static_cast<size_t>(y) * row);
  return glGetError() == GL_NO_ERROR;
}

// Needs the context to be current; a string GL does not supply shows as "?".
std::string Window::glDescription() const {
  if (!isOpen()) return {};
  auto str = [](GLenum name) {
    const auto* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return "OpenGL " + str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
}

}  // namespace engine
