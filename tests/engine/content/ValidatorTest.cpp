/*
 * Runs the content validator over small sets of JSON files and compares the problems it returns
 * with the expected ones, often as lines of the form file|path|message. Tests that need real
 * folders or sound files write them through TempContent and then load or validate that directory.
 * The others pass a map of paths to JSON text and touch no disk. Files must be written before the
 * validator is called, and validation must not wake any component.
 */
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
// Makes the type known by name, so that a "CtNoisy" in the JSON resolves and could wake if
// validation built real objects.
ARENA_REGISTER_COMPONENT(CtNoisy);

// Owns one temporary content folder for the length of a test. The destructor deletes it, also when
// a failed ASSERT leaves the test early.
class TempContent {
 public:
  TempContent() {
    // mkdtemp writes the unique name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/arena-content-XXXXXX";
    dir_ = mkdtemp(pattern);
    // A content directory without sounds/ is a problem of its own, so without this folder each
    // test would get one more error than it expects.
    fs::create_directories(fs::path(dir_) / "sounds");
  }
  ~TempContent() {
    // With an error code remove_all reports failure without throwing, and an exception must not
    // leave a destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& relative, const std::string& text) {
    // An ofstream creates no folders, so assets/weapons/melee/ has to exist before Axe.json can be
    // opened.
    fs::create_directories((fs::path(dir_) / relative).parent_path());
    std::ofstream(fs::path(dir_) / relative) << text;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace

TEST(ContentValidation, ReadsADirectoryWithSubFoldersAndIgnoresOtherFiles) {
  TempContent t;
  t.Write("project.json", R"({"scenes": ["Start"]})");
  // Axe names the template Shot and Shot names the asset Axe. Both must resolve, whichever of the
  // two is read first.
  t.Write("assets/weapons/melee/Axe.json", R"({"type": "CtWeapon", "fields": {"projectile": "Shot"}})");
  t.Write("assets/README.txt", "not content");
  t.Write("fonts/Some.ttf", "binary");
  t.Write("templates/fx/Shot.json", R"({"components": [{"type": "CtMover", "fields": {"weapon": "Axe"}}]})");
  t.Write("scenes/Start.json", R"({"objects": [{"template": "Shot"}]})");
  auto library = engine::ContentLibrary::Load(t.dir());
  EXPECT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
  // Assets and templates go by their bare file name: assets/weapons/melee/Axe.json is just "Axe".
  // README.txt gives no asset.
  EXPECT_EQ(library->AssetNames(), std::vector<std::string>{"Axe"});
  EXPECT_EQ(library->TemplateNames(), std::vector<std::string>{"Shot"});
  EXPECT_EQ(library->buildOrder(), std::vector<std::string>{"Start"});
  EXPECT_TRUE(engine::ValidateContent(library).empty());
}

// The whole list is compared, so the order counts as well: first the file that can't be parsed,
// then project.json, assets, templates and scenes. Volley has no line, because its only trouble
// comes from Shot.
TEST(ContentValidation, ReportsEveryProblemOnceAndRunsNoGameCode) {
  TempContent t;
  t.Write("project.json", R"({"scenes": ["Start", "Missing"]})");
  t.Write("assets/Axe.json", R"({"type": "CtWeapon", "fields": {"damage": "big"}})");
  // The text stops after nine characters, where a value should begin, which is why the parser
  // complains at column 10.
  t.Write("assets/Broken.json", R"({"type": )");
  // A broken template used by another template and twice by a scene is reported once, in its own file.
  t.Write("templates/Shot.json",
          R"({"components": [{"type": "CtNoisy"}, {"type": "CtMover", "fields": {"target": "Nope"}}]})");
  t.Write("templates/Volley.json", R"({"children": [{"template": "Shot"}, {"template": "Shot"}]})");
  // The shortest possible cycle. Expanding it without a check would not end, so it has to be found
  // from the names, and the message shows the chain.
  t.Write("templates/Loop.json", R"({"children": [{"template": "Loop"}]})");
  t.Write("scenes/Start.json", R"({"objects": [{"template": "Volley"}, {"template": "Shot"},
      {"name": "Cam", "components": [{"type": "CtNoisy"}, {"type": "CtLabel", "fields": {"text": 3}}]}]})");
  // Must exist before validation starts, or a line logged by Awake would be missed. CtNoisy sits
  // in a template and directly in the scene, so both ways are covered.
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
  // Guards errors[0] below, which must not be read from an empty list.
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].message.find("does not exist"), std::string::npos);
}

