#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ContentTestTypes.h"
#include "engine/content/ContentValidator.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

using namespace contenttest;
namespace fs = std::filesystem;

namespace {

// Logs when it wakes, so a test can tell that validation ran no game code.
class CtNoisy : public engine::Component {
 public:
  void Awake() override { engine::Log::Info("CtNoisy woke up"); }
};
ARENA_REGISTER_COMPONENT(CtNoisy);

class TempContent {
 public:
  TempContent() {
    char pattern[] = "/tmp/arena-content-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~TempContent() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((fs::path(dir_) / relative).parent_path());
    std::ofstream(fs::path(dir_) / relative) << text;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace

TEST(ContentValidation, TheRepositoryContentIsClean) {
  const auto errors = engine::ValidateContentDirectory(std::string(ARENA_SOURCE_DIR) + "/content");
  EXPECT_TRUE(errors.empty()) << engine::JoinContentErrors(errors);
}

TEST(ContentValidation, ReadsADirectoryWithSubFoldersAndIgnoresOtherFiles) {
  TempContent t;
  t.Write("project.json", R"({"scenes": ["Start"]})");
  t.Write("assets/weapons/melee/Axe.json", R"({"type": "CtWeapon", "fields": {"projectile": "Shot"}})");
  t.Write("assets/README.txt", "not content");
  t.Write("fonts/Some.ttf", "binary");
  t.Write("templates/fx/Shot.json", R"({"components": [{"type": "CtMover", "fields": {"weapon": "Axe"}}]})");
  t.Write("scenes/Start.json", R"({"objects": [{"template": "Shot"}]})");
  auto library = engine::ContentLibrary::Load(t.dir());
  EXPECT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
  EXPECT_EQ(library->AssetNames(), std::vector<std::string>{"Axe"});
  EXPECT_EQ(library->TemplateNames(), std::vector<std::string>{"Shot"});
  EXPECT_EQ(library->buildOrder(), std::vector<std::string>{"Start"});
  EXPECT_TRUE(engine::ValidateContent(library).empty());
}

TEST(ContentValidation, ReportsEveryProblemOnceAndRunsNoGameCode) {
  TempContent t;
  t.Write("project.json", R"({"scenes": ["Start", "Missing"]})");
  t.Write("assets/Axe.json", R"({"type": "CtWeapon", "fields": {"damage": "big"}})");
  t.Write("assets/Broken.json", R"({"type": )");
  // A broken template used by another template and twice by a scene is reported once, in its own file.
  t.Write("templates/Shot.json",
          R"({"components": [{"type": "CtNoisy"}, {"type": "CtMover", "fields": {"target": "Nope"}}]})");
  t.Write("templates/Volley.json", R"({"children": [{"template": "Shot"}, {"template": "Shot"}]})");
  t.Write("templates/Loop.json", R"({"children": [{"template": "Loop"}]})");
  t.Write("scenes/Start.json", R"({"objects": [{"template": "Volley"}, {"template": "Shot"},
      {"name": "Cam", "components": [{"type": "CtNoisy"}, {"type": "CtLabel", "fields": {"text": 3}}]}]})");
  engine::LogCapture log;
  const auto errors = engine::ValidateContentDirectory(t.dir());
  EXPECT_EQ(
      Describe(errors),
      (std::vector<std::string>{
          "assets/Broken.json||JSON syntax error: parse error at line 1, column 10: syntax error while "
          "parsing "
          "value - unexpected end of input; expected '[', '{', or a literal",
          R"(project.json|/scenes/1|no scene named "Missing" in scenes/)",
          "assets/Axe.json|/fields/damage|expected an integer, found a string",
          R"(templates/Loop.json|/children/0/template|template "Loop" contains itself (Loop > Loop))",
          R"(templates/Shot.json|/components/1/fields/target|dangling reference: no object "Nope" in template "Shot")",
          "scenes/Start.json|/objects/2/components/1/fields/text|expected a string, found an integer",
      }));
  EXPECT_FALSE(log.Contains("CtNoisy woke up"));
}

TEST(ContentValidation, AMissingDirectoryIsAProblem) {
  const auto errors = engine::ValidateContentDirectory("/nonexistent/arena-content");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].message.find("does not exist"), std::string::npos);
}
