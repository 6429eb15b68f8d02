// Balance reads of the plain and the encrypted save (the encrypted one decrypts on every read, and the
// shop asks CanBuy of every listed product), and encrypted writes with their fresh IV, so the cost of
// choosing the encrypted save is visible as a ratio.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "game/economy/AesPreferencesMonetizationSave.h"
#include "game/economy/InGameProductData.h"
#include "game/economy/MonetizationManager.h"
#include "game/economy/PreferencesMonetizationSave.h"

namespace {

constexpr const char* SALT = "0123456789abcdef0123456789abcdef";

class Economy {
 public:
  engine::World world;
  engine::WorldScope scope{world};
  game::InGameProductData* product = nullptr;

  explicit Economy(bool encrypted) {
    {
      engine::World::ConstructionScope c(world);
      auto* o = world.CreateObject("Monetization");
      auto* m = o->AddComponent<game::MonetizationManager>();
      m->currencies = {{"GOLD", 500, "Gold", "G"}, {"GEM", 10, "Gems", "D"}};
      if (encrypted)
        o->AddComponent<game::AesPreferencesMonetizationSave>()->salt = SALT;
      else
        o->AddComponent<game::PreferencesMonetizationSave>();
    }
    save().SetCurrency("GOLD", 1234567);
    product = world.Service<engine::Content>().Add<game::InGameProductData>("Sword");
    product->price = {"GOLD", 2000000};  // unaffordable: CanBuy reads both balances
    product->prices = {{"GEM", 50}};
  }
  game::BaseMonetizationSave& save() { return *game::MonetizationManager::Save(); }
};

void BM_GetCurrency(benchmark::State& state) {
  Economy e(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(e.save().GetCurrency("GOLD"));
  state.SetLabel(state.range(0) ? "aes" : "plain");
  state.counters["reads/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetCurrency)->Arg(0)->Arg(1);

void BM_CanBuyTwoPrices(benchmark::State& state) {
  Economy e(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(e.product->CanBuy());
  state.SetLabel(state.range(0) ? "aes" : "plain");
}
BENCHMARK(BM_CanBuyTwoPrices)->Arg(0)->Arg(1);

void BM_AddCurrency(benchmark::State& state) {
  Economy e(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(e.save().AddCurrency("GOLD", 1));
  state.SetLabel(state.range(0) ? "aes" : "plain");
}
BENCHMARK(BM_AddCurrency)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
