/*
 * Checks how JSON files under assets/ become typed objects, and what is reported when they can't.
 * Tests write their files in memory, add them to the shared BASE set through With, and attach the
 * result to a World, mostly by way of ContentWorld. They then look assets up by name and type, or
 * compare the collected errors. The table of bad assets fixes the exact file, path and message of
 * each error, so a change of wording in the loader shows up here.
 */
#include <gtest/gtest.h>

#include "ContentTestTypes.h"

using namespace contenttest;

namespace {

// These files are present wherever With is used, so type lookups also find Hat and Pack. Plain has
// only a label and Shot has a CtFastMover, which gives one template that a CtMover reference must
// refuse and one that it must accept.
const Files BASE = {
    {"assets/Pack.json", R"({"type": "CtPackage", "fields": {"items": []}})"},
    {"assets/Hat.json", R"({"type": "CtItem"})"},
    {"templates/Plain.json", R"({"components": [{"type": "CtLabel"}]})"},
    {"templates/Shot.json", R"({"components": [{"type": "CtFastMover"}]})"},
};

// Works on a copy, so BASE stays the same for the next test. An extra file with a path already in
// BASE replaces that file.
Files With(std::map<std::string, std::string> extra) {
  Files files = BASE;
  for (auto& [k, v] : extra) files[k] = v;
  return files;
}

}  // namespace

