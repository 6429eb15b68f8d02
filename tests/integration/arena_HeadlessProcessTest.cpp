// The real arena binary, headless: a start scene that fails to build ends the run with a failure
// status, as broken assets do, rather than playing an empty world and reporting success.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status = -1;
  std::string output;
};

// Blocks until the process ends. `args` goes to the shell unquoted, so paths in it must not
// contain spaces, and the log's name is fixed per process, so calls must follow one another.
RunResult Headless(const std::string& args) {
  const fs::path log = fs::temp_directory_path() / ("arena-headless-" + std::to_string(getpid()) + ".log");
  const std::string command =
      std::string(ARENA_BINARY_DIR) + "/apps/arena/arena --headless " + args + " > " + log.string() + " 2>&1";
  const int raw = std::system(command.c_str());
  RunResult run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  fs::remove(log);
  return run;
}

TEST(ArenaHeadlessProcess, AStartSceneThatFailsToLoadEndsTheRunWithAFailure) {
  const fs::path dir = fs::temp_directory_path() / ("arena-content-" + std::to_string(getpid()));
  // Clears anything left under the same process id, since the copy below fails on files that
  // already exist.
  fs::remove_all(dir);
  fs::copy(fs::path(ARENA_SOURCE_DIR) / "content", dir, fs::copy_options::recursive);
  // The JSON itself is valid, so the failure comes from building the unknown component. The
  // temporary stream closes at the end of the statement, before arena starts.
  std::ofstream(dir / "scenes/Broken.json")
      << R"({"objects": [{"components": [{"type": "NoSuchComponent"}]}]})";
  const std::string common =
      "--content " + dir.string() + " --data-dir " + (dir / "profile").string() + " --frames 2 --scene ";
  const RunResult broken = Headless(common + "Broken");
  // The control run: the same copied content and options with a good scene must succeed, which
  // pins the failure on Broken alone.
  const RunResult fine = Headless(common + "Sandbox");
  fs::remove_all(dir);
  EXPECT_EQ(broken.status, 1) << broken.output;
  EXPECT_NE(broken.output.find("the start scene \"Broken\" did not load"), std::string::npos)
      << broken.output;
  EXPECT_EQ(fine.status, 0) << fine.output;
}

}  // namespace
