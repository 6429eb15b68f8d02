/*
 * Exercises scene loading, isolation between worlds, cloning of object trees and reading of
 * component fields from JSON. Scenes are registered as builder functions and run by LoadScene, at
 * once outside a frame and at the frame's end when called from inside one. The Manager component
 * shows how an object outlives a load, and Authored covers a range of field kinds that VisitFields
 * exposes to both cloning and JSON reading. Each test creates its own worlds, so nothing carries
 * over between them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Recorder.h"
#include "engine/core/FieldJson.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"

using enginetest::Journal;

namespace {

// Singleton that survives scene loads. The generation number lets a test tell which world an
// instance belongs to.
class Manager : public engine::Component {
 public:
  int generation = 0;
  void Awake() override {
    // A duplicate must leave before DontDestroyOnLoad, or it would be marked persistent as well.
    if (!engine::ClaimSingleInstance(this)) return;
    engine::DontDestroyOnLoad(this);
  }
};

// Sleepy has no explicit value and so becomes 6, one more than Angry.
ARENA_ENUM(Mood, Calm, Angry = 5, Sleepy)

struct Wave {
  int count = 3;
  float delay = 1.5f;
  void VisitFields(engine::FieldVisitor& v) {
    ARENA_FIELD(v, count);
    ARENA_FIELD(v, delay);
  }
};

// The defaults are part of the tests: a field that is missing or has a bad value in the JSON must
// still hold the one given here.
class Authored : public engine::Component {
 public:
  int hits = 1;
  float speed = 2.5f;
  bool loud = false;
  std::string label = "x";
  engine::Vec3 offset{0, 1, 0};
  engine::Color tint = engine::Color::White();
  Mood mood = Mood::Calm;
  std::vector<Wave> waves;
  std::map<std::string, int> prices;
  void VisitFields(engine::FieldVisitor& v) override {
    ARENA_FIELD(v, hits);
    ARENA_FIELD(v, speed);
    ARENA_FIELD(v, loud);
    ARENA_FIELD(v, label);
    ARENA_FIELD(v, offset);
    ARENA_FIELD(v, tint);
    ARENA_FIELD(v, mood);
    ARENA_FIELD(v, waves);
    ARENA_FIELD(v, prices);
  }
};
ARENA_REGISTER_COMPONENT(Authored);

// Builds a scene of one object per name.
engine::SceneBuilder SceneOf(std::vector<std::string> names) {
  // The names are captured by value because the builder runs later, when the argument of SceneOf
  // is gone.
  return [names](engine::World& w, std::string&) {
    for (auto& n : names) w.CreateObject(n);
    return true;
  };
}

}  // namespace

TEST(Scenes, LoadSceneReplacesObjectsButKeepsPersistentOnes) {
  engine::World w;
  w.RegisterScene("Menu", [](engine::World& world, std::string&) {
    world.CreateObject("menu-item");
    world.CreateObject("manager")->AddComponent<Manager>();
    return true;
  });
  w.RegisterScene("Match", SceneOf({"arena"}));
  w.SetBuildOrder({"Menu", "Match"});
  EXPECT_EQ(w.FirstScene(), "Menu");
  std::vector<std::string> loaded;
  auto sub = w.sceneLoaded.Subscribe([&](const std::string& name) { loaded.push_back(name); });

  ASSERT_TRUE(w.LoadScene("Menu"));
  // Kept as a raw pointer to compare identities after the later loads; equality proves that the
  // same object survived, not a new one like it.
  auto* manager = w.Instance<Manager>();
  ASSERT_NE(manager, nullptr);
  w.Step(0.02);
  ASSERT_TRUE(w.LoadScene("Match"));
  EXPECT_EQ(w.activeScene(), "Match") << "outside a frame the load happens at once";
  w.Step(0.02);
  EXPECT_EQ(w.Find("menu-item"), nullptr);
  EXPECT_NE(w.Find("arena"), nullptr);
  EXPECT_EQ(w.Instance<Manager>(), manager) << "the manager survives the load";

  // Back to the menu: the scene's own manager is a duplicate and destroys itself.
  w.LoadScene("Menu");
  w.Step(0.02);
  EXPECT_EQ(w.Instance<Manager>(), manager);
  EXPECT_EQ(w.FindObjectsOfType<Manager>().size(), 1u);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Match", "Menu"}));
}

TEST(Scenes, LoadSceneInsideAFrameHappensAtItsEnd) {
  engine::World w;
  w.RegisterScene("A", SceneOf({"a"}));
  w.RegisterScene("B", SceneOf({"b"}));
  w.LoadScene("A");
  struct Loader : engine::Component {
    // The load is requested by a component on an object of the scene being replaced, so running it
    // at once would remove the object whose Update is still executing.
    void Update() override { world().LoadScene("B"); }
  };
  w.Find("a")->AddComponent<Loader>();
  w.Step(0.02);
  EXPECT_EQ(w.activeScene(), "B");
  EXPECT_NE(w.Find("b"), nullptr);
}

TEST(Scenes, UnknownSceneIsRefusedAndNothingChanges) {
  engine::World w;
  w.RegisterScene("A", SceneOf({"a"}));
  w.LoadScene("A");
  // Capturing starts after the valid load, so the message found belongs to the refused one.
  engine::LogCapture log;
  EXPECT_FALSE(w.LoadScene("Nope"));
  EXPECT_TRUE(log.Contains("\"Nope\" is not in the build"));
  EXPECT_EQ(w.activeScene(), "A");
  EXPECT_NE(w.Find("a"), nullptr);
}

TEST(Scenes, ApplicationQuitReachesComponentsAndSubscribers) {
  engine::World w;
  struct Quitter : engine::Component {
    bool* flag = nullptr;
    void OnApplicationQuit() override { *flag = true; }
  };
  bool componentSaw = false, eventSaw = false;
  // The flag must be set before Quit, since OnApplicationQuit writes through it without a null
  // check.
  w.CreateObject("q")->AddComponent<Quitter>()->flag = &componentSaw;
  auto sub = w.applicationQuitting.Subscribe([&] { eventSaw = true; });
  w.Quit();
  EXPECT_TRUE(componentSaw);
  EXPECT_TRUE(eventSaw);
  EXPECT_TRUE(w.quitRequested());
}

TEST(Worlds, SeveralRuntimesInOneProcessSeeOnlyTheirOwnState) {
  engine::World a, b, c;
  engine::World* worlds[] = {&a, &b, &c};
  int i = 0;
  for (auto* w : worlds) {
    // Three managers live in one process here, so a claim shared between worlds would make the
    // second and third see themselves as duplicates.
    auto* m = w->CreateObject("manager")->AddComponent<Manager>();
    m->generation = ++i;
    w->random().Seed(42);
    w->Service<Journal>().Add("world" + std::to_string(i));
  }
  // Stepped alternately on one virtual clock.
  for (int frame = 0; frame < 10; ++frame)
    for (auto* w : worlds) w->Step(1.0 / 60);
  // World k was given generation k + 1 and one journal line, so worlds[1] must answer 2 and
  // "world2".
  for (int k = 0; k < 3; ++k) {
    engine::World& w = *worlds[k];
    EXPECT_EQ(w.Instance<Manager>()->generation, k + 1);
    EXPECT_EQ(w.FindObjectsOfType<Manager>().size(), 1u);
    EXPECT_EQ(w.Service<Journal>().lines, (std::vector<std::string>{"world" + std::to_string(k + 1)}));
    EXPECT_EQ(w.time().frameCount(), 10);
  }
  // Inside a frame, the static accessor answers the world being stepped.
  struct Probe : engine::Component {
    int seen = 0;
    // Takes no world argument, so the result depends on which world is being stepped at that
    // moment.
    void Update() override { seen = engine::Instance<Manager>()->generation; }
  };
  auto* pb = b.CreateObject("probe")->AddComponent<Probe>();
  auto* pc = c.CreateObject("probe")->AddComponent<Probe>();
  b.Step(0.02);
  c.Step(0.02);
  EXPECT_EQ(pb->seen, 2);
  EXPECT_EQ(pc->seen, 3);
  // No world remains current once a step has returned.
  EXPECT_EQ(engine::World::Current(), nullptr);
  // Same seed, same sequence; the worlds do not share a source.
  EXPECT_EQ(a.random().Range(0, 1000000), b.random().Range(0, 1000000));
  // By now a has drawn twice and c not at all. Both started from seed 42, so differing numbers
  // show that draws in a leave c where it was.
  a.random().Range(0, 10);
  EXPECT_NE(a.random().NextUInt(), c.random().NextUInt());
}

TEST(Instantiate, ClonesTheTreeWithComponentFieldsIndependently) {
  engine::World w;
  auto* original = w.CreateObject("Crate");
  original->SetTag("Loot");
  original->SetLayer(7);
  auto* child = w.CreateObject("Lid", original);
  // The offset is local, so a clone placed at (10, 0, 0) without rotation must put its lid at (10,
  // 2, 0) in the world.
  child->transform().SetLocalPosition({0, 2, 0});
  auto* a = child->AddComponent<Authored>();
  a->hits = 9;
  a->label = "lid";
  a->mood = Mood::Sleepy;
  a->waves = {{1, 0.5f}, {2, 0.25f}};
  a->prices = {{"GOLD", 5}};
  a->tint = engine::Color(1, 0, 0, 0.5f);

  auto* clone = w.Instantiate(*original, engine::Vec3(10, 0, 0), engine::Quat(1, 0, 0, 0));
  EXPECT_EQ(clone->name(), "Crate(Clone)");
  EXPECT_EQ(clone->tag(), "Loot");
  EXPECT_EQ(clone->layer(), 7);
  auto* lid = clone->transform().Find("Lid");
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(lid->position(), engine::Vec3(10, 2, 0));
  auto* copy = lid->gameObject().GetComponent<Authored>();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, a);
  EXPECT_EQ(copy->hits, 9);
  EXPECT_EQ(copy->label, "lid");
  EXPECT_EQ(copy->mood, Mood::Sleepy);
  ASSERT_EQ(copy->waves.size(), 2u);
  EXPECT_EQ(copy->waves[1].count, 2);
  EXPECT_EQ(copy->prices.at("GOLD"), 5);
  EXPECT_EQ(copy->tint, a->tint);
  // Changing a nested element of the copy would show through in the original if the vector's
  // storage were shared.
  copy->waves[0].count = 100;
  EXPECT_EQ(a->waves[0].count, 1) << "instances are independent";
}

TEST(Fields, ReadReportsEveryProblemWithItsPath) {
  Authored a;
  // Mixes good and bad values on purpose. The integer 3 is accepted for the float speed, while 1.5
  // is refused for the integer count.
  auto source = nlohmann::json::parse(R"({
    "hits": "many", "speed": 3, "mood": "Furious", "waves": [{"count": 4}, {"count": 1.5}],
    "offset": [1, 2], "tint": "#ff000080", "colour": 1
  })");
  auto errors = engine::ReadComponentFields(a, source);
  std::vector<std::string> got;
  for (auto& e : errors) got.push_back(e.path + ": " + e.message);
  // Errors come in the order of VisitFields, not of the JSON text: offset is reported before mood
  // although it is written after it. The unknown key comes last.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "/hits: expected an integer, found a string",
                     "/offset: expected 3 numbers, found 2",
                     "/mood: unknown value \"Furious\" (one of: Calm, Angry, Sleepy)",
                     "/waves/1/count: expected an integer, found a number",
                     "/colour: unknown field \"colour\"",
                 }));
  EXPECT_EQ(a.hits, 1) << "a bad value keeps the default";
  EXPECT_FLOAT_EQ(a.speed, 3.f);
  // The bad count in the second wave costs neither that element nor the first one.
  ASSERT_EQ(a.waves.size(), 2u);
  EXPECT_EQ(a.waves[0].count, 4);
  EXPECT_FLOAT_EQ(a.waves[0].delay, 1.5f) << "a missing field keeps the default";
  // The last two hex digits are alpha: 0x80 is 128, so about 0.502.
  EXPECT_NEAR(a.tint.a, 128 / 255.f, 1e-6);
}

TEST(Fields, EnumNamesFollowExplicitValues) {
  // The argument only selects the enum by its type; its value plays no part in the list that is
  // checked.
  auto names = EnumNames(Mood{});
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1].name, "Angry");
  EXPECT_EQ(names[1].value, 5);
  EXPECT_EQ(names[2].value, 6);
}
