// arena: the game client. In a window by default; --headless runs the same game with no window on a
// virtual clock, as fast as the CPU allows.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

#include "AppOptions.h"
#include "common/ConsoleLog.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/OfflineMatch.h"

// Turns the command line into one AppOptions and hands it to exactly one of the run functions,
// whose result becomes the exit status. Checks attached to single options run while parsing; rules
// that span several options are tested by hand afterwards, and both kinds end in status 2 with the
// reason on standard error. Only then are logging, the seed, the window size and the server
// address settled, since the run functions read them from the options. StartScene is called back
// by those runs to pick the first scene.
std::string StartScene(const engine::World& world, const AppOptions& options) {
  if (!options.scene.empty()) return options.scene;
  // A variable that is set but empty counts as unset. It is asked before the --connect default, so
  // it also overrides the Lobby.
  if (const char* s = std::getenv("ARENA_START_SCENE"); s && *s) return s;
  // With a server to reach and no scene named, the run starts here instead of in the build's first
  // scene.
  if (!options.connectHost.empty()) return "Lobby";
  return world.FirstScene();
}

namespace {

// A whole number of frames, 0 or more; said plainly instead of as the range of a long.
std::string CheckFrameCount(const std::string& text) {
  long value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and stops at the first character that is no digit, so "12x" leaves
  // stop short of end and is refused below, as is an empty text.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Tested before the general case, which would otherwise tell the user that a very long number is
  // not a whole number.
  if (error == std::errc::result_out_of_range) return "\"" + text + "\" is too many frames";
  if (error != std::errc() || stop != end || value < 0)
    return "expects a whole number of frames, 0 or more, not \"" + text + "\"";
  // An empty string is how a CLI11 check reports success; any other text is the error message.
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Arena: an online arena action game"};
  AppOptions opt;
  app.set_version_flag("--version", std::string("arena ") + ARENA_VERSION);
  spdlog::level::level_enum logLevel = spdlog::level::info;
  app.add_option("--log-level", logLevel, "Lowest level of the lines logged: debug, info, warning, error")
      ->transform(CLI::CheckedTransformer(arena_app::LogLevelNames(), CLI::ignore_case))
      ->default_str("info");
  app.add_flag("--headless", opt.headless, "Run without a window on a virtual clock");
  app.add_flag("--touch", opt.client.mobile,
               "Behave as on a touch phone: the on-screen controls appear and the mouse plays them");
  // The check refuses negative numbers, so the default of -1 can only mean that the option was not
  // given.
  app.add_option("--frames", opt.frames, "Stop after this many frames")->check(CheckFrameCount);
  app.add_option(
      "--seed", opt.client.seed,
      "Seed of the random source (a run with the same seed repeats exactly); without it each run draws one");
  app.add_option("--profile", opt.client.profile, "Name of the stored profile to play with")
      ->check([](const std::string& name) -> std::string {
        // An empty name is refused too. For example "guest_2" passes, while "guest 2" fails on the
        // blank.
        if (name.empty() ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                std::string::npos)
          return "a profile name uses only letters, digits, '_' and '-'";
        return {};
      });
  app.add_option("--data-dir", opt.client.dataDir, "Directory of the stored profile (overrides --profile)");
  app.add_option("--content", opt.client.contentDir, "Directory of authored content")
      ->check(CLI::ExistingDirectory);
  app.add_option("--scene", opt.scene, "Start with this scene instead of the first of the build");
  app.add_flag("--validate-content", opt.validateContent,
               "Load all content, report every problem, exit 0 when clean");
  app.add_option("--screenshot", opt.screenshot, "Write a PNG of the window after --frames frames");
  // Kept as text while parsing, where the check only accepts or refuses it; the numbers are read
  // into the options further down.
  std::string size;
  app.add_option("--size", size,
                 "Window size in pixels, WIDTHxHEIGHT (e.g. 1080x1920 for a phone held upright)")
      ->check([](const std::string& text) -> std::string {
        int w = 0, h = 0;
        char x = 0;
        // All three parts must be read and the separator must be a small x: 1280x720 passes,
        // 1280X720 and 0x720 do not.
        if (std::sscanf(text.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 1 || h < 1 || w > 16384 ||
            h > 16384)
          return "expected WIDTHxHEIGHT, e.g. 1280x720";
        return {};
      });
  app.add_option(
      "--click", opt.clicks,
      "Click this UI element (a scene path such as Canvas/Side/Tabs/ShopTab) after the first frame, "
      "once it is shown; repeatable, in order");
  // The handle is kept so that --connect can exclude it below: a match without a connection and a
  // server address cannot be combined.
  CLI::Option* offline = app.add_flag("--offline", opt.match.offline,
                                      "Start straight in a match against bots, with no connection");
  // The match options belong to --offline or to a bot that creates its room (checked after parsing).
  CLI::Option* matchOptions[] = {
      app.add_option(
          "--map", opt.match.map,
          "The match's map: a scene name such as Arena01 or a map's name (default: the first map)"),
      app.add_option(
          "--rule", opt.match.rule,
          "The match's rule: a rule asset's name such as DeathMatch (default: the map's first rule)"),
      app.add_option("--bots", opt.match.bots, "How many bots join the match (default: the rule's own count)")
          ->check(CLI::Range(0, game::MAX_OFFLINE_BOTS)),
      app.add_option("--seconds", opt.match.seconds,
                     "Headless: stop the match after this many game seconds at the latest (a room a bot "
                     "creates ends then for every member)")
          ->check(CLI::PositiveNumber),
      app.add_flag("--json", opt.match.json, "Headless: write the match's result as JSON on standard output"),
  };
  std::string connect;
  app.add_option("--connect", connect,
                 "Start on the online screens connected to a self-hosted arena-server at HOST:PORT")
      ->check([](const std::string& text) {
        std::string host;
        int port = 0;
        // Host and port are dropped here, as only the returned message counts; the address is
        // parsed again into the options after all checks.
        return ParseConnectAddress(text, host, port);
      })
      ->excludes(offline);
  CLI::Option* bot =
      app.add_flag("--bot", opt.match.bot,
                   "With --headless --connect: play one match there as a bot-driven player, then print the "
                   "result as --offline does");
  app.add_option("--room", opt.match.room,
                 "With --bot: the room's title to join, or to create with --map, --rule and --bots when the "
                 "server lists none")
      ->needs(bot);
  app.add_option("--ads", opt.ads, "Scripted ad outcome")
      ->check(CLI::IsMember({"finished", "skipped", "failed", "notready"}));
  try {
    // CLI11 reports help and version requests as exceptions derived from ParseError, so their
    // handlers must stand before the general one. Otherwise --help would be printed as an error
    // and end with status 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "arena: %s\nRun with --help for the options.\n", e.what());
    return 2;
  }
  // Either of two options makes the match options valid, which needs() on each could not express,
  // as it asks for all it names. The count is tested instead of the value, so an option given with
  // its default value is caught as well.
  if (!opt.match.offline && !opt.match.bot)
    for (const CLI::Option* o : matchOptions)
      if (o->count() > 0) {
        std::fprintf(stderr,
                     "arena: %s belongs to a match: add --offline, or --headless --connect HOST:PORT --bot\n",
                     o->get_name().c_str());
        return 2;
      }
  // Past this point a bot run is known to be headless and to have an address, which the choice of
  // run at the end relies on.
  if (opt.match.bot && (!opt.headless || connect.empty())) {
    std::fprintf(stderr,
                 "arena: --bot plays on a server with nobody at the controls: add --headless and --connect "
                 "HOST:PORT\n");
    return 2;
  }
  if (opt.headless && !opt.screenshot.empty()) {
    std::fprintf(stderr,
                 "arena: --screenshot needs a window, and --headless draws nothing; leave out --headless "
                 "(without a display, run under xvfb-run -a or with SDL_VIDEODRIVER=offscreen)\n");
    return 2;
  }
  // The seconds default to -1 and the parser takes only positive numbers, so a value above 0 means
  // that --seconds was given.
  if (!opt.headless && (opt.match.json || opt.match.seconds > 0)) {
    std::fprintf(stderr,
                 "arena: --json and --seconds belong to a headless match; add --headless (a window plays "
                 "the match in real time)\n");
    return 2;
  }
  // Set before the seed is drawn, so that the line announcing it already follows the chosen
  // pattern and level.
  engine::Log::SetPattern(arena_app::CONSOLE_LOG_PATTERN);
  engine::Log::SetMinimumLevel(logLevel == spdlog::level::debug  ? engine::LogLevel::Debug
                               : logLevel == spdlog::level::warn ? engine::LogLevel::Warning
                               : logLevel == spdlog::level::err  ? engine::LogLevel::Error
                                                                 : engine::LogLevel::Info);
  // Asks whether the option was given, not what it holds, so that every seed value can be chosen
  // by hand.
  if (app.count("--seed") == 0 && !opt.validateContent) {
    // Without --seed every run draws its own: two fresh installs must not share a guest name, bots and
    // matches should differ from game to game. The seed is logged, so any run can be repeated.
    opt.client.seed = std::random_device{}();
    engine::Log::Info("random seed {} (--seed {} repeats this run)", opt.client.seed, opt.client.seed);
  }
  if (!size.empty()) {
    char x = 0;
    // The text has passed the check above, so both numbers are filled. Without --size they stay 0
    // and the window keeps its default size.
    std::sscanf(size.c_str(), "%d%c%d", &opt.width, &x, &opt.height);
  }
  // Without --connect the host stays empty, which is how StartScene and ConnectOnStart know that
  // there is no server to reach.
  if (!connect.empty()) ParseConnectAddress(connect, opt.connectHost, opt.connectPort);
  // Validation wins over every kind of run. The bot must be tested before plain --headless, which
  // would otherwise take it and run an ordinary headless session.
  if (opt.validateContent) return RunValidateContent(opt);
  if (opt.headless && opt.match.bot) return RunNetworkBot(opt);
  if (opt.headless) return opt.match.offline ? RunHeadlessMatch(opt) : RunHeadless(opt);
  // This run may still end up headless by itself, when no display is named or the window does not
  // open and no screenshot was asked for.
  return RunWindow(opt);
}
