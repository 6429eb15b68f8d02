// Texture fields name pictures of content/textures/; a name without its picture is a content error
// with the field's path, in records, templates and scenes alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ContentValidator.h"
#include "engine/content/TextureRef.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"

namespace {

// Holds one reference and one list of references, so an error path can be checked both for a plain
// field, as /fields/icon, and for a list entry, as /fields/frames/1. VisitFields hands both
// members to the visitor under their own names, and those names are the JSON keys.
class TxBadge : public engine::DataAsset {
 public:
  engine::TextureRef icon;
  std::vector<engine::TextureRef> frames;
  void VisitFields(engine::FieldVisitor& v) override {
    ARENA_FIELD(v, icon);
    ARENA_FIELD(v, frames);
  }
};
ARENA_REGISTER_ASSET(TxBadge, engine::DataAsset);

// Content in which every reference resolves: Menu uses Coin, Coin and Gold use icon_gold, Gold
// also uses ui/frame_a. Other tests overwrite one entry by its path and so get a single fault in
// otherwise good content.
std::map<std::string, std::string> TextureFiles() {
  return {
      {"project.json", R"({"name": "T", "scenes": ["Menu"]})"},
      {"textures/icon_gold.png", ""},
      {"textures/ui/frame_a.png", ""},
      {"assets/Gold.json",
       R"({"type": "TxBadge", "fields": {"icon": "icon_gold", "frames": ["ui/frame_a", ""]}})"},
      {"templates/Coin.json", R"({"components": [{"type": "Image", "fields": {"texture": "icon_gold"}}]})"},
      {"scenes/Menu.json", R"({"objects": [{"template": "Coin"}]})"},
  };
}

}  // namespace

TEST(TextureRef, NamesOfPicturesThatExistLoadAndCarryOverToClones) {
  auto library = engine::ContentLibrary::FromFiles(TextureFiles());
  EXPECT_TRUE(engine::ValidateContent(library).empty());
  // A name is the path below textures/ without .png, so textures/ui/frame_a.png becomes ui/frame_a
  // and keeps its subfolder.
  EXPECT_EQ(library->TextureNames(), (std::vector<std::string>{"icon_gold", "ui/frame_a"}));
  engine::World world;
  engine::WorldScope scope(world);
  // Find and InstantiateTemplate below need the attached library, so a failure here ends the test.
  ASSERT_TRUE(world.Service<engine::Content>().Attach(world, library));
  auto* badge = world.Service<engine::Content>().Find<TxBadge>("Gold");
  EXPECT_EQ(badge->icon.name(), "icon_gold");
  ASSERT_EQ(badge->frames.size(), 2u);
  EXPECT_EQ(badge->frames[0], engine::TextureRef("ui/frame_a"));
  EXPECT_TRUE(badge->frames[1].empty());
  auto* coin = world.InstantiateTemplate("Coin");
  // Copies the live object instead of building it from the template again, so the texture has to
  // survive a second way of copying.
  auto* clone = world.Instantiate(*coin);
  EXPECT_EQ(static_cast<const std::string&>(clone->GetComponent<engine::Image>()->texture), "icon_gold");
}

TEST(TextureRef, AMissingPictureIsReportedWithTheFieldsPath) {
  struct Case {
    const char* file;
    const char* text;
    const char* error;
  };
  // The last row gives a number where a name belongs; that is reported as a wrong type, not as a
  // missing texture.
  const Case cases[] = {
      {"assets/Gold.json", R"({"type": "TxBadge", "fields": {"icon": "icon_silver"}})",
       "assets/Gold.json: /fields/icon: no texture named \"icon_silver\" (content/textures/icon_silver.png "
       "is missing)"},
      {"assets/Gold.json", R"({"type": "TxBadge", "fields": {"frames": ["ui/frame_a", "ui/frame_b"]}})",
       "assets/Gold.json: /fields/frames/1: no texture named \"ui/frame_b\""},
      {"templates/Coin.json", R"({"components": [{"type": "Image", "fields": {"texture": "coin"}}]})",
       "templates/Coin.json: /components/0/fields/texture: no texture named \"coin\""},
      {"assets/Gold.json", R"({"type": "TxBadge", "fields": {"icon": 3}})",
       "assets/Gold.json: /fields/icon: expected a reference name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto files = TextureFiles();
    // Replaces the good file of the same path; the rest of the set stays valid.
    files[c.file] = c.text;
    auto errors = engine::ValidateContent(engine::ContentLibrary::FromFiles(files));
    ASSERT_FALSE(errors.empty());
    // Looks for a part of the text, so a row may leave out the end of the message, as the second
    // one does.
    EXPECT_NE(errors[0].ToString().find(c.error), std::string::npos) << errors[0].ToString();
  }
}

TEST(TextureRef, ALoadedDirectoryListsItsPicturesWithoutReadingThem) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("arena-textures-" + std::to_string(::getpid()));
  fs::create_directories(dir / "textures" / "icons");
  fs::create_directories(dir / "scenes");
  // Each stream is a temporary that closes at the end of its statement, so the text is on disk
  // before Load runs.
  std::ofstream(dir / "project.json") << R"({"name": "T", "scenes": ["Menu"]})";
  std::ofstream(dir / "scenes" / "Menu.json") << R"({"objects": []})";
  // Loading must still succeed with this text, which shows that pictures are listed by file name
  // alone.
  std::ofstream(dir / "textures" / "icons" / "coin.png") << "not really a picture";
  std::ofstream(dir / "textures" / "notes.txt") << "ignored";
  auto library = engine::ContentLibrary::Load(dir.string());
  EXPECT_TRUE(library->ok()) << engine::JoinContentErrors(library->errors());
  EXPECT_EQ(library->TextureNames(), std::vector<std::string>{"icons/coin"});
  EXPECT_TRUE(library->HasTexture("icons/coin"));
  EXPECT_FALSE(library->HasTexture("notes"));
  fs::remove_all(dir);
}
