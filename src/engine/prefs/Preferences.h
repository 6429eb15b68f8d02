#pragma once
// The runtime's durable key-value preferences store (profile, balances, owned items, layouts,
// settings). Reach it as world.Service<engine::Preferences>(). Each key holds one kind of value (int,
// float or string); a get of a missing key, or of a key stored with another kind, answers the default.
// With a durable backend every set is committed before the call returns, so a crash loses nothing
// already written; Save() is a full durability barrier. Until a backend is attached the store lives
// in memory; the client attaches its profile's SQLite store (engine/prefs/ProfileStore.h).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using PreferenceValue = std::variant<int, float, std::string>;

// Where preferences live. Implementations: in memory (tests), SQLite (a profile on disk).
class PreferencesBackend {
 public:
  virtual ~PreferencesBackend() = default;
  virtual std::optional<PreferenceValue> Get(std::string_view key) const = 0;
  virtual void Set(std::string_view key, const PreferenceValue& value) = 0;
  virtual void Delete(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  virtual void Flush() = 0;
};

std::unique_ptr<PreferencesBackend> MakeMemoryPreferencesBackend();

class Preferences {
 public:
  Preferences();
  ~Preferences();

  void SetBackend(std::unique_ptr<PreferencesBackend> backend);
  PreferencesBackend& backend() { return *backend_; }

  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  void Save();

 private:
  std::unique_ptr<PreferencesBackend> backend_;
};

}  // namespace engine
