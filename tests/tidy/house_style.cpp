// Names as the house writes them: scripts/tidy must find nothing here.
#include <coroutine>

namespace game_sample {

constexpr int MAX_EQUIPPABLE_WEAPON_AMOUNT = 3;

enum class WeaponKind { Melee, Ranged };
enum : int { KIND_INT = 1 };

struct Rect {
  float x = 0;
  Rect(float x_) : x(x_) {}
};

class CharacterEntity {
 public:
  static constexpr const char* SAVE_KEY = "Character";
  int selectWeaponIndex = 0;
  void ServerRespawn(int atIndex) { count_ = atIndex; }
  // An accessor may take the lower-case name of its field, count_ without the underscore, beside a
  // PascalCase method.
  int count() const { return count_; }

 private:
  int count_ = 0;
};

struct Pause {
  // The language fixes these three names: co_await looks them up as spelled, so they cannot follow
  // the PascalCase rule.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

int CountWeapons(const CharacterEntity& character) {
  // Constants local to a function keep lower case, unlike the namespace-level one above.
  static const int offset = 0;
  const int total = character.count() + offset;
  return total;
}

}  // namespace game_sample
