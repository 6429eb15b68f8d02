/*
 * Checks the way from a project file to running scenes. Project puts a fixed project, a Bot
 * template and a Menu scene around the files of a test, and SceneWorld attaches them to a World.
 * Some tests then load scenes through the World and inspect the objects, while the table tests
 * call BuildScene or read the library's errors directly. References in a scene are resolved by the
 * names used in that scene, also when they point into a template instance.
 */
#include <gtest/gtest.h>

#include "ContentTestTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

using namespace contenttest;

namespace {

// The root has no name of its own. Its target "Body" is a path that starts below the root, so it
// is written without the root's name.
const char* BOT = R"({
  "components": [{"type": "CtMover", "fields": {"speed": 2, "target": "Body"}}],
  "children": [{"name": "Body", "components": [{"type": "CtLabel", "fields": {"text": "body"}}]}]})";

// An override key is an object path, a colon and a component type. The path is empty for the root
// of the instance, so ":CtMover" means the mover on Hero itself and "Body:CtLabel" the label on
// its child. Pointer covers the ways to write a reference: an object name, a path, a name with a
// component type, and null for none.
const char* MENU = R"({
  "settings": {"CtSceneSettings": {"gravity": -5, "music": "theme"}},
  "objects": [
    {"name": "Canvas", "children": [{"name": "Panel", "components": [{"type": "CtLabel", "fields": {"text": "hi"}}]}]},
    {"name": "Goal", "position": [0, 0, 10]},
    {"template": "Bot", "name": "Hero", "position": [1, 0, 0],
     "overrides": {":CtMover": {"speed": 4, "target": "Goal"}, "Body:CtLabel": {"text": "hero"}}},
    {"name": "Pointer", "components": [{"type": "CtMover",
      "fields": {"buddy": "Hero", "target": "Canvas/Panel", "squad": ["Hero:CtMover", null]}}]}
  ]})";

// The project, Bot and Menu replace whatever a test passes under those paths. Arena is only a
// fallback, because emplace keeps an entry that is already there.
Files Project(Files files) {
  files["project.json"] = R"({"name": "Test", "scenes": ["Menu", "Arena"]})";
  files["templates/Bot.json"] = BOT;
  files["scenes/Menu.json"] = MENU;
  files.emplace("scenes/Arena.json", R"({"objects": [{"name": "Floor"}]})");
  return files;
}

struct SceneWorld {
  engine::World world;
  engine::WorldScope scope{world};
  std::vector<engine::ContentError> errors;
  // Must stay below world and errors. It is initialised by the Attach call, which uses both, and
  // members are initialised in the order of their declaration.
  bool attached;
  explicit SceneWorld(Files files)
      : attached(world.Service<engine::Content>().Attach(
            world, engine::ContentLibrary::FromFiles(Project(files)), &errors)) {}
  engine::Content& content() { return world.Service<engine::Content>(); }
};

}  // namespace

TEST(Scenes, TheProjectListsTheScenesInBuildOrder) {
  SceneWorld sw({});
  ASSERT_TRUE(sw.attached) << ::testing::PrintToString(Describe(sw.errors));
  EXPECT_EQ(sw.content().library()->projectName(), "Test");
  // The order is that of the project file; sorting by name would put Arena first.
  EXPECT_EQ(sw.world.buildOrder(), (std::vector<std::string>{"Menu", "Arena"}));
  EXPECT_EQ(sw.world.FirstScene(), "Menu");
  EXPECT_TRUE(sw.world.HasScene("Arena"));
}

