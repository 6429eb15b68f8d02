#pragma once
// Setting up one complete game client runtime: where its content and stored data live, what kind of
// platform it plays on, its seeded random source and the build's scenes. The app and the integration
// tests (several clients in one process) build their Worlds through this.
#include <string>

namespace engine {
class World;
}

namespace game {

struct ClientOptions {
  bool headless = true;
  bool mobile = false;               // --touch
  unsigned seed = 1;                 // --seed
  std::string contentDir;            // "" = DefaultContentDir()
  std::string profile = "default";   // --profile
  std::string dataDir;               // --data-dir; "" = the profile's directory under the user's data dir
  bool inMemoryPreferences = false;  // tests: nothing touches the disk
};

// Where the content is: ARENA_CONTENT_DIR when set, else the installed content beside the running
// binary (share/arena/content under the install prefix), else the repository's content/ directory as
// known at build time.
std::string DefaultContentDir();

// Prepares `world` as a client; answers false (with the reason logged) when it cannot start.
bool SetUpClient(engine::World& world, const ClientOptions& options);

}  // namespace game
