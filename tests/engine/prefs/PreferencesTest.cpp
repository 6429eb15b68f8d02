/*
 * Runs one set of tests on Preferences over two stores, one in memory and one in a SQLite file, so
 * that both give the same answers. The fixture builds the store named by the test parameter in a
 * fresh directory and hands it to a Preferences object, through which the tests then work. They
 * cover exact round trips, defaults for missing keys or other kinds, replacement and deletion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "PrefsTestSupport.h"
#include "engine/prefs/Preferences.h"
#include "engine/prefs/SqlitePreferencesBackend.h"

using prefstest::TempDir;

namespace {

// The same behaviour is owed by the in-memory store of tests and the durable store on disk.
struct Backend {
  // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  std::function<std::unique_ptr<engine::PreferencesBackend>(const TempDir&)> make;
};

class EveryBackend : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { prefs.SetBackend(GetParam().make(dir)); }
  // Declared before prefs, so it is destroyed after it and the directory outlives the object that
  // uses the store in it.
  TempDir dir;
  engine::Preferences prefs;
};

}  // namespace

TEST_P(EveryBackend, KeepsEachKindExactly) {
  const float negativeZero = -0.0f;
  // The length is given because the constructor would otherwise stop at the zero byte and keep
  // only "a".
  const std::string withNul("a\0b", 3);
  prefs.SetInt("min", std::numeric_limits<int>::min());
  prefs.SetInt("max", std::numeric_limits<int>::max());
  prefs.SetFloat("third", 1.f / 3.f);
  prefs.SetFloat("negzero", negativeZero);
  prefs.SetFloat("inf", std::numeric_limits<float>::infinity());
  prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  prefs.SetString("empty", "");
  prefs.SetString("nul", withNul);
  prefs.SetString("utf8", "Gast-0007 \xc3\xa9\xe2\x82\xac");
  // Used as a key, this text would end a quoted SQL literal if it were pasted into a statement; it
  // has to act as a plain key.
  prefs.SetString("quote'; DROP TABLE preferences; --", "x");
  EXPECT_EQ(prefs.GetInt("min", 1), std::numeric_limits<int>::min());
  EXPECT_EQ(prefs.GetInt("max", 1), std::numeric_limits<int>::max());
  EXPECT_EQ(prefs.GetFloat("third", 0), 1.f / 3.f);
  // -0 compares equal to 0, so only the sign bit shows that it was kept. NaN below needs isnan
  // because it is not equal even to itself.
  EXPECT_TRUE(std::signbit(prefs.GetFloat("negzero", 1)));
  EXPECT_EQ(prefs.GetFloat("inf", 0), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(prefs.GetFloat("nan", 0)));
  // A stored empty string is a value: the key exists and the default is not used.
  EXPECT_TRUE(prefs.HasKey("empty"));
  EXPECT_EQ(prefs.GetString("empty", "default"), "");
  EXPECT_EQ(prefs.GetString("nul"), withNul);
  EXPECT_EQ(prefs.GetString("utf8"), "Gast-0007 \xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(prefs.GetString("quote'; DROP TABLE preferences; --"), "x");
  EXPECT_EQ(prefs.GetInt("min", 1), std::numeric_limits<int>::min());
}

TEST_P(EveryBackend, MissingKeysAndOtherKindsAnswerTheDefault) {
  prefs.SetInt("i", 3);
  prefs.SetFloat("f", 2.5f);
  prefs.SetString("s", "text");
  EXPECT_EQ(prefs.GetInt("absent", 42), 42);
  EXPECT_EQ(prefs.GetFloat("absent", 4.5f), 4.5f);
  EXPECT_EQ(prefs.GetString("absent", "none"), "none");
  // Kinds are not converted: the stored 3 read as a float gives the default 7.5, not 3.0.
  EXPECT_EQ(prefs.GetFloat("i", 7.5f), 7.5f);
  EXPECT_EQ(prefs.GetString("i", "d"), "d");
  EXPECT_EQ(prefs.GetInt("f", -1), -1);
  EXPECT_EQ(prefs.GetString("f", "d"), "d");
  EXPECT_EQ(prefs.GetInt("s", -1), -1);
  EXPECT_EQ(prefs.GetFloat("s", -1.f), -1.f);
  EXPECT_TRUE(prefs.HasKey("i"));
  EXPECT_FALSE(prefs.HasKey("absent"));
}

TEST_P(EveryBackend, ASetReplacesTheValueAndItsKind) {
  prefs.SetInt("k", 1);
  prefs.SetInt("k", 2);
  EXPECT_EQ(prefs.GetInt("k"), 2);
  prefs.SetString("k", "now text");
  EXPECT_EQ(prefs.GetInt("k", -1), -1);
  EXPECT_EQ(prefs.GetString("k"), "now text");
}

TEST_P(EveryBackend, DeletesOneKeyOrAll) {
  prefs.SetInt("a", 1);
  prefs.SetInt("b", 2);
  prefs.DeleteKey("a");
  // Deleting a key that does not exist changes nothing.
  prefs.DeleteKey("never-there");
  EXPECT_FALSE(prefs.HasKey("a"));
  EXPECT_EQ(prefs.GetInt("b"), 2);
  prefs.DeleteAll();
  EXPECT_FALSE(prefs.HasKey("b"));
  // The store has to remain usable after everything was deleted.
  prefs.SetInt("c", 3);
  prefs.Save();
  EXPECT_EQ(prefs.GetInt("c"), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, EveryBackend,
    ::testing::Values(Backend{"Memory",
                              [](const TempDir&) { return engine::MakeMemoryPreferencesBackend(); }},
                      Backend{"Sqlite",
                              [](const TempDir& dir) -> std::unique_ptr<engine::PreferencesBackend> {
                                return engine::SqlitePreferencesBackend::Open(dir / "preferences.sqlite3");
                              }}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });
