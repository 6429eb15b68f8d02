/*
 * Buys products against a save whose balances each test sets, then reads back the balances, the
 * purchased names and the reported result. A test fills in a product's prices and option first,
 * because the price list is built on first use and kept. CanBuy and Buy are checked side by side,
 * since a purchase should succeed exactly when CanBuy agreed beforehand. Packages, price texts,
 * purchase hooks and a world without a manager follow, each in a fresh world so that no balance or
 * purchase carries over.
 */
#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "game/economy/InGamePackageData.h"
#include "game/economy/MonetizationUtils.h"

using economy_test::ManagerWorld;
using game::InGamePackageData;
using game::InGameProductData;
using game::MonetizationManager;
using game::PricesOption;

namespace {

// Records what a purchase reported. The called flag tells a refusal apart from a callback that did
// not run, since both leave success false.
struct Purchase {
  bool called = false;
  bool success = false;
  std::string message;
  game::BaseProductData::BuyCallback Callback() {
    // The lambda keeps a pointer to this object, so the Purchase has to stay in place until the
    // callback has run. Here Buy reports before it returns, so a local variable is enough.
    return [this](bool ok, const std::string& m) {
      called = true;
      success = ok;
      message = m;
    };
  }
};

// 100 A (primary) or 50 B.
InGameProductData* PricedProduct(ManagerWorld& env, PricesOption option, const std::string& id = "Sword") {
  auto* p = env.AddProduct(id);
  // Set before the first CanBuy or Buy, because later changes to the price fields are ignored once
  // the list exists.
  p->pricesOption = option;
  p->price = {"A", 100};
  p->prices = {{"B", 50}};
  return p;
}

}  // namespace

// With Alternative one price is enough, and they are tried in list order with the primary price
// first. A balance equal to the price suffices, as 100 A shows, while 99 A and 49 B are each one
// short and nothing is charged.
TEST(InGameProduct, AlternativePricesChargeTheFirstAffordableOne) {
  struct Case {
    int a, b;
    bool canBuy;
    int aAfter, bAfter;
  } cases[] = {
      {60, 60, true, 60, 10},      // only B affordable
      {200, 200, true, 100, 200},  // A comes first
      {100, 0, true, 0, 0},
      {99, 49, false, 99, 49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " A, " + std::to_string(c.b) + " B");
    ManagerWorld env;
    auto* p = PricedProduct(env, PricesOption::Alternative);
    env.save().SetCurrency("A", c.a);
    env.save().SetCurrency("B", c.b);
    EXPECT_EQ(p->CanBuy(), c.canBuy);
    Purchase r;
    p->Buy(r.Callback());
    // A refused purchase also reports, so a caller waiting for the answer is not left hanging.
    EXPECT_TRUE(r.called);
    EXPECT_EQ(r.success, c.canBuy);
    EXPECT_EQ(r.message, c.canBuy ? "" : "Cannot buy item.");
    EXPECT_EQ(env.save().GetCurrency("A"), c.aAfter);
    EXPECT_EQ(env.save().GetCurrency("B"), c.bAfter);
    EXPECT_EQ(p->IsBought(), c.canBuy);
  }
}

// With Requisite the balances are all checked before one is charged: 100 A and 49 B leave both
// untouched although A alone would be covered. With 250 A and 70 B the purchase takes 100 and 50.
TEST(InGameProduct, RequisitePricesAreAllPaidTogether) {
  struct Case {
    int a, b;
    bool canBuy;
    int aAfter, bAfter;
  } cases[] = {
      {100, 49, false, 100, 49}, {100, 50, true, 0, 0}, {250, 70, true, 150, 20}, {0, 500, false, 0, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " A, " + std::to_string(c.b) + " B");
    ManagerWorld env;
    auto* p = PricedProduct(env, PricesOption::Requisite);
    env.save().SetCurrency("A", c.a);
    env.save().SetCurrency("B", c.b);
    EXPECT_EQ(p->CanBuy(), c.canBuy);
    // Naming a currency changes nothing for Requisite: every price is needed.
    EXPECT_EQ(p->CanBuy("B"), c.canBuy);
    Purchase r;
    // Although B is named, the 100 A are charged as well.
    p->Buy("B", r.Callback());
    EXPECT_EQ(r.success, c.canBuy);
    EXPECT_EQ(env.save().GetCurrency("A"), c.aAfter);
    EXPECT_EQ(env.save().GetCurrency("B"), c.bAfter);
  }
}

