#pragma once
// Simple rich text: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=#RGB> or <color=name> ... </color>
// and <b> ... </b> change the colour and weight of what they enclose; <i> and <size=n> are accepted
// and ignored. Tags nest. A tag that is not one of these, or a closing tag without its opening one,
// is shown as written. Everything between <noparse> and </noparse> is shown as written.
#include <string_view>
#include <vector>

#include "engine/render/Painter2D.h"

namespace engine {

std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool bold = false);
// The text without any recognised tag.
std::string StripRichText(std::string_view text);
// Text from outside (player names, chat) made safe to put into rich text: it is shown exactly as
// written, whatever tags it contains.
std::string EscapeRichText(std::string_view text);
// "#RRGGBB", "#RRGGBBAA", "#RGB" or a colour name ("red", "white"...); false when it is neither.
bool ParseColor(std::string_view text, Color& out);

}  // namespace engine