TEST(Scenes, LoadingASceneBuildsItsObjectsInstancesAndSettings) {
  SceneWorld sw({});
  std::vector<std::string> loaded;
  auto sub = sw.world.sceneLoaded.Subscribe([&](const std::string& name) { loaded.push_back(name); });
  ASSERT_TRUE(sw.world.LoadScene("Menu"));
  EXPECT_EQ(loaded, std::vector<std::string>{"Menu"});
  EXPECT_EQ(sw.world.activeScene(), "Menu");
  engine::GameObject* hero = sw.world.Find("Hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->transform().position(), engine::Vec3(1, 0, 0));
  auto* mover = hero->GetComponent<CtMover>();
  // Bot sets speed 2 and the scene overrides it with 4. Seeing 4 at Awake shows that overrides are
  // applied before components wake.
  EXPECT_FLOAT_EQ(mover->speedAtAwake, 4.f);
  EXPECT_EQ(mover->target.Get(), sw.world.Find("Goal"));  // the scene's override, in the scene's scope
  EXPECT_EQ(sw.world.Find("Hero/Body")->GetComponent<CtLabel>()->text, "hero");
  auto* pointer = sw.world.Find("Pointer")->GetComponent<CtMover>();
  // The file gives only the object name "Hero"; the type of the field selects the CtMover on it.
  EXPECT_EQ(pointer->buddy.Get(), mover);
  EXPECT_EQ(pointer->target.Get(), sw.world.Find("Canvas/Panel"));
  ASSERT_EQ(pointer->squad.size(), 2u);
  EXPECT_EQ(pointer->squad[0].Get(), mover);
  // The null keeps its place as an empty reference instead of being dropped, so the list still has
  // two entries.
  EXPECT_FALSE(pointer->squad[1]);
  auto* settings = sw.content().SceneSettings<CtSceneSettings>();
  ASSERT_NE(settings, nullptr);
  EXPECT_FLOAT_EQ(settings->gravity, -5.f);
  EXPECT_EQ(settings->music, "theme");

  // Loading another scene replaces the first one together with its settings. Arena has no settings
  // block, so asking for one now gives null.
  ASSERT_TRUE(sw.world.LoadScene("Arena"));
  EXPECT_EQ(sw.world.Find("Hero"), nullptr);
  EXPECT_NE(sw.world.Find("Floor"), nullptr);
  EXPECT_EQ(sw.content().SceneSettings<CtSceneSettings>(), nullptr);
}

TEST(Scenes, ABrokenSceneFailsWithItsLocationAndLeavesNothingRunning) {
  // "Fine" is valid and comes before the broken object. It must not wake either, so waking has to
  // wait until the whole scene has been built.
  SceneWorld sw(Files{{"scenes/Broken.json", R"({"objects": [
      {"name": "Fine", "components": [{"type": "CtMover"}]},
      {"name": "Bad", "components": [{"type": "CtMover", "fields": {"speed": "fast"}}]}]})"}});
  engine::LogCapture log;
  sw.world.LoadScene("Broken");
  EXPECT_TRUE(
      log.Contains("scene \"Broken\" failed to load: scenes/Broken.json: "
                   "/objects/1/components/0/fields/speed: expected a number, "
                   "found a string"))
      << ::testing::PrintToString(log.Texts());
  // Objects of the failed scene may still be present at this point, but none may have woken. After
  // one Step the World must be empty.
  for (auto* m : sw.world.FindObjectsOfType<CtMover>(true)) EXPECT_EQ(m->awakeCount, 0);
  sw.world.Step(0.02);
  EXPECT_EQ(sw.world.objectCount(), 0u);
}

struct BadScene {
  const char* label;
  const char* scene;
  std::vector<std::string> errors;
};

class BadScenes : public ::testing::TestWithParam<BadScene> {};

TEST_P(BadScenes, AreReportedWithFilePathAndField) {
  // S is not in the project's scene list; BuildScene is asked for it by name. Its errors go to a
  // separate list, so they don't mix with those from Attach.
  SceneWorld sw(Files{{"scenes/S.json", GetParam().scene}});
  std::vector<engine::ContentError> errors;
  EXPECT_FALSE(sw.content().BuildScene("S", errors));
  EXPECT_EQ(Describe(errors), GetParam().errors);
}

// In the row about instance names, the object is called Hero in the scene, so "Bot/Body" is not
// found although the template is Bot. In the last row the wrong value is written in the scene's
// override, so the error names scenes/S.json and not the template's file. The same row shows that
// 1.5 is refused for an integer field instead of being rounded.
INSTANTIATE_TEST_SUITE_P(
    Table, BadScenes,
    ::testing::Values(
        BadScene{"UnknownKey", R"({"object": []})", {R"(scenes/S.json|/object|unknown key "object")"}},
        BadScene{"ObjectsNotAnArray",
                 R"({"objects": {}})",
                 {"scenes/S.json|/objects|expected an array, found an object"}},
        BadScene{"UnknownSettingsType",
                 R"({"settings": {"Weather": {}}})",
                 {R"(scenes/S.json|/settings/Weather|unknown scene settings type "Weather")"}},
        BadScene{"BadSettingsField",
                 R"({"settings": {"CtSceneSettings": {"gravity": "down"}}})",
                 {"scenes/S.json|/settings/CtSceneSettings/gravity|expected a number, found a string"}},
        BadScene{
            "DanglingReference",
            R"({"objects": [{"components": [{"type": "CtMover", "fields": {"target": "Nope/Child"}}]}]})",
            {R"(scenes/S.json|/objects/0/components/0/fields/target|dangling reference: no object "Nope/Child" in scene "S")"}},
        BadScene{
            "ReferenceIntoAnInstanceUsesTheSceneNames",
            R"({"objects": [{"template": "Bot", "name": "Hero"},
                     {"components": [{"type": "CtMover", "fields": {"target": "Bot/Body"}}]}]})",
            {R"(scenes/S.json|/objects/1/components/0/fields/target|dangling reference: no object "Bot/Body" in scene "S")"}},
        BadScene{"InstanceOfAnUnknownTemplate",
                 R"({"objects": [{"template": "Robot"}]})",
                 {R"(scenes/S.json|/objects/0/template|no template named "Robot")"}},
        BadScene{"ABadTemplateIsReportedInItsOwnFile",
                 R"({"objects": [{"template": "Bot", "overrides": {":CtMover": {"hits": 1.5}}}]})",
                 {"scenes/S.json|/objects/0/overrides/:CtMover/hits|expected an integer, found a number"}}),
    [](const ::testing::TestParamInfo<BadScene>& info) { return std::string(info.param.label); });

