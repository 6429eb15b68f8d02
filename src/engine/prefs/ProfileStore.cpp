/*
 * Turns a profile name into a directory path and connects Preferences to a SQLite store in such a
 * directory. The two steps are independent: ProfileDataDirectory only computes a path and touches
 * no disk, while AttachProfileStore creates whatever directory it is given.
 */
#include "engine/prefs/ProfileStore.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "engine/prefs/SqlitePreferencesBackend.h"

namespace engine {

namespace fs = std::filesystem;

// Plain ASCII ranges keep the result independent of the locale. Dots and slashes fail, which rules
// out "..", hidden names and nested paths.
bool IsValidProfileName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string ProfileDataDirectory(std::string_view profile, std::string* error) {
  // The name becomes a directory name, so anything that could climb out of arena/ is refused.
  if (!IsValidProfileName(profile)) {
    if (error) *error = "a profile name uses only letters, digits, '_' and '-' (at most 64)";
    return {};
  }
  fs::path base;
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    // With XDG_DATA_HOME at /data and profile "p1", the result is /data/arena/p1.
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    if (error) *error = "neither XDG_DATA_HOME nor HOME is set; use --data-dir";
    return {};
  }
  return (base / "arena" / std::string(profile)).string();
}

bool AttachProfileStore(Preferences& prefs, const std::string& dataDir) {
  std::error_code ec;
  // A directory that already exists is not an error; ec is set only when it cannot be created.
  fs::create_directories(dataDir, ec);
  if (ec) {
    Log::Error("[Preferences] cannot create the data directory {}: {}; settings are kept in memory only",
               dataDir, ec.message());
    return false;
  }
  std::string error;
  auto backend = SqlitePreferencesBackend::Open((fs::path(dataDir) / PREFERENCES_FILE_NAME).string(), &error);
  if (!backend) {
    Log::Error("[Preferences] {}; settings are kept in memory only", error);
    return false;
  }
  // Reached only with an opened store, so both failure returns above leave prefs on the backend it
  // had.
  prefs.SetBackend(std::move(backend));
  return true;
}

}  // namespace engine
