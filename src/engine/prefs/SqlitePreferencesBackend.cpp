#include "engine/prefs/SqlitePreferencesBackend.h"

#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// How each kind sits in the `kind` column. Floats are kept as their 32-bit pattern, so every value
// (negative zero and NaN included) reads back exactly as written.
enum Kind : int { KIND_INT = 0, KIND_FLOAT = 1, KIND_STRING = 2 };

constexpr int BUSY_TIMEOUT_MS = 2000;
constexpr const char* TABLE_SQL =
    "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL)";

std::string Message(sqlite3* db, int rc) {
  return db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
}

// A statement prepared once and reused; reset after every use.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { Finalize(); }
  bool Prepare(sqlite3* db, const char* sql) {
    Finalize();
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
  }
  void Finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

// Runs `sql` and answers the first column of its first row as text ("" when there is none).
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& error) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(s, 0);
      out = text ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out.clear();
      rc = SQLITE_OK;
    }
  }
  if (rc != SQLITE_OK) error = Message(db, rc);
  sqlite3_finalize(s);
  return rc == SQLITE_OK;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
  return buffer;
}

// Moves the store and its journal files out of the way; answers the new path of the store, or "".
std::string MoveAside(const std::string& file, std::string& error) {
  const std::string base = file + ".corrupt-" + UtcStamp();
  std::string target = base;
  std::error_code ec;
  for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
    target = base + "-" + std::to_string(n);
  fs::rename(file, target, ec);
  if (ec) {
    error = "cannot move it aside: " + ec.message();
    return {};
  }
  // A journal left beside the store belongs to it: it goes along, or SQLite would apply it to the new store.
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    if (fs::exists(file + suffix, ec)) fs::rename(file + suffix, target + suffix, ec);
  return target;
}

}  // namespace

struct SqlitePreferencesBackend::Impl {
  std::string file;
  std::string movedAside;
  sqlite3* db = nullptr;
  Statement get, set, remove, removeAll;
  // Written since the last durability barrier: a Save with nothing new costs no disk flush.
  bool unsynced = false;

  ~Impl() { Close(); }

