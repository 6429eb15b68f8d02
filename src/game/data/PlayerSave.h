#pragma once
// The local player profile: display name and loadout, stored in the current World's preferences.
// Selections are positions in the catalogue's availability lists, not item ids. Every read goes to the
// store; every write stores the value and flushes at once, so a crash never loses a selection.
#include <map>
#include <string>
#include <string_view>

namespace game {

class PlayerSave {
 public:
  static constexpr const char* KeyPlayerName = "SavePlayerName";
  static constexpr const char* KeyCharacter = "SaveSelectCharacter";
  static constexpr const char* KeyHead = "SaveSelectHead";
  static constexpr const char* KeyWeapons = "SaveSelectWeapons";
  static constexpr const char* KeyCustomEquipments = "SaveCustomEquipments";

  // A fresh profile gets "Guest-" and four digits (0001..9998), stored on first read.
  static std::string GetPlayerName();
  static void SetPlayerName(std::string_view value);
  static int GetCharacter();
  static void SetCharacter(int value);
  static int GetHead();
  static void SetHead(int value);
  // Equip position -> available-weapon position.
  static std::map<int, int> GetWeapons();
  static void SetWeapons(const std::map<int, int>& map);
  // Equipment container -> available-custom-equipment position.
  static std::map<int, int> GetCustomEquipments();
  static void SetCustomEquipments(const std::map<int, int>& map);

  // The stored map text: "key:value" entries joined by "|" ("0:2|1:5"); "" is the empty map.
  static std::string FormatMap(const std::map<int, int>& map);
  // Pieces that do not split into exactly two decimal integers at ":" are skipped.
  static std::map<int, int> ParseMap(std::string_view text);
};

}  // namespace game