TEST(DataAssets, LoadTypedFieldsAndReferencesFromTheirFiles) {
  ContentWorld cw(With({{"assets/weapons/Sword.json", R"({
    "type": "CtWeapon",
    "fields": {
      "title": "Sword", "price": 250, "isLock": true, "rarity": "Rare", "damage": 7, "reload": 1.25,
      "tint": "#ff000080", "offset": [1, 2, 3],
      "attacks": [{"actionId": 3}, {"actionId": 4, "speed": 2}],
      "ammo": {"clip": 6, "reserve": 30},
      "upgrade": "Hat", "projectile": "Shot", "effect": "Plain"
    }})"}}));
  ASSERT_TRUE(cw.attached) << ::testing::PrintToString(Describe(cw.errors));
  auto* sword = cw.content().Find<CtWeapon>("Sword");
  ASSERT_NE(sword, nullptr);
  // The name comes from the file name without folder or extension: assets/weapons/Sword.json gives
  // "Sword".
  EXPECT_EQ(sword->name(), "Sword");
  EXPECT_EQ(sword->TypeName(), "CtWeapon");
  EXPECT_EQ(sword->title, "Sword");
  EXPECT_EQ(sword->price, 250);
  EXPECT_TRUE(sword->isLock);
  EXPECT_EQ(sword->rarity, Rarity::Rare);
  EXPECT_EQ(sword->damage, 7);
  EXPECT_FLOAT_EQ(sword->reload, 1.25f);
  EXPECT_FLOAT_EQ(sword->tint.r, 1.f);
  // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(sword->tint.a, 128 / 255.f, 1e-6);
  EXPECT_EQ(sword->offset, engine::Vec3(1, 2, 3));
  ASSERT_EQ(sword->attacks.size(), 2u);
  EXPECT_EQ(sword->attacks[0].actionId, 3);
  EXPECT_FLOAT_EQ(sword->attacks[0].speed, 1.f);  // missing in the file: constructor default
  EXPECT_FLOAT_EQ(sword->attacks[1].speed, 2.f);
  EXPECT_EQ(sword->ammo, (std::map<std::string, int>{{"clip", 6}, {"reserve", 30}}));
  // A reference resolves to the same instance that a lookup by name returns, not to a copy.
  EXPECT_EQ(sword->upgrade.Get(), cw.content().Find<CtItem>("Hat"));
  // Shot's component is a CtFastMover, while the field asks for a CtMover; a derived component
  // satisfies it.
  EXPECT_EQ(sword->projectile.name(), "Shot");
  EXPECT_EQ(sword->effect.name(), "Plain");
}

TEST(DataAssets, MissingFieldsKeepTheirDefaults) {
  ContentWorld cw(With({{"assets/Club.json", R"({"type": "CtWeapon", "fields": {"damage": 3}})"}}));
  ASSERT_TRUE(cw.attached);
  auto* club = cw.content().Find<CtWeapon>("Club");
  ASSERT_NE(club, nullptr);
  // Comparing with a fresh object instead of literals keeps this test valid when a default in
  // CtWeapon changes.
  const CtWeapon fresh;
  EXPECT_EQ(club->damage, 3);
  EXPECT_EQ(club->price, fresh.price);
  EXPECT_FLOAT_EQ(club->reload, fresh.reload);
  EXPECT_FALSE(club->upgrade);
  EXPECT_TRUE(club->projectile.empty());
}

TEST(DataAssets, LookUpByTypeFollowsDerivation) {
  ContentWorld cw(
      With({{"assets/Sword.json", R"({"type": "CtWeapon"})"},
            {"assets/Axe.json", R"({"type": "CtWeapon"})"},
            {"assets/Bundle.json", R"({"type": "CtPackage", "fields": {"items": ["Sword", "Hat", "Pack"]}})"},
            {"assets/Level.json", R"({"type": "CtSceneSettings"})"}}));
  ASSERT_TRUE(cw.attached) << ::testing::PrintToString(Describe(cw.errors));
  auto names = [](const auto& list) {
    std::vector<std::string> out;
    for (auto* a : list) out.push_back(a->name());
    return out;
  };
  // Hat and Pack come from BASE. Level is left out because CtSceneSettings derives straight from
  // DataAsset and so is no CtProduct.
  EXPECT_EQ(names(cw.content().All<CtProduct>()),
            (std::vector<std::string>{"Axe", "Bundle", "Hat", "Pack", "Sword"}));
  EXPECT_EQ(names(cw.content().All<CtItem>()), (std::vector<std::string>{"Axe", "Hat", "Sword"}));
  EXPECT_EQ(names(cw.content().All<CtWeapon>()), (std::vector<std::string>{"Axe", "Sword"}));
  EXPECT_NE(cw.content().FindAsset("CtProduct", "Sword"), nullptr);
  EXPECT_NE(cw.content().FindAsset("CtItem", "Sword"), nullptr);
  // The name exists, but a weapon is not a package, so a lookup with the wrong type gives null
  // just as an unknown name does.
  EXPECT_EQ(cw.content().FindAsset("CtPackage", "Sword"), nullptr);
  EXPECT_EQ(cw.content().Find<CtPackage>("Sword"), nullptr);
  EXPECT_EQ(cw.content().FindAsset("Nobody"), nullptr);
  auto* bundle = cw.content().Find<CtPackage>("Bundle");
  ASSERT_EQ(bundle->items.size(), 3u);
  // The list holds references to CtProduct, so a weapon, an item and another package can stand
  // side by side in their written order.
  EXPECT_EQ(bundle->items[0].Get(), cw.content().Find<CtProduct>("Sword"));
  EXPECT_EQ(bundle->items[2].name(), "Pack");
  EXPECT_TRUE(engine::AssetTypes::IsA("CtWeapon", "CtProduct"));
  EXPECT_FALSE(engine::AssetTypes::IsA("CtPackage", "CtItem"));
}

TEST(DataAssets, EachWorldHasItsOwnInstancesOfSharedContent) {
  // One library is attached to two Worlds. Attach must build separate objects for each, or the
  // change to swordA below would reach the other World.
  auto library = Library(With({{"assets/Sword.json", R"({"type": "CtWeapon", "fields": {"damage": 7}})"}}));
  engine::World a, b;
  ASSERT_TRUE(a.Service<engine::Content>().Attach(a, library));
  ASSERT_TRUE(b.Service<engine::Content>().Attach(b, library));
  auto* swordA = a.Service<engine::Content>().Find<CtWeapon>("Sword");
  auto* swordB = b.Service<engine::Content>().Find<CtWeapon>("Sword");
  ASSERT_NE(swordA, swordB);
  swordA->damage = 99;  // a rule changing its asset while it runs
  EXPECT_EQ(swordB->damage, 7);
}

TEST(DataAssets, AssetsMadeInCodeJoinTheLookups) {
  // No library is attached here: Add alone must make the asset findable by its own type and by its
  // base types.
  engine::World w;
  auto& content = w.Service<engine::Content>();
  auto* dagger = content.Add<CtWeapon>("Dagger");
  dagger->damage = 2;
  EXPECT_EQ(content.Find<CtWeapon>("Dagger"), dagger);
  EXPECT_EQ(dagger->name(), "Dagger");
  EXPECT_EQ(content.All<CtItem>().size(), 1u);
}

struct BadAsset {
  // Becomes part of the test's name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* label;
  std::map<std::string, std::string> files;
  std::vector<std::string> errors;  // "file|path|message"
};

class BadAssets : public ::testing::TestWithParam<BadAsset> {};

// Compares the whole error list, so an additional error or a different order fails as well. A
// single error is enough for Attach to return false.
TEST_P(BadAssets, AreReportedWithFilePathAndField) {
  const BadAsset& c = GetParam();
  ContentWorld cw(With(c.files));
  EXPECT_FALSE(cw.attached);
  EXPECT_EQ(Describe(cw.errors), c.errors);
}

// Paths lead into the JSON document by key and array index: /fields/attacks/1/speed is the speed
// of the second attack. An empty path means the file as a whole, as with a missing type or a
// duplicate name. For the duplicate, the error lands on assets/b/Sword.json and its message names
// the file under assets/a. The last row shows that one bad field doesn't end the check: both
// problems are reported, in one pass.
INSTANTIATE_TEST_SUITE_P(
    Table, BadAssets,
    ::testing::Values(
        BadAsset{"UnknownType",
                 {{"assets/X.json", R"({"type": "Nope"})"}},
                 {R"(assets/X.json|/type|unknown asset type "Nope")"}},
        BadAsset{"AbstractType",
                 {{"assets/X.json", R"({"type": "CtProduct"})"}},
                 {R"(assets/X.json|/type|asset type "CtProduct" is abstract)"}},
        BadAsset{"MissingType",
                 {{"assets/X.json", R"({"fields": {}})"}},
                 {R"(assets/X.json||missing "type" (the asset's type name))"}},
        BadAsset{"NotAnObject",
                 {{"assets/X.json", "[1, 2]"}},
                 {"assets/X.json||expected an object, found an array"}},
        BadAsset{"FieldsNotAnObject",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": [1]})"}},
                 {"assets/X.json|/fields|expected an object, found an array"}},
        BadAsset{"UnknownTopLevelKey",
                 {{"assets/X.json", R"({"type": "CtWeapon", "feilds": {}})"}},
                 {R"(assets/X.json|/feilds|unknown key "feilds")"}},
        BadAsset{"WrongValueKind",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"damage": "lots"}})"}},
                 {"assets/X.json|/fields/damage|expected an integer, found a string"}},
        BadAsset{"UnknownField",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"damag": 3}})"}},
                 {R"(assets/X.json|/fields/damag|unknown field "damag")"}},
        BadAsset{"UnknownEnumName",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"rarity": "Legendary"}})"}},
                 {R"(assets/X.json|/fields/rarity|unknown value "Legendary" (one of: Common, Rare, Epic))"}},
        BadAsset{
            "WrongKindInsideARecordOfAnArray",
            {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"attacks": [{}, {"speed": "fast"}]}})"}},
            {"assets/X.json|/fields/attacks/1/speed|expected a number, found a string"}},
        BadAsset{"DanglingAssetReference",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"upgrade": "Ghost"}})"}},
                 {R"(assets/X.json|/fields/upgrade|no asset named "Ghost")"}},
        BadAsset{"AssetReferenceOfTheWrongType",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"upgrade": "Pack"}})"}},
                 {R"(assets/X.json|/fields/upgrade|asset "Pack" is a CtPackage, not a CtItem)"}},
        BadAsset{"DanglingAssetReferenceInAnArray",
                 {{"assets/X.json", R"({"type": "CtPackage", "fields": {"items": ["Hat", "Ghost"]}})"}},
                 {R"(assets/X.json|/fields/items/1|no asset named "Ghost")"}},
        BadAsset{"DanglingTemplateReference",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"effect": "NoSuch"}})"}},
                 {R"(assets/X.json|/fields/effect|no template named "NoSuch")"}},
        BadAsset{
            "TemplateWithoutTheFieldsComponent",
            {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"projectile": "Plain"}})"}},
            {R"(assets/X.json|/fields/projectile|template "Plain" has no component of the type this field takes on its root)"}},
        BadAsset{"ReferenceThatIsNotAName",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"upgrade": 4}})"}},
                 {"assets/X.json|/fields/upgrade|expected a reference name, found an integer"}},
        BadAsset{"DuplicateName",
                 {{"assets/a/Sword.json", R"({"type": "CtWeapon"})"},
                  {"assets/b/Sword.json", R"({"type": "CtWeapon"})"}},
                 {R"(assets/b/Sword.json||duplicate name "Sword" (also assets/a/Sword.json))"}},
        BadAsset{"TwoProblemsInOneFile",
                 {{"assets/X.json", R"({"type": "CtWeapon", "fields": {"damage": true, "reload": "slow"}})"}},
                 {"assets/X.json|/fields/damage|expected an integer, found a boolean",
                  "assets/X.json|/fields/reload|expected a number, found a string"}}),
    [](const ::testing::TestParamInfo<BadAsset>& info) { return std::string(info.param.label); });

