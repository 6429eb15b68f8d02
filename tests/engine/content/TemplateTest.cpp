/*
 * Checks how templates turn into object trees: fields, nesting, overrides, references, cloning and
 * failures. A test attaches in-memory template files through ContentWorld, instantiates one by
 * name and walks the result with Child and LabelOf. Two rules run through the tests. Fields and
 * references are filled in before Awake runs, and a failed instance wakes nothing. A reference
 * belongs to the file that writes it, so its path is read with the names of that file.
 */
#include <gtest/gtest.h>

#include "ContentTestTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

using namespace contenttest;

namespace {

// Paths start below the root, so the head is "Body/Head" and not "Bot/Body/Head". The root's mover
// and the one on Body name each other as buddy, which makes a cycle that can only be resolved once
// both objects exist. Body also carries a label, so the buddy field has to pick the component of
// its own type.
const char* BOT_TEMPLATE = R"({
  "name": "Bot", "tag": "Enemy", "layer": 8,
  "components": [{"type": "CtMover", "fields": {"speed": 2, "path": [1, 2], "target": "Body/Head", "buddy": "Body"}}],
  "children": [
    {"name": "Body", "position": [0, 1, 0],
     "components": [{"type": "CtLabel", "fields": {"text": "body"}}, {"type": "CtMover", "fields": {"buddy": "."}}],
     "children": [{"name": "Head", "components": [{"type": "CtLabel", "fields": {"text": "head"}}]}]}
  ]})";

// Takes a path below o. A null object or an unknown path gives null, so calls can be chained into
// LabelOf without a check in between.
engine::GameObject* Child(engine::GameObject* o, const char* path) {
  auto* t = o ? o->transform().Find(path) : nullptr;
  return t ? &t->gameObject() : nullptr;
}

// The placeholder tells a missing object or label apart from a label whose text is empty.
std::string LabelOf(engine::GameObject* o) {
  auto* label = o ? o->GetComponent<CtLabel>() : nullptr;
  return label ? label->text : "<none>";
}

}  // namespace

TEST(Templates, InstanceCarriesTheAuthoredTreeAndFieldsBeforeAwake) {
  ContentWorld cw({{"templates/Bot.json", BOT_TEMPLATE}});
  ASSERT_TRUE(cw.attached);
  engine::GameObject* bot = cw.content().Instantiate("Bot");
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(bot->name(), "Bot");
  EXPECT_EQ(bot->tag(), "Enemy");
  EXPECT_EQ(bot->layer(), 8);
  auto* mover = bot->GetComponent<CtMover>();
  ASSERT_NE(mover, nullptr);
  // Exactly one Awake, and it already saw the authored speed of 2 and a target. The target lies
  // two levels further down, so the whole tree must exist before the root wakes.
  EXPECT_EQ(mover->awakeCount, 1);
  EXPECT_FLOAT_EQ(mover->speedAtAwake, 2.f);
  EXPECT_TRUE(mover->targetAtAwake);
  EXPECT_EQ(mover->path, (std::vector<int>{1, 2}));
  EXPECT_EQ(mover->target.Get(), Child(bot, "Body/Head"));
  // The file says only "Body"; the type of the field leads to the CtMover on that object.
  EXPECT_EQ(mover->buddy.Get(), Child(bot, "Body")->GetComponent<CtMover>());
  EXPECT_EQ(Child(bot, "Body")->GetComponent<CtMover>()->buddy.Get(), mover);  // "." is the template's root
  EXPECT_EQ(Child(bot, "Body")->transform().localPosition(), engine::Vec3(0, 1, 0));
  EXPECT_EQ(LabelOf(Child(bot, "Body/Head")), "head");
}

TEST(Templates, InstancesAreIndependentOfEachOtherAndOfTheTemplate) {
  ContentWorld cw({{"templates/Bot.json", BOT_TEMPLATE}});
  engine::GameObject* a = cw.content().Instantiate("Bot");
  engine::GameObject* b = cw.content().Instantiate("Bot");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The changes are made after b exists and before c is created. That way b shows that instances
  // share no state with each other, and c shows that a change to an instance doesn't flow back
  // into the template.
  a->GetComponent<CtMover>()->speed = 50;
  a->GetComponent<CtMover>()->path.push_back(3);
  Child(a, "Body/Head")->GetComponent<CtLabel>()->text = "changed";
  EXPECT_FLOAT_EQ(b->GetComponent<CtMover>()->speed, 2.f);
  // Still the two authored entries, although a's path now has three: the list is copied for each
  // instance, not shared.
  EXPECT_EQ(b->GetComponent<CtMover>()->path.size(), 2u);
  EXPECT_EQ(LabelOf(Child(b, "Body/Head")), "head");
  // Each instance's references point into that instance.
  EXPECT_EQ(b->GetComponent<CtMover>()->target.Get(), Child(b, "Body/Head"));
  EXPECT_NE(a->GetComponent<CtMover>()->target.Get(), b->GetComponent<CtMover>()->target.Get());
  engine::GameObject* c = cw.content().Instantiate("Bot");
  EXPECT_FLOAT_EQ(c->GetComponent<CtMover>()->speed, 2.f);
  EXPECT_EQ(LabelOf(Child(c, "Body/Head")), "head");
}

