/*
 * Static accessors that look up the current World's preferences on each call and hold no copy of
 * their own. Without a running World, reads answer an empty string, 0 or an empty map and writes
 * are dropped, with an error logged. The setters end in StoreInt or StoreString; the two loadout
 * maps pass through FormatMap on the way out and ParseMap on the way in.
 */
#include "game/data/PlayerSave.h"

#include <fmt/format.h>

#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"

namespace game {

namespace {
engine::Preferences* Store() {
  engine::World* w = engine::World::Current();
  if (!w) {
    engine::Log::Error("[PlayerSave] used outside of a running game");
    return nullptr;
  }
  return &w->Service<engine::Preferences>();
}

void StoreInt(const char* key, int value) {
  if (auto* s = Store()) {
    s->SetInt(key, value);
    s->Save();
  }
}

void StoreString(const char* key, std::string_view value) {
  if (auto* s = Store()) {
    s->SetString(key, value);
    s->Save();
  }
}

// The whole text must be one number in int range: from_chars stops at the first foreign character,
// so "12x" fails on ptr != end, and an overflowing value fails on ec.
bool ParseInt(std::string_view text, int& out) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end;
}
}  // namespace

std::string PlayerSave::GetPlayerName() {
  auto* s = Store();
  if (!s) return {};
  if (!s->HasKey(KeyPlayerName)) {
    const int n = engine::World::Current()->random().Range(1, 9999);
    SetPlayerName(fmt::format("Guest-{:04d}", n));
  }
  return s->GetString(KeyPlayerName);
}

void PlayerSave::SetPlayerName(std::string_view value) {
  StoreString(KeyPlayerName, value);
}

// A profile with nothing stored and a missing World both read 0, the first position.
int PlayerSave::GetCharacter() {
  auto* s = Store();
  return s ? s->GetInt(KeyCharacter, 0) : 0;
}
void PlayerSave::SetCharacter(int value) {
  StoreInt(KeyCharacter, value);
}

int PlayerSave::GetHead() {
  auto* s = Store();
  return s ? s->GetInt(KeyHead, 0) : 0;
}
void PlayerSave::SetHead(int value) {
  StoreInt(KeyHead, value);
}

std::map<int, int> PlayerSave::GetWeapons() {
  auto* s = Store();
  return s ? ParseMap(s->GetString(KeyWeapons)) : std::map<int, int>{};
}
void PlayerSave::SetWeapons(const std::map<int, int>& map) {
  StoreString(KeyWeapons, FormatMap(map));
}

std::map<int, int> PlayerSave::GetCustomEquipments() {
  auto* s = Store();
  return s ? ParseMap(s->GetString(KeyCustomEquipments)) : std::map<int, int>{};
}
void PlayerSave::SetCustomEquipments(const std::map<int, int>& map) {
  StoreString(KeyCustomEquipments, FormatMap(map));
}

std::string PlayerSave::FormatMap(const std::map<int, int>& map) {
  std::string text;
  for (auto& [key, value] : map) {
    // Each entry holds at least its colon, so text is empty only before the first one and no
    // leading bar is written.
    if (!text.empty()) text += '|';
    text += std::to_string(key);
    text += ':';
    text += std::to_string(value);
  }
  return text;
}

std::map<int, int> PlayerSave::ParseMap(std::string_view text) {
  std::map<int, int> map;
  size_t start = 0;
  // With "<=" the empty text gets one pass, whose empty piece has no colon and is skipped.
  // "0:2|1:5" has size 7: start goes 0, 4, 8, and 8 ends the loop.
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) bar = text.size();
    std::string_view piece = text.substr(start, bar - start);
    // Advanced before the checks below, so that a continue on a malformed piece such as "1:2:3"
    // still moves on.
    start = bar + 1;
    const size_t colon = piece.find(':');
    if (colon == std::string_view::npos || piece.find(':', colon + 1) != std::string_view::npos) continue;
    int key, value;
    // Non-numeric parts are skipped like any other malformed piece; a repeated key keeps the last.
    if (ParseInt(piece.substr(0, colon), key) && ParseInt(piece.substr(colon + 1), value)) map[key] = value;
  }
  return map;
}

}  // namespace game
