/*
 * Forwards typed preference calls to a replaceable backend and checks the stored kind on the way
 * out. The setters wrap a value in the variant and hand it over; the getters unwrap it only when
 * it holds the requested type. A store in memory is there from construction, so calls work before
 * SetBackend.
 */
#include "engine/prefs/Preferences.h"

#include <map>

namespace engine {

namespace {
class MemoryBackend final : public PreferencesBackend {
 public:
  std::optional<PreferenceValue> Get(std::string_view key) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  // Replaces the old value together with its kind, so a key can change from int to string.
  void Set(std::string_view key, const PreferenceValue& value) override { values_[std::string(key)] = value; }
  void Delete(std::string_view key) override {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
  }
  void DeleteAll() override { values_.clear(); }
  void Flush() override {}

 private:
  // std::less<> lets find take a string_view without building a std::string for each lookup.
  std::map<std::string, PreferenceValue, std::less<>> values_;
};
}  // namespace

std::unique_ptr<PreferencesBackend> MakeMemoryPreferencesBackend() {
  return std::make_unique<MemoryBackend>();
}

Preferences::Preferences() : backend_(MakeMemoryPreferencesBackend()) {}
Preferences::~Preferences() = default;

// A null backend is ignored, so backend_ stays usable. Values held by the old backend are dropped
// with it, not carried over.
void Preferences::SetBackend(std::unique_ptr<PreferencesBackend> backend) {
  if (backend) backend_ = std::move(backend);
}

void Preferences::SetInt(std::string_view key, int value) {
  backend_->Set(key, value);
}
void Preferences::SetFloat(std::string_view key, float value) {
  backend_->Set(key, value);
}
void Preferences::SetString(std::string_view key, std::string_view value) {
  backend_->Set(key, std::string(value));
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto v = backend_->Get(key);
  // Kinds are not converted: a key stored by SetFloat as 3.0 answers defaultValue here.
  return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  auto v = backend_->Get(key);
  return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto v = backend_->Get(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string(defaultValue);
}

bool Preferences::HasKey(std::string_view key) const {
  // True for any kind, so a typed get may still answer its default for a key that exists.
  return backend_->Get(key).has_value();
}
void Preferences::DeleteKey(std::string_view key) {
  backend_->Delete(key);
}
void Preferences::DeleteAll() {
  backend_->DeleteAll();
}
void Preferences::Save() {
  backend_->Flush();
}

}  // namespace engine