TEST(Templates, OverridesApplyOutermostLast) {
  // Overrides run from the inside out, so the outermost file has the last word. The speed of Lead
  // in Platoon starts as 2 in Bot, becomes 9 in FastBot and ends as 12 in Platoon. The text on its
  // head goes from "head" to "fast" to "platoon". The override in Squad sets only hits, which
  // stays at 3 because no other file touches it.
  ContentWorld cw({
      {"templates/Bot.json", BOT_TEMPLATE},
      // A variant: a template built on another, with its own overrides.
      {"templates/FastBot.json", R"({"template": "Bot", "name": "FastBot",
         "overrides": {":CtMover": {"speed": 9}, "Body/Head:CtLabel": {"text": "fast"}}})"},
      // Nested instances with per-instance overrides.
      {"templates/Squad.json", R"({"children": [
         {"template": "FastBot", "name": "Lead", "overrides": {":CtMover": {"hits": 3}}},
         {"template": "Bot", "name": "Wing", "position": [2, 0, 0],
          "overrides": {"Body/Head:CtLabel": {"text": "wing"}, "Body": {"active": false, "name": "Hull"}}}]})"},
      {"templates/Platoon.json", R"({"template": "Squad",
         "overrides": {"Lead/Body/Head:CtLabel": {"text": "platoon"}, "Lead:CtMover": {"speed": 12}}})"},
  });
  ASSERT_TRUE(cw.attached);
  engine::GameObject* fast = cw.content().Instantiate("FastBot");
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->name(), "FastBot");
  EXPECT_FLOAT_EQ(fast->GetComponent<CtMover>()->speed, 9.f);
  EXPECT_EQ(fast->GetComponent<CtMover>()->path, (std::vector<int>{1, 2}));  // untouched fields stay
  EXPECT_EQ(LabelOf(Child(fast, "Body/Head")), "fast");

  engine::GameObject* squad = cw.content().Instantiate("Squad");
  ASSERT_NE(squad, nullptr);
  EXPECT_EQ(squad->name(), "Squad");  // a root without a name takes the template's
  engine::GameObject* lead = Child(squad, "Lead");
  ASSERT_NE(lead, nullptr);
  // Two files contribute to the same component: FastBot gives the speed and Squad gives the hits.
  // An override merges field by field and doesn't reset the rest of the component.
  EXPECT_FLOAT_EQ(lead->GetComponent<CtMover>()->speed, 9.f);
  EXPECT_EQ(lead->GetComponent<CtMover>()->hits, 3);
  engine::GameObject* wing = Child(squad, "Wing");
  ASSERT_NE(wing, nullptr);
  EXPECT_EQ(wing->transform().localPosition(), engine::Vec3(2, 0, 0));
  // The same override block renames Body to Hull, yet its other key still says "Body/Head". Keys
  // use the names of the template, and only the finished object is found under the new name.
  EXPECT_EQ(LabelOf(Child(wing, "Hull/Head")), "wing");
  EXPECT_FALSE(Child(wing, "Hull")->activeSelf());
  // Bot writes this target as "Body/Head". It still reaches the right object after the rename, so
  // a new name in an instance doesn't break the references inside the template.
  EXPECT_EQ(wing->GetComponent<CtMover>()->target.Get(), Child(wing, "Hull/Head"));

  engine::GameObject* platoon = cw.content().Instantiate("Platoon");
  ASSERT_NE(platoon, nullptr);
  EXPECT_EQ(LabelOf(Child(platoon, "Lead/Body/Head")), "platoon");
  EXPECT_FLOAT_EQ(Child(platoon, "Lead")->GetComponent<CtMover>()->speed, 12.f);
  EXPECT_EQ(Child(platoon, "Lead")->GetComponent<CtMover>()->hits, 3);
  // Platoon overrides only Lead, so Wing keeps what Squad gave it, the new name included.
  EXPECT_EQ(LabelOf(Child(platoon, "Wing/Hull/Head")), "wing");
}

