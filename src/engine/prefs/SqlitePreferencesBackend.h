#pragma once
// The durable preferences store of one profile: a SQLite database file. Every Set, Delete and DeleteAll
// is its own committed transaction before the call returns, so a process killed at any moment loses
// nothing already written; Flush() (Preferences::Save) also makes every earlier write survive a power
// loss. Reads go to the file, so two processes on one profile see each other's writes.
//
// A file that cannot be opened as a store (not a database, corrupt, another program's database) is
// never written to: Open moves it aside to "<file>.corrupt-<UTC time>", logs an error naming both paths,
// and starts a fresh store in its place.
#include <memory>
#include <string>

#include "engine/prefs/Preferences.h"

namespace engine {

class SqlitePreferencesBackend final : public PreferencesBackend {
 public:
  // The store in `file` (created when missing). nullptr, with the reason in `error`, only when no store
  // can be started there at all (for instance an unwritable directory).
  static std::unique_ptr<SqlitePreferencesBackend> Open(const std::string& file,
                                                        std::string* error = nullptr);
  ~SqlitePreferencesBackend() override;

  std::optional<PreferenceValue> Get(std::string_view key) const override;
  void Set(std::string_view key, const PreferenceValue& value) override;
  void Delete(std::string_view key) override;
  void DeleteAll() override;
  void Flush() override;

  const std::string& file() const;
  // Where an unreadable store was moved by Open, "" when there was none.
  const std::string& movedAside() const;

  struct Impl;

 private:
  explicit SqlitePreferencesBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