struct BadProject {
  const char* label;
  Files files;
  std::vector<std::string> errors;
};

class BadProjects : public ::testing::TestWithParam<BadProject> {};

TEST_P(BadProjects, AreReported) {
  // Calls FromFiles directly, because the Library helper would add the project file whose absence
  // the first row tests. A library is returned in spite of errors and carries them itself.
  auto library = engine::ContentLibrary::FromFiles(GetParam().files);
  EXPECT_EQ(Describe(library->errors()), GetParam().errors);
}

// An index in a path counts from 0, so for a scene listed twice, /scenes/1 is the second entry. In
// the last row one mistake gives two errors: the file is refused because it holds an array, and
// the project's entry for A then finds no scene of that name.
INSTANTIATE_TEST_SUITE_P(
    Table, BadProjects,
    ::testing::Values(
        BadProject{"Missing", {{"scenes/A.json", "{}"}}, {"project.json||missing project file"}},
        BadProject{
            "NoScenes", {{"project.json", "{}"}}, {R"(project.json||missing "scenes" (the build order))"}},
        BadProject{"SceneNotInTheFolder",
                   {{"project.json", R"({"scenes": ["A", "B"]})"}, {"scenes/A.json", "{}"}},
                   {R"(project.json|/scenes/1|no scene named "B" in scenes/)"}},
        BadProject{"SceneListedTwice",
                   {{"project.json", R"({"scenes": ["A", "A"]})"}, {"scenes/A.json", "{}"}},
                   {R"(project.json|/scenes/1|scene "A" is listed twice)"}},
        BadProject{"SceneNameNotAString",
                   {{"project.json", R"({"scenes": [3]})"}},
                   {"project.json|/scenes/0|expected a scene name, found an integer"}},
        BadProject{"UnknownKey",
                   {{"project.json", R"({"scenes": [], "version": 2})"}},
                   {R"(project.json|/version|unknown key "version")"}},
        BadProject{"SceneThatIsNotAnObject",
                   {{"project.json", R"({"scenes": ["A"]})"}, {"scenes/A.json", "[]"}},
                   {"scenes/A.json||expected an object, found an array",
                    R"(project.json|/scenes/0|no scene named "A" in scenes/)"}}),
    [](const ::testing::TestParamInfo<BadProject>& info) { return std::string(info.param.label); });
