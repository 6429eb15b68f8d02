/*
 * Tests what the SQLite store of preferences owes beyond plain reads and writes: values survive
 * closing and sudden death of the process, unreadable files are moved aside unchanged, and a store
 * that cannot be made leaves preferences working in memory. The tests put real files in a
 * temporary directory, close or kill whoever wrote them, and open them again to compare. The last
 * ones check how a profile name and the environment turn into a data directory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "PrefsTestSupport.h"
#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "engine/prefs/ProfileStore.h"
#include "engine/prefs/SqlitePreferencesBackend.h"

using prefstest::ReadBytes;
using prefstest::TempDir;
using prefstest::WriteBytes;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<engine::Preferences> OpenPrefs(const std::string& file) {
  auto prefs = std::make_unique<engine::Preferences>();
  auto backend = engine::SqlitePreferencesBackend::Open(file);
  // An EXPECT, because GoogleTest's ASSERT macros work only in functions that return void.
  EXPECT_NE(backend, nullptr);
  prefs->SetBackend(std::move(backend));
  return prefs;
}

// Files in `dir` whose names start with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  // Searching backwards from position 0 can match only at the very start, so rfind acts as a
  // starts-with test.
  for (auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path().string());
  return out;
}

// What must survive of an unreadable store: its bytes, or for a directory the file inside it.
std::string Fingerprint(const std::string& path) {
  return fs::is_directory(path) ? "dir:" + ReadBytes(path + "/inside") : ReadBytes(path);
}

// A valid SQLite database that some other program made.
void MakeForeignDatabase(const std::string& file) {
  // The result is sound as a database but holds only a scores table, so the store has to turn it
  // down for its content, not for damage.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
}

}  // namespace

TEST(SqlitePreferences, EveryValueSurvivesCloseAndReopen) {
  TempDir dir;
  const std::string file = dir / "preferences.sqlite3";
  {
    // The block closes the first store, so the second one can get its values only from the file.
    auto prefs = OpenPrefs(file);
    prefs->SetInt("SaveSelectHead", 2);
    prefs->SetFloat("Camera_XRotation", 12.5f);
    prefs->SetString("SaveSelectWeapons", "0:2|1:5");
    prefs->SetInt("deleted", 1);
    prefs->DeleteKey("deleted");
  }
  auto prefs = OpenPrefs(file);
  EXPECT_EQ(prefs->GetInt("SaveSelectHead"), 2);
  EXPECT_EQ(prefs->GetFloat("Camera_XRotation"), 12.5f);
  EXPECT_EQ(prefs->GetString("SaveSelectWeapons"), "0:2|1:5");
  EXPECT_FALSE(prefs->HasKey("deleted"));
}

TEST(SqlitePreferences, TwoStoresOnOneFileSeeEachOthersWrites) {
  TempDir dir;
  // Both stores stay open together and nobody calls Save, so a value kept only inside one of them
  // would be missed by the other.
  auto a = OpenPrefs(dir / "p.sqlite3");
  auto b = OpenPrefs(dir / "p.sqlite3");
  a->SetInt("x", 1);
  EXPECT_EQ(b->GetInt("x"), 1);
  b->SetString("x", "two");
  EXPECT_EQ(a->GetString("x"), "two");
}

TEST(SqlitePreferences, SaveLeavesEverythingInTheDatabaseFileItself) {
  TempDir dir;
  auto prefs = OpenPrefs(dir / "p.sqlite3");
  for (int i = 0; i < 50; ++i) prefs->SetInt("k" + std::to_string(i), i);
  prefs->Save();
  // A copy of the main file alone, without the write-ahead log, already holds every value.
  fs::create_directory(dir / "copy");
  // Copied while prefs is still open, so it is Save, and not closing the store, that must have
  // moved the values into the main file.
  fs::copy_file(dir / "p.sqlite3", dir / "copy/p.sqlite3");
  auto copy = OpenPrefs(dir / "copy/p.sqlite3");
  for (int i = 0; i < 50; ++i) EXPECT_EQ(copy->GetInt("k" + std::to_string(i), -1), i);
}

TEST(SqlitePreferences, AChildKilledRightAfterASetLosesNothing) {
  TempDir dir;
  const std::string file = dir / "p.sqlite3";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    auto backend = engine::SqlitePreferencesBackend::Open(file);
    // _exit leaves at once. Returning from the test body instead would run TempDir's destructor in
    // the child and delete the directory the parent still needs.
    if (!backend) _exit(2);
    engine::Preferences prefs;
    prefs.SetBackend(std::move(backend));
    prefs.SetString("first", "written");
    // Tell the parent each set that has returned, until it kills us mid-stream.
    for (int i = 0;; ++i) {
      prefs.SetInt("key" + std::to_string(i), i);
      prefs.SetFloat("camera", static_cast<float>(i));
      // Sent only after both sets have returned, so a number i in the pipe means that key i and
      // the camera value i were accepted.
      if (write(report[1], &i, sizeof i) != sizeof i) _exit(3);
    }
  }
  // The parent gives up its own write end; otherwise read would wait forever if the child died
  // early, instead of reporting the end of the pipe.
  close(report[1]);
  int last = -1, value = 0;
  while (last < 300 && read(report[0], &value, sizeof value) == sizeof value) last = value;
  // SIGKILL cannot be caught, so the child gets no chance to save or close anything.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(report[0]);
  // Tells a child that was killed from one that left through _exit(2) or _exit(3).
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own with " << status;
  ASSERT_GE(last, 300);

  auto prefs = OpenPrefs(file);
  EXPECT_EQ(prefs->GetString("first"), "written");
  for (int i = 0; i <= last; ++i) ASSERT_EQ(prefs->GetInt("key" + std::to_string(i), -1), i) << "key" << i;
  // The child may have gone on after the last number the parent read, so camera can be ahead of
  // last but not behind it.
  EXPECT_GE(prefs->GetFloat("camera", -1.f), static_cast<float>(last));
}

TEST(SqlitePreferences, AValueSetJustBeforeSigkillIsThere) {
  TempDir dir;
  const std::string file = dir / "p.sqlite3";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto backend = engine::SqlitePreferencesBackend::Open(file);
    if (!backend) _exit(2);
    // Goes straight to the backend and is followed at once by the kill, with no Save or close in
    // between.
    backend->Set("SaveCurrency_COIN", 1250);
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(OpenPrefs(file)->GetInt("SaveCurrency_COIN"), 1250);
}

struct Unreadable {
  const char* label;
  std::function<void(const std::string& file)> make;
};

class UnreadableStores : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableStores, AreMovedAsideUntouchedAndAFreshStoreStarts) {
  TempDir dir;
  const std::string file = dir / "preferences.sqlite3";
  GetParam().make(file);
  // Taken before Open, which moves the old content to another name.
  const std::string before = Fingerprint(file);
  engine::LogCapture log;
  auto backend = engine::SqlitePreferencesBackend::Open(file);
  ASSERT_NE(backend, nullptr);
  const std::string aside = backend->movedAside();
  ASSERT_FALSE(aside.empty());
  // The new name only adds to the old one, so the old content stays in the same directory.
  EXPECT_EQ(aside.rfind(file + ".corrupt-", 0), 0u) << aside;
  EXPECT_EQ(Fingerprint(aside), before);  // nothing of the old file was lost or changed
  EXPECT_TRUE(log.Contains("moved it to " + aside)) << ::testing::PrintToString(log.Texts());
  backend->Set("fresh", 1);
  // Closes the fresh store, so that reopening shows its value really reached the file.
  backend.reset();
  auto reopened = OpenPrefs(file);
  EXPECT_EQ(reopened->GetInt("fresh"), 1);
  // Compared once more, because using and reopening the new store must not touch the old content
  // either.
  EXPECT_EQ(Fingerprint(aside), before);
}

// Each kind fails at another point. Garbage has no SQLite header, TruncatedHeader stops after 18
// of the header's 100 bytes, ForeignDatabase opens normally but belongs to another program,
// DamagedPages has an intact start, and a directory is no file at all.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableStores,
    ::testing::Values(
        Unreadable{"Garbage", [](const std::string& f) { WriteBytes(f, std::string(5000, 'x')); }},
        Unreadable{"TruncatedHeader",
                   [](const std::string& f) { WriteBytes(f, std::string("SQLite format 3\0\x10", 18)); }},
        Unreadable{"ForeignDatabase", [](const std::string& f) { MakeForeignDatabase(f); }},
        Unreadable{"DamagedPages",
                   [](const std::string& f) {
                     {
                       // 400 values of 100 bytes make at least 40,000 bytes, well over the 12,288
                       // needed below. The block closes the store before its file is read.
                       auto prefs = OpenPrefs(f);
                       for (int i = 0; i < 400; ++i)
                         prefs->SetString("key" + std::to_string(i), std::string(100, 'v'));
                     }
                     std::string bytes = ReadBytes(f);
                     ASSERT_GT(bytes.size(), 3u * 4096u);
                     // Overwrites bytes 4104 to 12287 and leaves the first 4096 alone, so the file
                     // still starts like a proper database and the damage lies deeper.
                     for (size_t i = 4096 + 8; i < 3 * 4096; ++i) bytes[i] = '\xff';
                     WriteBytes(f, bytes);
                   }},
        Unreadable{"ADirectoryInItsPlace",
                   [](const std::string& f) {
                     fs::create_directory(f);
                     WriteBytes(f + "/inside", "keep me");
                   }}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.label); });

TEST(SqlitePreferences, AStoreThatCannotBeCreatedLeavesPreferencesInMemory) {
  TempDir dir;
  // A plain file takes the place of a parent directory, so the profile directory below cannot be
  // created.
  WriteBytes(dir / "occupied", "a file where the data directory should be");
  engine::LogCapture log;
  engine::Preferences prefs;
  EXPECT_FALSE(engine::AttachProfileStore(prefs, dir / "occupied/profile"));
  EXPECT_TRUE(log.Contains("kept in memory only"));
  prefs.SetInt("still", 1);
  EXPECT_EQ(prefs.GetInt("still"), 1);
  EXPECT_EQ(ReadBytes(dir / "occupied"), "a file where the data directory should be");
  std::string error;
  // Open does not create missing parent directories. It returns null and puts the reason in error.
  EXPECT_EQ(engine::SqlitePreferencesBackend::Open(dir / "missing/dir/p.sqlite3", &error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(SqlitePreferences, AttachingAProfileCreatesItsDirectoryAndStore) {
  TempDir dir;
  engine::Preferences prefs;
  ASSERT_TRUE(engine::AttachProfileStore(prefs, dir / "a/b/default"));
  prefs.SetInt("x", 5);
  EXPECT_TRUE(fs::exists(dir / (std::string("a/b/default/") + engine::PREFERENCES_FILE_NAME)));
  // A second object attached to the same profile, while the first is still open, has to find the
  // stored value.
  engine::Preferences again;
  ASSERT_TRUE(engine::AttachProfileStore(again, dir / "a/b/default"));
  EXPECT_EQ(again.GetInt("x"), 5);
  // Opening a healthy store again must not move it aside.
  EXPECT_TRUE(FilesStartingWith(dir / "a/b/default", "preferences.sqlite3.corrupt").empty());
}

namespace {
// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the variable changes, since the pointer from getenv may not
    // stay valid after that.
    if (const char* old = std::getenv(name)) old_ = old;
    // Kept apart from old_, because a variable set to an empty string is not the same as one that
    // is not set.
    had_ = std::getenv(name) != nullptr;
    // A null value means that the variable is to be absent during the test.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name has to outlive this object, as a string literal does.
  const char* name_;
  std::string old_;
  bool had_ = false;
};
}  // namespace

// Each block restores the environment at its end, so the cases do not affect one another.
TEST(ProfileDirectories, FollowXdgDataHomeOrTheHomeDirectory) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(engine::ProfileDataDirectory("default"), "/data/xdg/arena/default");
    EXPECT_EQ(engine::ProfileDataDirectory("second-client_2"), "/data/xdg/arena/second-client_2");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(engine::ProfileDataDirectory("default"), "/home/player/.local/share/arena/default");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/dir");  // not absolute: ignored, as the XDG rules say
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(engine::ProfileDataDirectory("p"), "/home/player/.local/share/arena/p");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    // With neither variable there is no base directory: the answer is an empty string and error
    // says why.
    ScopedEnv home("HOME", nullptr);
    std::string error;
    EXPECT_EQ(engine::ProfileDataDirectory("p", &error), "");
    EXPECT_FALSE(error.empty());
  }
}

TEST(ProfileDirectories, ANameThatIsNotASingleSafeDirectoryNameIsRefused) {
  ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
  // The last entry has an explicit length of 4 so that its zero byte is part of the name; a check
  // that stopped there would see only "nul".
  const std::vector<std::string> names = {
      "",     ".",   "..",         "../other",           "a/b",
      "/etc", "a b", "semi;colon", std::string(65, 'a'), std::string("nul\0", 4)};
  for (const std::string& bad : names) {
    std::string error;
    EXPECT_EQ(engine::ProfileDataDirectory(bad, &error), "") << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // 64 characters are still accepted, so the 65 in the list are refused for their length alone.
  EXPECT_NE(engine::ProfileDataDirectory(std::string(64, 'a')), "");
}