// The two options treat an empty list in opposite ways. Requisite asks whether all prices are
// covered, which holds for none, so the product is free. Alternative needs one price it can pay
// and finds none.
TEST(InGameProduct, EmptyPriceLists) {
  ManagerWorld env;
  auto* free = env.AddProduct("Free");
  free->pricesOption = PricesOption::Requisite;
  auto* never = env.AddProduct("Never");
  never->pricesOption = PricesOption::Alternative;
  EXPECT_TRUE(free->CanBuy());
  EXPECT_FALSE(never->CanBuy());
  Purchase a, b;
  free->Buy(a.Callback());
  never->Buy(b.Callback());
  EXPECT_TRUE(a.success);
  EXPECT_FALSE(b.success);
  EXPECT_TRUE(free->IsBought());
  EXPECT_FALSE(never->IsBought());
}

TEST(InGameProduct, BuyingWithANamedCurrency) {
  ManagerWorld env;
  auto* p = PricedProduct(env, PricesOption::Alternative);
  // A stays at zero, so the two checks that follow differ by the named currency alone.
  env.save().SetCurrency("B", 50);
  EXPECT_TRUE(p->CanBuy("B"));
  EXPECT_FALSE(p->CanBuy("A"));
  // GOLD is registered by the fixture, so this refusal comes from the product's own price list and
  // not from an unknown currency.
  EXPECT_FALSE(p->CanBuy("GOLD")) << "not among the product's prices";
  env.save().SetCurrency("GOLD", 1000000);
  EXPECT_FALSE(p->CanBuy("GOLD")) << "whatever the balance";
  Purchase refused;
  p->Buy("GOLD", refused.Callback());
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.message, "Cannot buy item.");
  Purchase r;
  p->Buy("B", r.Callback());
  EXPECT_TRUE(r.success);
  EXPECT_EQ(env.save().GetCurrency("B"), 0);
  EXPECT_EQ(env.save().GetCurrency("GOLD"), 1000000);
  EXPECT_TRUE(p->IsBought());
}

TEST(InGameProduct, CanBuyOnlyOnce) {
  for (bool once : {true, false}) {
    SCOPED_TRACE(once);
    ManagerWorld env;
    auto* p = PricedProduct(env, PricesOption::Alternative);
    p->canBuyOnlyOnce = once;
    env.save().SetCurrency("A", 1000);
    Purchase first, second;
    p->Buy(first.Callback());
    p->Buy(second.Callback());
    EXPECT_TRUE(first.success);
    EXPECT_EQ(second.success, !once);
    EXPECT_EQ(second.message, once ? "Cannot buy item." : "");
    // Starting from 1000, one purchase at 100 leaves 900 and two leave 800.
    EXPECT_EQ(env.save().GetCurrency("A"), once ? 900 : 800);
    EXPECT_EQ(p->CanBuy("A"), !once);
    // A second successful purchase charges again but does not add the name twice.
    EXPECT_EQ(env.save().GetPurchasedItems().itemNames, std::vector<std::string>{"Sword"});
  }
}