TEST(Templates, OverrideReferencesResolveInTheFileThatWritesThem) {
  // Bot has no object called Flag. The override is written in Pair, so "Flag" is looked up among
  // the objects of Pair, although the field it sets lies inside the Bot instance.
  ContentWorld cw({{"templates/Bot.json", BOT_TEMPLATE}, {"templates/Pair.json", R"({"children": [
                      {"name": "Flag"},
                      {"template": "Bot", "name": "Guard", "overrides": {":CtMover": {"target": "Flag"}}}]})"}});
  engine::GameObject* pair = cw.content().Instantiate("Pair");
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(Child(pair, "Guard")->GetComponent<CtMover>()->target.Get(), Child(pair, "Flag"));
}

TEST(Templates, TemplateReferencesInstantiateTheirTypedRoot) {
  ContentWorld cw(
      {{"templates/Bot.json", BOT_TEMPLATE},
       {"templates/Plain.json", R"({"components": [{"type": "CtLabel"}]})"},
       {"assets/Gun.json", R"({"type": "CtWeapon", "fields": {"projectile": "Bot", "effect": "Plain"}})"}});
  ASSERT_TRUE(cw.attached) << ::testing::PrintToString(Describe(cw.errors));
  auto* gun = cw.content().Find<CtWeapon>("Gun");
  // The projectile field is typed, so this returns the CtMover on the new root and not the
  // GameObject. The position given here applies to that root.
  CtMover* shot = gun->projectile.Instantiate(cw.world, engine::Vec3(1, 2, 3), engine::Quat(1, 0, 0, 0));
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->transform().position(), engine::Vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(shot->speedAtAwake, 2.f);
  engine::GameObject* effect = gun->effect.Instantiate(cw.world);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(LabelOf(effect), "");
  // The World's own entry point reaches the same templates.
  engine::GameObject* viaWorld =
      cw.world.InstantiateTemplate("Plain", engine::Vec3(0, 5, 0), engine::Quat(1, 0, 0, 0));
  ASSERT_NE(viaWorld, nullptr);
  EXPECT_EQ(viaWorld->transform().position(), engine::Vec3(0, 5, 0));
  // The capture must exist before the failing call to catch its message. This entry point returns
  // null for an unknown name and logs the reason, as it has no error list to fill.
  engine::LogCapture log;
  EXPECT_EQ(cw.world.InstantiateTemplate("Missing"), nullptr);
  EXPECT_TRUE(log.Contains("no template named \"Missing\""));
}

TEST(Templates, RotationIsEulerDegreesOrAQuaternion) {
  // The length of the array decides its meaning: three numbers are angles in degrees, four are a
  // quaternion. Both rotations here must turn +Z into +X.
  ContentWorld cw({{"templates/Turned.json", R"({"rotation": [0, 90, 0], "children": [
                      {"name": "Q", "rotation": [0, 0.70710678, 0, 0.70710678]}]})"}});
  engine::GameObject* o = cw.content().Instantiate("Turned");
  ASSERT_NE(o, nullptr);
  const engine::Vec3 f = o->transform().forward();
  EXPECT_NEAR(f.x, 1, 1e-5);
  EXPECT_NEAR(f.z, 0, 1e-5);
  // Uses the local rotation because the parent is turned as well. The world direction of Q would
  // combine both turns and say nothing about the quaternion alone.
  const engine::Vec3 q = Child(o, "Q")->transform().localRotation() * engine::Vec3(0, 0, 1);
  EXPECT_NEAR(q.x, 1, 1e-5);
}

TEST(Templates, CloningAnInstanceRemapsReferencesInsideItAndKeepsThoseOutside) {
  ContentWorld cw({{"templates/Bot.json", BOT_TEMPLATE}});
  engine::GameObject* outside = cw.world.CreateObject("Outside");
  engine::GameObject* bot = cw.content().Instantiate("Bot");
  auto* mover = bot->GetComponent<CtMover>();
  // The first entry points back at the mover itself. The second is an empty slot that is filled
  // below with a mover outside the tree, so one list holds both kinds of reference.
  mover->squad = {engine::Ref<CtMover>(mover), engine::Ref<CtMover>()};
  engine::GameObject* external = cw.world.CreateObject("External");
  auto* externalMover = external->AddComponent<CtMover>();
  mover->squad[1] = externalMover;
  Child(bot, "Body")->GetComponent<CtMover>()->target = outside;

  // A reference to something inside the cloned tree must move to the matching object in the clone,
  // and a reference to anything outside must stay as it is. The checks cover both cases for single
  // fields and for list entries.
  engine::GameObject* clone = cw.world.Instantiate(*bot);
  auto* cloned = clone->GetComponent<CtMover>();
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->target.Get(), Child(clone, "Body/Head"));
  EXPECT_EQ(cloned->buddy.Get(), Child(clone, "Body")->GetComponent<CtMover>());
  ASSERT_EQ(cloned->squad.size(), 2u);
  EXPECT_EQ(cloned->squad[0].Get(), cloned);
  EXPECT_EQ(cloned->squad[1].Get(), externalMover);
  EXPECT_EQ(Child(clone, "Body")->GetComponent<CtMover>()->target.Get(), outside);
  // The clone's own Awake saw the copied speed, so fields are copied before the clone wakes.
  EXPECT_FLOAT_EQ(cloned->speedAtAwake, 2.f);
}

