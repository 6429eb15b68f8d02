// The arena binary's command line as a user meets it: short, clear errors with exit code 2 for what it
// cannot do, and a headless run instead of an invisible window when there is no display.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The exit code stays -1 unless the command ended normally.
struct ArenaRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

class ArenaCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; tests within one process
    // reuse the path after TearDown has removed it.
    dir_ = fs::temp_directory_path() / ("arena-cli-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // Runs arena with `args` (shell words) and `env` (assignments or env -u options) in front.
  ArenaRun Arena(const std::string& args, const std::string& env = "") {
    const fs::path log = dir_ / "out.log";
    // The shell splits `args`, so callers quote their own paths. The appended --data-dir keeps
    // each run off the user's real profile, and 2>&1 follows the redirection so that both streams
    // reach the log.
    const std::string cmd = "env " + env + " '" ARENA_BINARY_DIR "/apps/arena/arena' " + args +
                            " --data-dir '" + (dir_ / "profile").string() + "' > '" + log.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    ArenaRun run;
    // std::system returns a wait status, not the code itself: on Linux an exit with 2 arrives as
    // 512 and has to be decoded.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
  }

  fs::path dir_;
};

// SDL_VIDEODRIVER is cleared as well, because it could select a video driver that works without a
// display.
const char* const NO_DISPLAY = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";

TEST_F(ArenaCommandLine, UnusableOptionsAreShortClearErrors) {
  const std::string shot = (dir_ / "shot.png").string();
  struct Case {
    std::string args;
    std::string says;
  };
  // The long row of nines is a well-formed number beyond 64 bits, so it tests overflow apart from
  // malformed text. The last two rows only require that the message names the option.
  const Case cases[] = {
      {"--frames abc", "--frames: expects a whole number of frames, 0 or more, not \"abc\""},
      {"--frames -3", "expects a whole number of frames"},
      {"--frames 12x", "expects a whole number of frames"},
      {"--frames 99999999999999999999999", "is too many frames"},
      {"--headless --screenshot '" + shot + "'", "--screenshot needs a window, and --headless draws nothing"},
      {"--log-level loud", "--log-level"},
      {"--no-such-option", "--no-such-option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ArenaRun run = Arena(c.args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    // The bound keeps the answer to a line or two rather than a page of help.
    EXPECT_LT(run.output.size(), 300u) << run.output;
  }
  EXPECT_FALSE(fs::exists(shot));
}

TEST_F(ArenaCommandLine, WithoutADisplayTheGameRunsHeadless) {
  // The frame limit is what ends the run; Arena waits for the process without a timeout.
  const ArenaRun run = Arena("--frames 20", NO_DISPLAY);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("no display (DISPLAY and WAYLAND_DISPLAY are unset): running headless instead"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("headless run finished after 20 frames"), std::string::npos) << run.output;
}

TEST_F(ArenaCommandLine, WithoutADisplayAScreenshotSaysWhyItCannot) {
  const fs::path shot = dir_ / "shot.png";
  const ArenaRun run = Arena("--screenshot '" + shot.string() + "' --frames 2", NO_DISPLAY);
  // Status 3, not 2: the options are valid but the machine cannot satisfy them. Falling back to
  // headless would not help, as that draws nothing.
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_NE(run.output.find("cannot take a screenshot: no display"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(shot));
}

TEST_F(ArenaCommandLine, VersionAndLogLevel) {
  const ArenaRun version = Arena("--version");
  EXPECT_EQ(version.exitCode, 0);
  // Compared whole, so any extra line on either stream fails the test.
  EXPECT_EQ(version.output, "arena " ARENA_VERSION "\n");
  // Warnings only: the headless run's info lines are left out, the no-display warning stays.
  const ArenaRun quiet = Arena("--frames 5 --log-level warning", NO_DISPLAY);
  EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
  EXPECT_NE(quiet.output.find("warning no display"), std::string::npos) << quiet.output;
  // The spaces around the word match the level column and not a longer word that contains it.
  EXPECT_EQ(quiet.output.find(" info "), std::string::npos) << quiet.output;
}

}  // namespace