  void Close() {
    // Statements first: a connection with live statements does not close.
    for (Statement* s : {&get, &set, &remove, &removeAll}) s->Finalize();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  // Opens an existing or new database and checks that it is a sound preferences store, writing nothing
  // before the checks pass. `unreadable` tells a bad file (to move aside) from a failure to open at all.
  bool OpenChecked(std::string& error, bool& unreadable) {
    unreadable = false;
    std::error_code ec;
    const bool existed = fs::exists(file, ec);
    int rc = sqlite3_open_v2(file.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      error = Message(db, rc);
      unreadable = existed;
      return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    std::string check;
    if (!QueryText(db, "PRAGMA quick_check", check, error)) {
      unreadable = existed;
      return false;
    }
    if (check != "ok") {
      error = "integrity check failed: " + check;
      unreadable = true;
      return false;
    }
    std::string tables;
    if (!QueryText(db, "SELECT group_concat(name) FROM sqlite_schema WHERE type = 'table'", tables, error)) {
      unreadable = existed;
      return false;
    }
    if (!tables.empty() && tables != "preferences") {
      error = "not a preferences store (tables: " + tables + ")";
      unreadable = true;
      return false;
    }
    // WAL commits without rewriting the database file each time; NORMAL syncing keeps each commit safe
    // from a killed process, and Flush's checkpoint makes them safe from a power loss.
    std::string mode;
    if (!QueryText(db, "PRAGMA journal_mode=WAL", mode, error)) return false;
    if (!Exec(db, "PRAGMA synchronous=NORMAL", error)) return false;
    if (tables.empty() && !Exec(db, TABLE_SQL, error)) return false;
    if (!get.Prepare(db, "SELECT kind, value FROM preferences WHERE key = ?1") ||
        !set.Prepare(db, "INSERT OR REPLACE INTO preferences (key, kind, value) VALUES (?1, ?2, ?3)") ||
        !remove.Prepare(db, "DELETE FROM preferences WHERE key = ?1") ||
        !removeAll.Prepare(db, "DELETE FROM preferences")) {
      error = "not a preferences store: " + Message(db, SQLITE_ERROR);
      unreadable = true;
      return false;
    }
    return true;
  }

  void Step(sqlite3_stmt* s, std::string_view what, std::string_view key) {
    unsynced = true;
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
      Log::Error("[Preferences] cannot {} \"{}\" in {}: {}", what, key, file, Message(db, rc));
  }
};

SqlitePreferencesBackend::SqlitePreferencesBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqlitePreferencesBackend::~SqlitePreferencesBackend() = default;

std::unique_ptr<SqlitePreferencesBackend> SqlitePreferencesBackend::Open(const std::string& file,
                                                                         std::string* errorOut) {
  auto impl = std::make_unique<Impl>();
  impl->file = file;
  std::string error;
  bool unreadable = false;
  if (!impl->OpenChecked(error, unreadable)) {
    impl->Close();
    if (!unreadable) {
      if (errorOut) *errorOut = "cannot open the preferences store " + file + ": " + error;
      return nullptr;
    }
    std::string moveError;
    const std::string aside = MoveAside(file, moveError);
    if (aside.empty()) {
      Log::Error("[Preferences] the store {} is unreadable ({}) and {}; it is left untouched", file, error,
                 moveError);
      if (errorOut)
        *errorOut = "the preferences store " + file + " is unreadable (" + error + ") and " + moveError;
      return nullptr;
    }
    Log::Error("[Preferences] the store {} is unreadable ({}); moved it to {} and started a fresh store",
               file, error, aside);
    impl->movedAside = aside;
    if (!impl->OpenChecked(error, unreadable)) {
      impl->Close();
      if (errorOut) *errorOut = "cannot start a fresh preferences store " + file + ": " + error;
      return nullptr;
    }
  }
  return std::unique_ptr<SqlitePreferencesBackend>(new SqlitePreferencesBackend(std::move(impl)));
}

const std::string& SqlitePreferencesBackend::file() const {
  return impl_->file;
}
const std::string& SqlitePreferencesBackend::movedAside() const {
  return impl_->movedAside;
}

std::optional<PreferenceValue> SqlitePreferencesBackend::Get(std::string_view key) const {
  sqlite3_stmt* s = impl_->get.get();
  Reset reset{s};
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE)
      Log::Error("[Preferences] cannot read \"{}\" from {}: {}", key, impl_->file, Message(impl_->db, rc));
    return std::nullopt;
  }
  const int64_t raw = sqlite3_column_int64(s, 1);
  switch (sqlite3_column_int(s, 0)) {
    case KIND_INT:
      if (raw < std::numeric_limits<int>::min() || raw > std::numeric_limits<int>::max()) return std::nullopt;
      return PreferenceValue(static_cast<int>(raw));
    case KIND_FLOAT:
      return PreferenceValue(std::bit_cast<float>(static_cast<uint32_t>(raw)));
    case KIND_STRING: {
      const void* bytes = sqlite3_column_blob(s, 1);
      const int size = sqlite3_column_bytes(s, 1);
      return PreferenceValue(
          std::string(bytes ? static_cast<const char*>(bytes) : "", static_cast<size_t>(size)));
    }
    default:
      return std::nullopt;  // written by something else; reads as missing
  }
}

void SqlitePreferencesBackend::Set(std::string_view key, const PreferenceValue& value) {
  sqlite3_stmt* s = impl_->set.get();
  Reset reset{s};
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_int(s, 2, KIND_INT);
    sqlite3_bind_int64(s, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_int(s, 2, KIND_FLOAT);
    sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(*f));
  } else {
    const std::string& text = std::get<std::string>(value);
    sqlite3_bind_int(s, 2, KIND_STRING);
    // A blob keeps every byte as given; an empty string still needs a non-null value.
    sqlite3_bind_blob(s, 3, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  impl_->Step(s, "store", key);
}

void SqlitePreferencesBackend::Delete(std::string_view key) {
  sqlite3_stmt* s = impl_->remove.get();
  Reset reset{s};
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  impl_->Step(s, "delete", key);
}

void SqlitePreferencesBackend::DeleteAll() {
  sqlite3_stmt* s = impl_->removeAll.get();
  Reset reset{s};
  impl_->Step(s, "delete", "every key");
}

void SqlitePreferencesBackend::Flush() {
  if (!impl_->unsynced) return;
  int logFrames = 0, done = 0;
  // The checkpoint syncs the log, copies it into the database file and syncs that too.
  const int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &done);
  if (rc == SQLITE_OK)
    impl_->unsynced = false;
  else if (rc != SQLITE_BUSY)
    Log::Error("[Preferences] cannot flush {}: {}", impl_->file, Message(impl_->db, rc));
}

}  // namespace engine