TEST(Templates, AFailedInstanceLeavesNothingAwake) {
  // The root is valid and the error sits in its child, so the failure comes up only after part of
  // the tree has been read. The root's mover must stay asleep all the same.
  ContentWorld cw({{"templates/Broken.json", R"({"components": [{"type": "CtMover"}],
                      "children": [{"name": "A", "components": [{"type": "CtMover", "fields": {"speed": "fast"}}]}]})"}});
  std::vector<engine::ContentError> errors;
  EXPECT_EQ(cw.content().Instantiate("Broken", nullptr, errors), nullptr);
  EXPECT_EQ(
      Describe(errors),
      std::vector<std::string>{
          "templates/Broken.json|/children/0/components/0/fields/speed|expected a number, found a string"});
  // Leftovers of the failed instance may still be found here, as long as none has woken. The Step
  // that follows must clear them, down to an object count of 0.
  for (auto* m : cw.world.FindObjectsOfType<CtMover>(true)) EXPECT_EQ(m->awakeCount, 0);
  cw.world.Step(0.02);
  EXPECT_TRUE(cw.world.FindObjectsOfType<CtMover>(true).empty());
  EXPECT_EQ(cw.world.objectCount(), 0u);
}

struct BadTemplate {
  const char* label;
  Files files;
  // The template to ask for. A row can name one that is in none of its files.
  const char* instantiate;
  std::vector<std::string> errors;
};

class BadTemplates : public ::testing::TestWithParam<BadTemplate> {};

TEST_P(BadTemplates, FailWithFilePathAndField) {
  const BadTemplate& c = GetParam();
  // Copies the files of the row so that Bot can be added; rows can then build on it without
  // repeating it.
  Files files = c.files;
  files["templates/Bot.json"] = BOT_TEMPLATE;
  ContentWorld cw(files);
  // A list separate from the one ContentWorld keeps, so the comparison sees only what Instantiate
  // reports.
  std::vector<engine::ContentError> errors;
  EXPECT_EQ(cw.content().Instantiate(c.instantiate, nullptr, errors), nullptr);
  EXPECT_EQ(Describe(errors), c.errors);
}

// A template that contains itself is reported where the loop closes: for A > B > A that is the
// template key in B.json. A slash inside a key is written ~1 in a path, so the key
// "Body/Head:CtMover" appears as Body~1Head:CtMover. The two bad component references differ: "L"
// finds no suitable component, while "L:CtLabel" finds the named one, but of the wrong type.
// Layers run from 0 to 31, so 32 is the first value refused above. The last row has no file or
// path, because the unknown name comes from the call itself.
INSTANTIATE_TEST_SUITE_P(
    Table, BadTemplates,
    ::testing::Values(
        BadTemplate{"ContainsItself",
                    {{"templates/A.json", R"({"children": [{"template": "A"}]})"}},
                    "A",
                    {R"(templates/A.json|/children/0/template|template "A" contains itself (A > A))"}},
        BadTemplate{"ContainsItselfThroughAnother",
                    {{"templates/A.json", R"({"children": [{"template": "B"}]})"},
                     {"templates/B.json", R"({"template": "A"})"}},
                    "A",
                    {R"(templates/B.json|/template|template "A" contains itself (A > B > A))"}},
        BadTemplate{"UnknownTemplate",
                    {{"templates/A.json", R"({"children": [{"template": "Nope"}]})"}},
                    "A",
                    {R"(templates/A.json|/children/0/template|no template named "Nope")"}},
        BadTemplate{"UnknownComponentType",
                    {{"templates/A.json", R"({"components": [{"type": "CtNothing"}]})"}},
                    "A",
                    {R"(templates/A.json|/components/0/type|unknown component type "CtNothing")"}},
        BadTemplate{"UnknownNodeKey",
                    {{"templates/A.json", R"({"children": [{"nmae": "x"}]})"}},
                    "A",
                    {R"(templates/A.json|/children/0/nmae|unknown key "nmae")"}},
        BadTemplate{"UnknownComponentKey",
                    {{"templates/A.json", R"({"components": [{"type": "CtLabel", "field": {}}]})"}},
                    "A",
                    {R"(templates/A.json|/components/0/field|unknown key "field")"}},
        BadTemplate{
            "UnknownField",
            {{"templates/A.json", R"({"components": [{"type": "CtLabel", "fields": {"txt": "a"}}]})"}},
            "A",
            {R"(templates/A.json|/components/0/fields/txt|unknown field "txt")"}},
        BadTemplate{
            "DanglingObjectReference",
            {{"templates/A.json", R"({"components": [{"type": "CtMover", "fields": {"target": "Nope"}}]})"}},
            "A",
            {R"(templates/A.json|/components/0/fields/target|dangling reference: no object "Nope" in template "A")"}},
        BadTemplate{
            "ComponentReferenceToAnObjectWithoutOne",
            {{"templates/A.json",
              R"({"components": [{"type": "CtMover", "fields": {"buddy": "L"}}], "children": [{"name": "L", "components": [{"type": "CtLabel"}]}]})"}},
            "A",
            {R"(templates/A.json|/components/0/fields/buddy|dangling reference: "L" has no component of the type this field takes)"}},
        BadTemplate{
            "ComponentReferenceOfTheWrongType",
            {{"templates/A.json",
              R"({"components": [{"type": "CtMover", "fields": {"buddy": "L:CtLabel"}}], "children": [{"name": "L", "components": [{"type": "CtLabel"}]}]})"}},
            "A",
            {R"(templates/A.json|/components/0/fields/buddy|component CtLabel of "L" is not of the type this field takes)"}},
        BadTemplate{
            "OverrideOfAMissingObject",
            {{"templates/A.json", R"({"template": "Bot", "overrides": {"Legs:CtLabel": {"text": "x"}}})"}},
            "A",
            {R"(templates/A.json|/overrides/Legs:CtLabel|no object "Legs" in template "Bot")"}},
        BadTemplate{
            "OverrideOfAMissingComponent",
            {{"templates/A.json",
              R"({"template": "Bot", "overrides": {"Body/Head:CtMover": {"speed": 1}}})"}},
            "A",
            {R"(templates/A.json|/overrides/Body~1Head:CtMover|"Body/Head" in template "Bot" has no component CtMover)"}},
        BadTemplate{
            "OverrideWithAWrongValue",
            {{"templates/A.json", R"({"template": "Bot", "overrides": {":CtMover": {"speed": []}}})"}},
            "A",
            {"templates/A.json|/overrides/:CtMover/speed|expected a number, found an array"}},
        BadTemplate{"OverridesWithoutATemplate",
                    {{"templates/A.json", R"({"overrides": {}})"}},
                    "A",
                    {R"(templates/A.json|/overrides|overrides need a "template")"}},
        BadTemplate{"LayerOutOfRange",
                    {{"templates/A.json", R"({"layer": 32})"}},
                    "A",
                    {"templates/A.json|/layer|layer 32 is outside 0..31"}},
        BadTemplate{"PositionOfTwoNumbers",
                    {{"templates/A.json", R"({"children": [{"position": [1, 2]}]})"}},
                    "A",
                    {"templates/A.json|/children/0/position|expected 3 numbers, found 2 values"}},
        BadTemplate{"ChildrenNotAnArray",
                    {{"templates/A.json", R"({"children": {"name": "x"}})"}},
                    "A",
                    {"templates/A.json|/children|expected an array, found an object"}},
        BadTemplate{"NoSuchTemplate", {}, "Ghost", {R"(||no template named "Ghost")"}}),
    [](const ::testing::TestParamInfo<BadTemplate>& info) { return std::string(info.param.label); });

TEST(Templates, NestingDeeperThanTheLimitIsAnErrorNotACrash) {
  std::string deep = R"({"name": "n"})";
  // Each pass wraps the text in one more children array, so the innermost object ends up 200
  // levels below the root.
  for (int i = 0; i < 200; ++i) deep = R"({"children": [)" + deep + "]}";
  ContentWorld cw({{"templates/Deep.json", deep}});
  std::vector<engine::ContentError> errors;
  EXPECT_EQ(cw.content().Instantiate("Deep", nullptr, errors), nullptr);
  // The build must stop at the limit with a single error, not one for each further level. ASSERT
  // ends the test here if the list is empty, before the next line reads its first entry.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("nest deeper than"), std::string::npos);
}