TEST(DataAssets, SyntaxErrorsSayWhereInTheFile) {
  ContentWorld cw(
      With({{"assets/X.json", "{\n  \"type\": \"CtWeapon\",\n  \"fields\": {\"damage\": 3,}\n}"}}));
  ASSERT_EQ(cw.errors.size(), 1u);
  EXPECT_EQ(cw.errors[0].file, "assets/X.json");
  EXPECT_EQ(cw.errors[0].path, "");
  EXPECT_NE(cw.errors[0].message.find("JSON syntax error"), std::string::npos) << cw.errors[0].message;
  EXPECT_NE(cw.errors[0].message.find("line 3"), std::string::npos) << cw.errors[0].message;
  EXPECT_EQ(cw.content().FindAsset("X"), nullptr);
}

// Found by fuzzing: a number too large for any type used to escape the parser as an exception.
TEST(DataAssets, ANumberTooLargeForAnyTypeIsASyntaxError) {
  // The literal follows JSON's number grammar, but its exponent is far beyond the largest double,
  // about 1.8E308.
  ContentWorld cw(With({{"assets/X.json", R"({"type": "CtWeapon", "fields": {"damage": 9E777777777777}})"}}));
  ASSERT_EQ(cw.errors.size(), 1u);
  EXPECT_EQ(cw.errors[0].file, "assets/X.json");
  EXPECT_NE(cw.errors[0].message.find("number overflow"), std::string::npos) << cw.errors[0].message;
}

TEST(DataAssets, AFieldWithAnErrorKeepsItsDefaultAndTheOthersLoad) {
  ContentWorld cw(
      With({{"assets/X.json", R"({"type": "CtWeapon", "fields": {"damage": "lots", "price": 3}})"}}));
  ASSERT_FALSE(cw.attached);
  ASSERT_EQ(cw.errors.size(), 1u);
  // The field is the bare name, while the path leads from the top of the file. ToString joins
  // file, path and message with ": ".
  EXPECT_EQ(cw.errors[0].field, "damage");
  EXPECT_EQ(cw.errors[0].ToString(), "assets/X.json: /fields/damage: expected an integer, found a string");
  // The asset can be found even though Attach returned false. Its damage is the 1 declared in
  // CtWeapon, and price was still read from the file as 3.
  auto* x = cw.content().Find<CtWeapon>("X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->damage, 1);
  EXPECT_EQ(x->price, 3);
}
