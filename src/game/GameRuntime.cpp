/*
 * Prepares a World as a game client. SetUpClient fills in the platform settings, seeds the random
 * source, attaches the shared content and finally connects stored preferences. The order matters:
 * the content directory must be settled before the content loads. A false return comes after the
 * platform fields and the seed have been written.
 */
#include "game/GameRuntime.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Preferences.h"
#include "engine/prefs/ProfileStore.h"

namespace game {

namespace {

// The installed content beside the running binary (<prefix>/bin/arena finds <prefix>/share/arena/content),
// so an installed, packaged or copied build runs wherever it is put.
std::string InstalledContentDir() {
  std::error_code error;
  // The error_code overloads report failure without throwing; an unreadable link gives "" and
  // DefaultContentDir moves on to its next candidate.
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // lexically_normal folds ".." textually, without touching the disk, so the path compares and
  // prints cleanly.
  const std::filesystem::path dir = (binary.parent_path() / ARENA_CONTENT_DIR_FROM_BINARY).lexically_normal();
  // A directory counts only if it holds project.json.
  return std::filesystem::is_regular_file(dir / "project.json", error) ? dir.string() : std::string();
}

}  // namespace

std::string DefaultContentDir() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("ARENA_CONTENT_DIR"); env && *env) return env;
  if (std::string installed = InstalledContentDir(); !installed.empty()) return installed;
  return ARENA_CONTENT_DIR;
}

bool SetUpClient(engine::World& world, const ClientOptions& options) {
  auto& platform = world.Service<engine::Platform>();
  platform.headless = options.headless;
  platform.mobile = options.mobile;
  platform.contentDir = options.contentDir.empty() ? DefaultContentDir() : options.contentDir;
  platform.dataDir = options.dataDir;
  world.random().Seed(options.seed);

  // The scenes, templates and assets; parsed once per process however many clients it runs.
  std::vector<engine::ContentError> errors;
  if (!world.Service<engine::Content>().Attach(world, engine::ContentLibrary::LoadShared(platform.contentDir),
                                               &errors)) {
    for (auto& e : errors) engine::Log::Error("[Content] {}", e.ToString());
    engine::Log::Error("the content in {} has {} problem(s); arena --validate-content lists them",
                       platform.contentDir, errors.size());
    return false;
  }

  // With in-memory preferences no profile directory is looked up and no store is attached;
  // platform.dataDir keeps whatever the options gave.
  if (!options.inMemoryPreferences) {
    std::string dataDir = options.dataDir;
    if (dataDir.empty()) {
      std::string error;
      dataDir = engine::ProfileDataDirectory(options.profile, &error);
      if (dataDir.empty()) {
        engine::Log::Error("cannot use profile \"{}\": {}", options.profile, error);
        return false;
      }
    }
    // Replaces the possibly empty option with the directory really used.
    platform.dataDir = dataDir;
    engine::AttachProfileStore(world.Service<engine::Preferences>(), dataDir);
  }
  return true;
}

}  // namespace game