TEST(InGameProduct, PackagesGrantTheirCurrenciesAndNestedContents) {
  ManagerWorld env;
  auto* hat = env.AddProduct("Hat");
  auto* boots = env.AddProduct("Boots");
  auto* inner = env.AddProduct<InGamePackageData>("StarterKit");
  inner->currencies = {{"B", 5}};
  inner->items = {engine::AssetRef<InGameProductData>(boots)};
  auto* bundle = env.AddProduct<InGamePackageData>("MegaBundle");
  bundle->price = {"A", 100};
  bundle->currencies = {{"A", 500}};
  bundle->items = {engine::AssetRef<InGameProductData>(hat), engine::AssetRef<InGameProductData>(inner)};
  // Exactly the price, so the 500 A inside the package are not needed to pay for it. The balance
  // goes from 100 to 0 and then to 500.
  env.save().SetCurrency("A", 100);
  Purchase r;
  bundle->Buy(r.Callback());
  ASSERT_TRUE(r.success);
  EXPECT_EQ(env.save().GetCurrency("A"), 500) << "grew by 400";
  EXPECT_EQ(env.save().GetCurrency("B"), 5);
  // A package is recorded before its contents, and a nested package is unpacked where it stands in
  // the list, so Boots comes after StarterKit.
  EXPECT_EQ(env.save().GetPurchasedItems().itemNames,
            (std::vector<std::string>{"MegaBundle", "Hat", "StarterKit", "Boots"}));
  EXPECT_TRUE(hat->IsBought() && boots->IsBought() && inner->IsBought());
}

TEST(InGameProduct, APackageThatContainsItselfIsGrantedOnce) {
  ManagerWorld env;
  auto* loop = env.AddProduct<InGamePackageData>("Loop");
  // Requisite without prices makes the package free, so the 10 A at the end can come from its
  // contents alone.
  loop->pricesOption = PricesOption::Requisite;
  loop->currencies = {{"A", 10}};
  loop->items = {engine::AssetRef<InGameProductData>(loop)};
  // Created before the purchase so that the message logged while granting is captured.
  engine::LogCapture log;
  Purchase r;
  loop->Buy(r.Callback());
  EXPECT_TRUE(r.success);
  // One grant of 10. The inner reference to the same package is noticed and logged instead of
  // being followed again.
  EXPECT_EQ(env.save().GetCurrency("A"), 10);
  EXPECT_TRUE(log.Contains("contains itself"));
}

TEST(InGameProduct, PriceTextsUseDigitGroupingAndTheCurrencySymbol) {
  ManagerWorld env;
  auto* p = env.AddProduct("Armor");
  p->price = {"A", 1500};
  p->prices = {{"B", 1234567}, {"SILVER", 5}};
  // Without an id the text is made from the primary price: the grouped amount followed directly by
  // the currency's symbol.
  EXPECT_EQ(p->GetPriceText(), "1,500A");
  EXPECT_EQ(p->GetPriceText("B"), "1,234,567B");
  EXPECT_EQ(p->GetPriceText("GOLD"), "N/A") << "registered, but not a price of this product";
  EXPECT_EQ(p->GetPriceText("SILVER"), "N/A") << "a price, but not a registered currency";
  auto* odd = env.AddProduct("Odd");
  odd->price = {"SILVER", 10};
  EXPECT_EQ(odd->GetPriceText(), "N/A");
  // Grouping must not put a comma after the sign or before the first digit. The last case is
  // written as a subtraction because 2147483648 does not fit an int, and for the same reason a
  // formatter cannot simply negate the value as an int.
  struct Case {
    int amount;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {-1500, "-1,500"},
               {2147483647, "2,147,483,647"},
               {-2147483647 - 1, "-2,147,483,648"}};
  for (const auto& c : cases) EXPECT_EQ(InGameProductData::FormatAmount(c.amount), c.text);
}

TEST(InGameProduct, PricesAreBuiltOnceInInsertionOrder) {
  ManagerWorld env;
  auto* p = env.AddProduct("Bow");
  p->price = {"B", 10};
  p->prices = {{"A", 20}, {"", 99}, {"B", 30}, {"GOLD", 40}};
  // Built from B 10, A 20, the empty id, B 30 and GOLD 40: the empty id is dropped, and the second
  // B changes the amount in the first slot from 10 to 30.
  const InGameProductData::PriceList expected{{"B", 30}, {"A", 20}, {"GOLD", 40}};
  EXPECT_EQ(p->Prices(), expected) << "a repeated id keeps its first place and takes the later amount";
  p->price = {"GOLD", 1};
  p->prices.clear();
  EXPECT_EQ(p->Prices(), expected) << "never rebuilt";
}

