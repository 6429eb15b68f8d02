/*
 * Splits a tagged string into runs of text that share one colour and weight. ParseRichText walks
 * the string once, gathers characters in a buffer and hands each bracketed piece to ReadTag, which
 * classifies it; a tag that changes the style first closes the buffered run. ParseColor reads the
 * colour inside a tag and can also be called on its own. StripRichText reuses the parser and drops
 * the styles, while EscapeRichText writes text that the parser gives back as it was.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include <string>

namespace engine {

namespace {

struct NamedColor {
  const char* name;
  uint32_t rgb;
};
// Names must be lower case here, since ParseColor lowers its text before comparing.
constexpr NamedColor NAMED[] = {
    {"aqua", 0x00ffff},    {"black", 0x000000},    {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080},   {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},    {"yellow", 0xffff00},
};

// Gives -1 for a character that is no hex digit, which ParseColor uses to reject the whole text.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

enum class TagKind { None, ColorOpen, ColorClose, BoldOpen, BoldClose, IgnoredOpen, IgnoredClose };

struct Tag {
  TagKind kind = TagKind::None;
  Color color;
  std::string name;  // for ignored tags: which one
};

// Classifies what stands between the angle brackets. Anything unknown or malformed, such as a bad
// colour or size=abc, keeps the kind None, and the caller then shows it as text.
Tag ReadTag(std::string_view body) {
  Tag t;
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string b = lower(body);
  if (b == "b")
    t.kind = TagKind::BoldOpen;
  else if (b == "/b")
    t.kind = TagKind::BoldClose;
  else if (b == "/color")
    t.kind = TagKind::ColorClose;
  else if (b == "i" || b == "/i" || b == "/size") {
    t.kind = b[0] == '/' ? TagKind::IgnoredClose : TagKind::IgnoredOpen;
    t.name = b[0] == '/' ? b.substr(1) : b;
  } else if (b.rfind("size=", 0) == 0) {
    const std::string n = b.substr(5);
    bool digits = !n.empty();
    for (char c : n) digits = digits && (std::isdigit(static_cast<unsigned char>(c)) || c == '.');
    if (digits) {
      t.kind = TagKind::IgnoredOpen;
      // The number is dropped and the bare name kept, so that it equals the name a closing size
      // tag yields.
      t.name = "size";
    }
  } else if (b.rfind("color=", 0) == 0) {
    // Cut from body rather than b: lowering keeps the length, so offset 6 fits both, and
    // ParseColor ignores case itself.
    std::string_view value = body.substr(6);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (ParseColor(value, t.color)) t.kind = TagKind::ColorOpen;
  }
  return t;
}

}  // namespace

// Writes out only on success, so a caller's colour survives text that can't be read.
bool ParseColor(std::string_view text, Color& out) {
  if (!text.empty() && text.front() == '#') {
    std::string_view h = text.substr(1);
    if (h.size() != 3 && h.size() != 6 && h.size() != 8) return false;
    int v[8];
    for (size_t i = 0; i < h.size(); ++i)
      if ((v[i] = Hex(h[i])) < 0) return false;
    if (h.size() == 3) {
      // One digit stands for two equal ones, and 17 times 15 is 255: #f80 gives 255, 136 and 0
      // before the division.
      out = Color(v[0] * 17 / 255.f, v[1] * 17 / 255.f, v[2] * 17 / 255.f, 1);
      return true;
    }
    auto byte = [&](int i) { return static_cast<float>(v[i] * 16 + v[i + 1]) / 255.f; };
    out = Color(byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 1.f);
    return true;
  }
  std::string name(text);
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& n : NAMED)
    if (name == n.name) {
      out = Color(((n.rgb >> 16) & 255) / 255.f, ((n.rgb >> 8) & 255) / 255.f, (n.rgb & 255) / 255.f, 1);
      return true;
    }
  return false;
}

std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool bold) {
  std::vector<TextRun> runs;
  // The base colour stays at the bottom and is never popped, so back() always has an element.
  std::vector<Color> colors{base};
  int boldDepth = bold ? 1 : 0;
  std::vector<std::string> ignored;
  std::string current;
  // Ends the run in the style now in force, so it must be called before colors or boldDepth
  // change. Text in the same style as the last run is joined to it: an empty bold pair inside a
  // word still leaves one run.
  auto flush = [&] {
    if (current.empty()) return;
    const TextRun run{current, colors.back(), boldDepth > 0};
    if (!runs.empty() && runs.back().color == run.color && runs.back().bold == run.bold)
      runs.back().text += current;
    else
      runs.push_back(run);
    current.clear();
  };
  constexpr std::string_view NOPARSE = "<noparse>", END_NOPARSE = "</noparse>";
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, NOPARSE.size(), NOPARSE) == 0) {
      const size_t end = text.find(END_NOPARSE, i + NOPARSE.size());
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      // Copied without looking for tags, in the current style; a block that is never closed runs
      // to the end of the text.
      current.append(text.substr(i + NOPARSE.size(), stop - i - NOPARSE.size()));
      i = end == std::string_view::npos ? text.size() : end + END_NOPARSE.size();
      continue;
    }
    if (text[i] == '<') {
      const size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        const Tag tag = ReadTag(text.substr(i + 1, close - i - 1));
        bool used = true;
        switch (tag.kind) {
          case TagKind::ColorOpen:
            flush();
            colors.push_back(tag.color);
            break;
          case TagKind::ColorClose:
            if (colors.size() > 1) {
              flush();
              colors.pop_back();
            } else {
              used = false;
            }
            break;
          case TagKind::BoldOpen:
            flush();
            ++boldDepth;
            break;
          case TagKind::BoldClose:
            // A bold base counts as depth 1, which no tag can close; a surplus closing tag is
            // shown as text.
            if (boldDepth > (bold ? 1 : 0)) {
              flush();
              --boldDepth;
            } else {
              used = false;
            }
            break;
          case TagKind::IgnoredOpen:
            // The style stays the same, so the buffered run goes on without a flush.
            ignored.push_back(tag.name);
            break;
          case TagKind::IgnoredClose:
            // Only the innermost open ignored tag can be closed: with i then size open, a closing
            // i is shown as text.
            if (!ignored.empty() && ignored.back() == tag.name)
              ignored.pop_back();
            else
              used = false;
            break;
          case TagKind::None:
            used = false;
            break;
        }
        if (used) {
          i = close + 1;
          continue;
        }
      }
    }
    // Takes one character, not the whole bracketed piece, so a stray bracket before a real tag
    // becomes text and the tag is still found on a later step.
    current += text[i];
    ++i;
  }
  flush();
  return runs;
}

std::string EscapeRichText(std::string_view text) {
  // A closing noparse inside would end the protection early: split it so it never forms.
  std::string out = "<noparse>";
  constexpr std::string_view END_NOPARSE = "</noparse>";
  size_t i = 0;
  while (i < text.size()) {
    const size_t hit = text.find(END_NOPARSE, i);
    if (hit == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    // "</noparse>" itself is written as "<" outside the block, then the rest inside a new block.
    out.append(text.substr(i, hit - i));
    // The parser reads the lone bracket up to the next closing one, finds no known tag, keeps that
    // one character and then meets the new block.
    out += "</noparse><<noparse>/noparse>";
    i = hit + END_NOPARSE.size();
  }
  return out + "</noparse>";
}

std::string StripRichText(std::string_view text) {
  std::string out;
  for (const auto& r : ParseRichText(text, Color::White())) out += r.text;
  return out;
}

}  // namespace engine
