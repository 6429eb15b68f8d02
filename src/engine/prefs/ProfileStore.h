#pragma once
// Where a profile's stored data lives, and attaching its preferences store. A profile is a directory:
// $XDG_DATA_HOME/arena/<profile> when XDG_DATA_HOME is set to an absolute path, otherwise
// $HOME/.local/share/arena/<profile>; --data-dir names the directory directly. Two clients on one
// machine use two profiles (or two data directories) to keep their stores apart.
#include <string>
#include <string_view>

namespace engine {

class Preferences;

// The store's file inside a profile's directory.
inline constexpr const char* PREFERENCES_FILE_NAME = "preferences.sqlite3";

// Letters, digits, '_' and '-', 1 to 64 of them: a profile name is a single directory name, never a path.
bool IsValidProfileName(std::string_view name);

// The profile's directory; "" with the reason in `error` for an invalid name or when no home is known.
std::string ProfileDataDirectory(std::string_view profile, std::string* error = nullptr);

// Creates `dataDir` when missing and attaches the SQLite store in it to `prefs`. When no store can be
// started there, logs why and keeps `prefs` in memory (the game runs, nothing is stored); answers false.
bool AttachProfileStore(Preferences& prefs, const std::string& dataDir);

}  // namespace engine
