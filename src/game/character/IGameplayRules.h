#pragma once
// What a character asks of its match's gameplay manager: the settings it reads (bases, caps, curves,
// times), the attribute offers, where it spawns, and whether it may attack, be hurt or respawn. The
// gameplay manager of a match scene registers itself as its World's rules while it lives; where none
// is registered (menus, tests without a match) characters read GameplaySettings::Defaults() and are
// allowed everything.
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class Component;
class World;
}  // namespace engine

namespace game {

class BaseNetworkGameCharacter;
class CharacterAttributes;
struct GameplaySettings;

class IGameplayRules {
 public:
  virtual ~IGameplayRules() = default;

  virtual const GameplaySettings& Settings() const = 0;
  // The attribute offer of that asset name in this match, or nullptr.
  virtual const CharacterAttributes* FindAttribute(const std::string& name) const = 0;
  // Every attribute offer of this match as (asset name, random weight), for a bot's pick; none unless
  // the rules have offers.
  virtual std::vector<std::pair<std::string, int>> AttributeWeights() const { return {}; }
  virtual engine::Vec3 GetCharacterSpawnPosition(const BaseNetworkGameCharacter& character) const = 0;
  virtual bool CanRespawn(const BaseNetworkGameCharacter& character) const = 0;
  virtual bool CanAttack(const BaseNetworkGameCharacter& character) const = 0;
  // attacker may be nullptr (it left the match).
  virtual bool CanReceiveDamage(const BaseNetworkGameCharacter& damageReceiver,
                                const BaseNetworkGameCharacter* attacker) const = 0;

  // The World's rules, or nullptr.
  static IGameplayRules* Find(engine::World& world);
  // `owner` is the component implementing `rules`; the registration ends when it is destroyed or
  // unregisters. A later registration replaces an earlier one.
  static void Register(engine::World& world, engine::Component& owner, IGameplayRules& rules);
  static void Unregister(engine::World& world, const engine::Component& owner);
};

}  // namespace game