// An unregistered currency cannot cover a price of 1, but a price of 0 is met even without a
// balance.
TEST(InGameProduct, AnUnregisteredPriceIsNeverAffordableUnlessFree) {
  ManagerWorld env;
  auto* p = env.AddProduct("Relic");
  p->price = {"SILVER", 1};
  EXPECT_FALSE(p->CanBuy());
  auto* gift = env.AddProduct("Gift");
  gift->price = {"SILVER", 0};
  EXPECT_TRUE(gift->CanBuy());
}

TEST(InGameProduct, OverrideHooksTakeTheWholePurchase) {
  ManagerWorld env;
  auto* p = PricedProduct(env, PricesOption::Alternative);
  env.save().SetCurrency("A", 1000);
  std::vector<std::string> calls;
  auto* hooks = InGameProductData::PurchaseHooks();
  // The hook replaces the balance check, the charge and the recording, and has to run the callback
  // itself. It captures calls by reference, so that vector must exist for as long as the hook can
  // run.
  hooks->OverrideBuyFunction = [&](InGameProductData& product, const game::BaseProductData::BuyCallback& cb) {
    calls.push_back("buy " + product.GetId());
    cb(false, "store says no");
  };
  hooks->OverrideBuyWithCurrencyIdFunction = [&](InGameProductData& product, const std::string& id,
                                                 const game::BaseProductData::BuyCallback&) {
    calls.push_back("buy " + product.GetId() + " with " + id);
  };
  Purchase r;
  p->Buy(r.Callback());
  // This overload goes to the second hook, which does not touch its callback, so a null one does
  // no harm here.
  p->Buy("A", nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"buy Sword", "buy Sword with A"}));
  EXPECT_EQ(r.message, "store says no");
  EXPECT_EQ(env.save().GetCurrency("A"), 1000);
  EXPECT_FALSE(p->IsBought());
}

TEST(InGameProduct, AMissingCallbackIsNotCalled) {
  ManagerWorld env;
  auto* p = PricedProduct(env, PricesOption::Alternative);
  env.save().SetCurrency("A", 100);
  p->Buy(nullptr);
  // The first call covers success without a callback and this one covers refusal, since B has a
  // balance of zero.
  p->Buy("B", nullptr);
  EXPECT_TRUE(p->IsBought());
  EXPECT_EQ(env.save().GetCurrency("A"), 0);
}

TEST(InGameProduct, RemovingAPurchaseAndTheHashId) {
  ManagerWorld env;
  auto* p = env.AddProduct("abc");
  // Records the product directly, with no price check and no charge.
  p->AddPurchasedItem();
  EXPECT_TRUE(p->IsBought());
  p->RemovePurchasedItem();
  EXPECT_FALSE(p->IsBought());
  // A fixed expected value, so a change to the hash shows up even if GetHashId and MakeHashId
  // change together.
  EXPECT_EQ(p->GetHashId(), 1099313834);
  EXPECT_EQ(p->GetHashId(), game::MonetizationUtils::MakeHashId(p->GetId()));
}

TEST(InGameProduct, WithoutAManagerNothingCanBeBought) {
  engine::World world;
  engine::WorldScope scope(world);
  // Added through Content directly because ManagerWorld would create a manager. The product still
  // has its id, but there is no save to pay from.
  auto* p = world.Service<engine::Content>().Add<InGameProductData>("Sword");
  EXPECT_EQ(p->GetId(), "Sword");
  EXPECT_EQ(MonetizationManager::Save(), nullptr);
  EXPECT_FALSE(p->CanBuy());
  EXPECT_FALSE(p->IsBought());
  Purchase r;
  p->Buy(r.Callback());
  EXPECT_FALSE(r.success);
  p->AddPurchasedItem();  // nothing to record it in, and no crash
}
