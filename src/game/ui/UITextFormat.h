#pragma once
// Small text helpers the room screens share: grouped whole numbers, "{0}" formats authored in
// content, and putting text that other players typed (room titles, nicknames, chat) on a label so it
// reads exactly as typed.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace game::uitext {

// 1500 -> "1,500", -1234567 -> "-1,234,567".
inline std::string Grouped(int64_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

// Every "{0}" of an authored format replaced by `value` (a format without one shows as written, and
// a stray brace is never an error).
inline std::string Format(std::string_view format, std::string_view value) {
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    if (format.compare(i, 3, "{0}") == 0) {
      out.append(value);
      i += 3;
    } else {
      out.push_back(format[i++]);
    }
  }
  return out;
}

// Sets a label's text when there is a label.
inline void Set(engine::Text* label, const std::string& text) {
  if (label) label->text = text;
}

// Sets a label to text from outside, shown as written: tags in it are never read.
inline void SetPlain(engine::Text* label, const std::string& text) {
  if (!label) return;
  label->richText = false;
  label->text = text;
}

// Shows or hides a label's object.
inline void Show(engine::Text* label, bool shown) {
  if (label) label->gameObject().SetActive(shown);
}

}  // namespace game::uitext
