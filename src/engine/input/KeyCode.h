#pragma once
// Keys and mouse buttons by physical position (a US layout's names), as bindings and content name
// them: "Space", "LeftShift", "W", "Mouse0" (left mouse button).
#include <string_view>

#include "engine/core/Fields.h"

namespace engine {

ARENA_ENUM(KeyCode, None, Backspace, Tab, Return, Escape, Space, Quote, Comma, Minus, Period, Slash, Alpha0,
           Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9, Semicolon, Equals,
           LeftBracket, Backslash, RightBracket, BackQuote, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q,
           R, S, T, U, V, W, X, Y, Z, Delete, Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6,
           Keypad7, Keypad8, Keypad9, KeypadPeriod, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus,
           KeypadEnter, UpArrow, DownArrow, RightArrow, LeftArrow, Insert, Home, End, PageUp, PageDown, F1,
           F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, CapsLock, RightShift, LeftShift, RightControl,
           LeftControl, RightAlt, LeftAlt, LeftCommand, RightCommand, Print, Pause, Mouse0, Mouse1, Mouse2,
           Mouse3, Mouse4)

inline constexpr int KEY_CODE_COUNT = static_cast<int>(KeyCode::Mouse4) + 1;
inline constexpr int MOUSE_BUTTON_COUNT = 5;

// Mouse button 0 (left), 1 (right), 2 (middle), 3 and 4 (side buttons); None for any other number.
inline KeyCode MouseButtonKey(int button) {
  return button >= 0 && button < MOUSE_BUTTON_COUNT
             ? static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button)
             : KeyCode::None;
}

// The content name of a key ("LeftShift"), or "" for a value outside the enumeration.
std::string_view KeyCodeName(KeyCode key);
// The key of a content name; None when the name is unknown.
KeyCode KeyCodeFromName(std::string_view name);

}  // namespace engine
