#pragma once
// The one UTF-8 policy for text that comes from outside (typed text, stored records, ids): strict
// RFC 3629. A well-formed sequence is the shortest form of a code point up to U+10FFFF that is not
// a surrogate; anything else is malformed. A malformed stretch is one bad lead byte, or a lead byte
// with the continuation bytes that follow it (as many as it announces at most).
#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

enum class Utf8Malformed {
  Skip,     // leave malformed stretches out
  Replace,  // one U+FFFD per malformed stretch
};

// The code points of `text`, with malformed stretches skipped or replaced.
std::u32string DecodeUtf8(std::string_view text, Utf8Malformed malformed);
// True when all of `text` is well-formed.
bool IsValidUtf8(std::string_view text);
// Appends the UTF-8 form of `codePoint`; a surrogate or a value above U+10FFFF appends U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);
// `text` as a quoted, printable string for a log line: bytes outside printable ASCII as \xNN.
std::string QuoteBytes(std::string_view text);

}  // namespace engine