TEST(ContentValidation, NamesOfSoundsAndScenesMustAnswerAFileOrSceneInsideTheirFolder) {
  struct Case {
    const char* field;
    const char* value;
    const char* problem;  // "" when the name resolves
  };
  // A sound may be named without its extension, as "hit" for hit.wav, or with it, as
  // "ui/click.ogg". Names that start at the root or climb out of sounds/ are refused for their
  // form, with another message than a name that merely has no file.
  const Case cases[] = {
      {"music", "hit", ""},
      {"music", "ui/click.ogg", ""},
      {"music", "../../../etc/passwd",
       "sound name \"../../../etc/passwd\" is not a relative name inside sounds/"},
      {"music", "/etc/passwd", "sound name \"/etc/passwd\" is not a relative name inside sounds/"},
      {"music", "nothing", "no sound file for \"nothing\" in sounds/ (.wav or .ogg)"},
      {"scene", "Start", ""},
      {"scene", "Elsewhere", "no scene named \"Elsewhere\" in scenes/"},
  };
  for (const Case& c : cases) {
    // A new folder for each row, so no file is left over from the row before.
    TempContent t;
    t.Write("project.json", R"({"scenes": ["Start"]})");
    t.Write("scenes/Start.json", R"({"objects": []})");
    t.Write("sounds/hit.wav", "RIFF");
    t.Write("sounds/ui/click.ogg", "OggS");
    t.Write("assets/Level.json",
            std::string(R"({"type": "CtLevel", "fields": {")") + c.field + R"(": ")" + c.value + R"("}})");
    const auto errors = engine::ValidateContentDirectory(t.dir());
    if (!*c.problem) {
      EXPECT_TRUE(errors.empty()) << c.value << ": " << engine::JoinContentErrors(errors);
      continue;
    }
    // One wrong name must give one error, not a second one that follows from it.
    ASSERT_EQ(errors.size(), 1u) << c.value << ": " << engine::JoinContentErrors(errors);
    EXPECT_EQ(errors[0].file, "assets/Level.json");
    EXPECT_EQ(errors[0].path, std::string("/fields/") + c.field);
    // The field is the bare name, such as music, while the path leads to it from the top of the
    // file, such as /fields/music.
    EXPECT_EQ(errors[0].field, c.field);
    EXPECT_EQ(errors[0].message, c.problem);
  }
}

// The project has no scenes and nothing uses Speaker, so the template has to be checked for its
// own sake. The path goes through the component's index.
TEST(ContentValidation, SoundNamesInComponentsAreCheckedWhereTheyAreWritten) {
  TempContent t;
  t.Write("project.json", R"({"scenes": []})");
  t.Write("templates/Speaker.json",
          R"({"components": [{"type": "AudioSource", "fields": {"clip": "../x"}}]})");
  const auto errors = engine::ValidateContentDirectory(t.dir());
  EXPECT_EQ(
      Describe(errors),
      (std::vector<std::string>{
          R"(templates/Speaker.json|/components/0/fields/clip|sound name "../x" is not a relative name inside sounds/)"}));
}

TEST(ContentValidation, AMissingSoundsFolderIsAProblem) {
  TempContent t;
  t.Write("project.json", R"({"scenes": []})");
  // Plain remove deletes a directory only when it is empty, which holds here because no sound was
  // written.
  fs::remove(fs::path(t.dir()) / "sounds");
  const auto errors = engine::ValidateContentDirectory(t.dir());
  ASSERT_EQ(errors.size(), 1u) << engine::JoinContentErrors(errors);
  EXPECT_EQ(errors[0].file, "sounds/");
  EXPECT_NE(errors[0].message.find("missing sounds/ folder"), std::string::npos);
}

TEST(ContentValidation, IntegersOutsideTheirFieldsRangeAreErrorsNotWrappedValues) {
  struct Case {
    const char* json;
    const char* path;
    const char* problem;
  };
  // The rows sit just past each limit. Cut to 32 bits, 2147483648 would turn into -2147483648; cut
  // to 8 bits, 256 would turn into 0 and -1 into 255. 18446744073709551615 does not even fit a
  // signed 64-bit integer and has its own message. The last two rows are limits themselves and
  // must pass.
  const Case cases[] = {
      {R"({"type": "CtWeapon", "fields": {"damage": 2147483648}})", "/fields/damage",
       "2147483648 is outside the field's range -2147483648..2147483647"},
      {R"({"type": "CtWeapon", "fields": {"damage": -2147483649}})", "/fields/damage",
       "-2147483649 is outside the field's range -2147483648..2147483647"},
      {R"({"type": "CtWeapon", "fields": {"damage": 18446744073709551615}})", "/fields/damage",
       "18446744073709551615 is too large for an integer field"},
      {R"({"type": "CtWeapon", "fields": {"ammo": {"rifle": 3000000000}}})", "/fields/ammo/rifle",
       "3000000000 is outside the field's range -2147483648..2147483647"},
      {R"({"type": "CtLevel", "fields": {"maxPlayers": 256}})", "/fields/maxPlayers",
       "256 is outside the field's range 0..255"},
      {R"({"type": "CtLevel", "fields": {"maxPlayers": -1}})", "/fields/maxPlayers",
       "-1 is outside the field's range 0..255"},
      {R"({"type": "CtLevel", "fields": {"maxPlayers": 255}})", "", ""},
      {R"({"type": "CtWeapon", "fields": {"damage": -2147483648}})", "", ""},
  };
  for (const Case& c : cases) {
    const auto errors = engine::ValidateContent(Library({{"assets/A.json", c.json}}));
    if (!*c.problem) {
      EXPECT_TRUE(errors.empty()) << c.json << ": " << engine::JoinContentErrors(errors);
      continue;
    }
    EXPECT_EQ(Describe(errors),
              (std::vector<std::string>{std::string("assets/A.json|") + c.path + "|" + c.problem}))
        << c.json;
  }
}

TEST(ContentValidation, ATemplateThatMultipliesIntoTooManyInstancesIsNamedAndNotBuilt) {
  // Each level uses the one below twice: twenty levels would be a million instances.
  Files files;
  files["templates/T0.json"] = R"({"name": "Leaf"})";
  // A template counts itself plus twice the one below: T0 makes 1 instance, T1 makes 3, T2 makes
  // 7, T12 makes 8191 and T13 makes 16383. The limit of 10000 therefore falls between T12 and T13,
  // which the checks below rely on.
  for (int i = 1; i <= 20; ++i)
    files["templates/T" + std::to_string(i) + ".json"] = R"({"children": [{"template": "T)" +
                                                         std::to_string(i - 1) + R"("}, {"template": "T)" +
                                                         std::to_string(i - 1) + R"("}]})";
  files["project.json"] = R"({"scenes": ["Start"]})";
  files["scenes/Start.json"] = R"({"objects": [{"name": "Keep"}, {"template": "T20"}]})";
  const auto errors = engine::ValidateContent(engine::ContentLibrary::FromFiles(files));
  const std::vector<std::string> described = Describe(errors);
  // Compares whole lines, so a hit needs the right file, path and message, while the lines for the
  // templates between T13 and T20 need not be spelled out.
  auto has = [&](const std::string& line) {
    return std::find(described.begin(), described.end(), line) != described.end();
  };
  EXPECT_TRUE(has(R"(templates/T20.json||template "T20" expands to more than 10000 template instances)"))
      << engine::JoinContentErrors(errors);
  // The scene is told which of its objects is too large: index 1, as "Keep" is index 0.
  EXPECT_TRUE(has(
      R"(scenes/Start.json|/objects/1/template|template "T20" expands to more than 10000 template instances)"));
  EXPECT_TRUE(has(R"(templates/T13.json||template "T13" expands to more than 10000 template instances)"))
      << "T13 makes 16383 template instances";
  EXPECT_FALSE(has(R"(templates/T12.json||template "T12" expands to more than 10000 template instances)"))
      << "T12's 8191 instances are within the limit";
  // No other kind of problem may appear beside the size errors.
  for (const auto& e : errors)
    EXPECT_NE(e.message.find("expands to more than"), std::string::npos) << e.ToString();
}
