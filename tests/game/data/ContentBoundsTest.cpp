// Game records whose values the content validator bounds: amounts of currency are never negative and
// a map names a scene that exists.
#include <gtest/gtest.h>

#include "engine/content/ContentLibrary.h"
#include "engine/content/ContentValidator.h"

namespace {

// Adds the smallest project around the files under test, one scene and the project file that lists
// it, so that the errors returned come from the test's own record. The map is taken by value
// because it is extended here, and emplace keeps a caller's file if it already has one of these
// paths.
std::vector<engine::ContentError> Validate(std::map<std::string, std::string> files) {
  files.emplace("project.json", R"({"scenes": ["Menu"]})");
  files.emplace("scenes/Menu.json", R"({"objects": []})");
  return engine::ValidateContent(engine::ContentLibrary::FromFiles(files));
}

TEST(ContentBounds, NegativePricesAndAmountsAreErrorsWithTheirPlace) {
  struct Case {
    const char* fields;
    const char* path;
  };
  const Case cases[] = {
      {R"({"price": {"id": "GOLD", "amount": -1}})", "/fields/price/amount"},
      {R"({"prices": [{"id": "GOLD", "amount": 5}, {"id": "GEM", "amount": -20}]})",
       "/fields/prices/1/amount"},
  };
  for (const Case& c : cases) {
    // The case supplies the whole fields object and the last brace closes the record around it.
    // The std::string is needed because two character pointers cannot be joined with +.
    const auto errors = Validate(
        {{"assets/Sword.json", std::string(R"({"type": "WeaponData", "fields": )") + c.fields + "}"}});
    // An exact count also proves that the valid entry beside the bad one is not reported: in the
    // second case GOLD 5 passes and only index 1 fails. The assertion stops the test before
    // errors[0] is read from an empty list.
    ASSERT_EQ(errors.size(), 1u) << c.fields << "\n" << engine::JoinContentErrors(errors);
    EXPECT_EQ(errors[0].file, "assets/Sword.json");
    EXPECT_EQ(errors[0].path, c.path);
    EXPECT_EQ(errors[0].field, "amount");
    EXPECT_NE(errors[0].message.find("outside the field's range 0..2147483647"), std::string::npos)
        << errors[0].message;
  }
  EXPECT_TRUE(
      Validate(
          {{"assets/Pack.json",
            R"({"type": "InGamePackageData", "fields": {"currencies": [{"id": "GOLD", "amount": 0}]}})"}})
          .empty())
      << "zero is a valid amount";
  const auto package = Validate(
      {{"assets/Pack.json",
        R"({"type": "InGamePackageData", "fields": {"currencies": [{"id": "GOLD", "amount": -3}]}})"}});
  ASSERT_EQ(package.size(), 1u);
  // The path counts list entries from 0, so the only currency is entry 0.
  EXPECT_EQ(package[0].path, "/fields/currencies/0/amount");
}

TEST(ContentBounds, AMapNamingASceneThatDoesNotExistIsReportedAtItsSceneName) {
  // Menu exists in the surrounding project and Lost does not, so only the second map, index 1, may
  // be reported.
  const auto errors =
      Validate({{"templates/Catalogue.json", R"({"components": [{"type": "GameInstance", "fields": {
      "maps": [{"mapName": "Here", "scene": {"sceneName": "Menu"}}, {"mapName": "Gone", "scene": {"sceneName": "Lost"}}]}}]})"}});
  ASSERT_EQ(errors.size(), 1u) << engine::JoinContentErrors(errors);
  EXPECT_EQ(errors[0].file, "templates/Catalogue.json");
  EXPECT_EQ(errors[0].path, "/components/0/fields/maps/1/scene/sceneName");
  EXPECT_EQ(errors[0].field, "sceneName");
  EXPECT_EQ(errors[0].message, "no scene named \"Lost\" in scenes/");
}

}  // namespace
