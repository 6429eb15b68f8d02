#pragma once
// What the arena command line asked for.
#include <string>
#include <vector>

#include "common/ConnectAddress.h"
#include "game/GameRuntime.h"

// A match started straight from the command line (--offline): offline against bots.
struct MatchOptions {
  bool offline = false;
  std::string map;      // a scene name (Arena01) or a map name; "" = the catalogue's first map
  std::string rule;     // a rule asset's name (DeathMatch); "" = the map's first rule
  int bots = -1;        // -1: the rule's own count
  double seconds = -1;  // headless: stop after this many game seconds at the latest; -1 = none
  bool json = false;    // headless: the result as JSON on standard output
  // --headless --connect --bot: a bot-driven player of a self-hosted server, in the room of this title
  // (joined when listed, else created with the match above).
  bool bot = false;
  std::string room;
};

struct AppOptions {
  game::ClientOptions client;
  bool headless = false;
  long frames = -1;        // -1: until quit (window) or a default length (headless)
  std::string screenshot;  // write a PNG of the window after `frames` frames
  std::string ads;         // scripted ad outcome: finished, skipped, failed, notready
  bool validateContent = false;
  std::string scene;          // start with this scene instead of the build's first
  int width = 0, height = 0;  // window size (--size WxH); 0 = the default
  // UI elements (scene paths) to click, in order, one per frame after the first frame (screenshots of
  // screens behind a button).
  std::vector<std::string> clicks;
  MatchOptions match;
  // --connect HOST:PORT: the online screens, connected to a self-hosted server.
  std::string connectHost;
  int connectPort = 0;
};

namespace engine {
class World;
}

// The scene to start with: --scene, else ARENA_START_SCENE, else the build's first scene.
std::string StartScene(const engine::World& world, const AppOptions& options);

// With --connect, points the room manager of the loaded scene at the server and connects.
void ConnectOnStart(engine::World& world, const AppOptions& options);

// Ends the run: online, first leaves the room and waits (a short while at most) for the room to answer,
// stepping the World meanwhile, so the others see the leave at once; then World::Quit.
void QuitWithGoodbye(engine::World& world);

int RunHeadless(const AppOptions& options);
// --headless --offline: plays one match to its end on the virtual clock and prints the result. Exit
// 0 when the match ended (or --seconds ran out), 2 for an unknown map or rule, 1 when it could not
// be played.
int RunHeadlessMatch(const AppOptions& options);
// --headless --connect HOST:PORT --bot: plays one match on the server in real time as a bot-driven
// player and prints the result as an offline match does. Exit 0 when the match ended (or --seconds
// ran out), 2 for an unknown map or rule, 1 when the server could not be reached, the room refused
// or the match was lost.
int RunNetworkBot(const AppOptions& options);
// The window run's start of an --offline match, once the start scene has loaded: 0 when it started,
// else the exit status (the reason is on standard error).
int StartCommandLineMatch(engine::World& world, const MatchOptions& match, unsigned seed);
// Exit code 0 when every asset, template and scene loads cleanly, 1 otherwise (problems on stdout).
int RunValidateContent(const AppOptions& options);
int RunWindow(const AppOptions& options);
