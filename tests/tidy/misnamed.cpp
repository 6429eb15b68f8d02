// One slip of each house rule: scripts/tidy must report every name marked below.
namespace game_sample {

constexpr int maxWeapons = 3;  // constant

struct weapon_data {  // class
  int Damage = 0;     // public field
};

class Character {
 public:
  void server_respawn() {}  // method

 private:
  int count = 0;  // private field without its trailing _
};

void apply_damage() {}  // function

}  // namespace game_sample
