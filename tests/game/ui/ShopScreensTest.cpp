// The shop's building blocks on their own: lists with dividers, filters, entries, currency displays
// and the unlock sort, built from the game's own entry templates over products made for each test.
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/GameRuntime.h"
#include "game/data/ItemData.h"
#include "game/data/WeaponData.h"
#include "game/economy/BaseMonetizationSave.h"
#include "game/economy/InGameProductData.h"
#include "game/economy/MonetizationManager.h"
#include "game/ui/UIFilterUnlockItemList.h"
#include "game/ui/UIInGameCurrency.h"
#include "game/ui/UIInGameProductData.h"
#include "game/ui/UIProductFilter.h"
#include "game/ui/UIProductList.h"

namespace {

// Builds product lists from the game's entry and divider templates over products made in each
// test, and checks grouping, filtering, buying, currency text and sorting. SetUp prepares a
// headless client with preferences in memory and instantiates the Monetization template, before
// any test touches the save. Tests make products first, then a list over them; a list is complete
// as soon as List returns, whereas filter labels, buy buttons, currency texts and the unlock sort
// need a world step before they are read.
struct Shop : ::testing::Test {
  engine::World world;
  engine::WorldScope scope{world};

  void SetUp() override {
    game::ClientOptions options;
    options.headless = true;
    options.inMemoryPreferences = true;
    ASSERT_TRUE(game::SetUpClient(world, options));
    ASSERT_NE(world.InstantiateTemplate("Monetization"), nullptr);
  }
  game::BaseMonetizationSave* save() { return game::MonetizationManager::Save(); }

  // The id doubles as the title, and the product is added to this world's content. The price is in
  // GOLD, 100 unless the test gives another.
  game::InGameProductData* Product(const std::string& id, const std::string& category, int gold = 100) {
    auto* p = world.Service<engine::Content>().Add<game::InGameProductData>(id);
    p->title = id;
    p->category = category;
    p->price = {"GOLD", gold};
    return p;
  }
  // A list over the game's entry and divider templates, built when it wakes.
  game::UIProductList* List(const std::vector<game::BaseProductData*>& products, bool merge = false) {
    // Holds back the wake-up until the function returns, so the list finds its templates, merge
    // flag and products already set. Without it the component would wake on being added, with none
    // of them.
    engine::World::ConstructionScope construction(world);
    auto* o = world.CreateObject("List");
    auto* list = o->AddComponent<game::UIProductList>();
    list->entryTemplate = engine::TemplateRef<game::UIProductData>("ShopEntry");
    list->DividerTemplate = engine::TemplateRef<>("ShopDivider");
    list->mergeDividers = merge;
    for (auto* p : products) list->products.emplace_back(p);
    return list;
  }
  static std::vector<std::string> Texts(const std::vector<engine::GameObject*>& dividers) {
    std::vector<std::string> out;
    for (auto* d : dividers) out.push_back(d->GetComponentInChildren<engine::Text>(true)->text);
    return out;
  }
  // The container's children as "D:<text>" for dividers and the product id for entries.
  static std::vector<std::string> Order(game::UIProductList& list) {
    std::vector<std::string> out;
    // Walks the real child order, so a test sees where dividers stand between entries and not just
    // that they exist. Any child without a product component counts as a divider.
    for (auto* child : list.gameObject().transform().children()) {
      if (auto* e = child->GetComponent<game::UIProductData>())
        out.push_back(e->productData->GetId());
      else
        out.push_back("D:" + child->GetComponentInChildren<engine::Text>(true)->text);
    }
    return out;
  }
};

}  // namespace

// Without merging, a divider goes in wherever the group differs from that of the entry before.
// Guns, hats, guns therefore gives three dividers, with GUNS shown twice. The null product in the
// last case is skipped.
TEST_F(Shop, ProductsSharingTheirFirstThreeLettersFormOneGroupUnderOneDivider) {
  auto* gunA = Product("Gun_A", "Guns");
  auto* gunB = Product("Gun_B", "Guns");
  auto* hatA = Product("Hat_A", "Hats");
  struct Case {
    std::vector<game::BaseProductData*> products;
    bool merge;
    std::vector<std::string> order;
  } cases[] = {
      {{gunA, gunB, hatA}, false, {"D:GUNS", "Gun_A", "Gun_B", "D:HATS", "Hat_A"}},
      {{gunA, hatA, gunB}, false, {"D:GUNS", "Gun_A", "D:HATS", "Hat_A", "D:GUNS", "Gun_B"}},
      // Adding a product twice shows it once.
      {{gunA, gunA, nullptr}, false, {"D:GUNS", "Gun_A"}},
  };
  for (auto& c : cases) {
    auto* list = List(c.products, c.merge);
    EXPECT_EQ(Order(*list), c.order);
    // Each case builds its own list, so the previous one is removed first.
    world.Destroy(&list->gameObject());
  }
}

// Knight and Ranger share a category but not their first letters, and still stand under one
// divider when merging is on.
TEST_F(Shop, MergedDividersShowEachCategoryOnceWhateverTheNames) {
  auto* knight = Product("Knight", "Characters");
  auto* ranger = Product("Ranger", "Characters");
  auto* cape = Product("Cape", "Equipment");
  auto* list = List({knight, ranger, cape}, true);
  EXPECT_EQ(Order(*list),
            (std::vector<std::string>{"D:CHARACTERS", "Knight", "Ranger", "D:EQUIPMENT", "Cape"}));
  EXPECT_EQ(Texts(list->Dividers()), (std::vector<std::string>{"CHARACTERS", "EQUIPMENT"}));
  // Entries are filed by id; removing forgets and destroys one, an unknown or empty id is refused.
  EXPECT_TRUE(list->RemoveProduct("Ranger"));
  EXPECT_FALSE(list->RemoveProduct("Ranger"));
  EXPECT_FALSE(list->RemoveProduct(""));
  // Three entries less the one removed; the two refused calls took nothing away.
  EXPECT_EQ(list->GetUIs().size(), 2u);
}

TEST_F(Shop, FilteringShowsOneCategoryAndTheDefaultLabelForAll) {
  auto* gunA = Product("Gun_A", "Guns");
  auto* hatA = Product("Hat_A", "Hats");
  auto* list = List({gunA, hatA});
  engine::Text* label;
  game::UIProductFilter* filter;
  {
    // The filter must have its list and label before it wakes, so both are assigned inside this
    // scope.
    engine::World::ConstructionScope construction(world);
    auto* o = world.CreateObject("Filter");
    filter = o->AddComponent<game::UIProductFilter>();
    filter->uiProductList = list;
    label = world.CreateObject("Label", o)->AddComponent<engine::Text>();
    filter->textFilterCategory = label;
  }
  world.Step(1.0 / 60);
  EXPECT_EQ(label->text, "Filter");
  int raised = 0;
  auto sub = filter->onFilter.Subscribe([&] { ++raised; });
  // Filtered-out entries stay in the list and only have their objects switched off, so the active
  // ones are what the player sees.
  auto shown = [&] {
    std::vector<std::string> ids;
    for (auto* e : list->GetUIs())
      if (e->gameObject().activeSelf()) ids.push_back(e->productData->GetId());
    return ids;
  };
  filter->Filter("Hats");
  EXPECT_EQ(shown(), std::vector<std::string>{"Hat_A"});
  EXPECT_EQ(label->text, "Hats");
  EXPECT_EQ(filter->CurrentCategory(), "Hats");
  // Exact and case-sensitive.
  filter->Filter("hats");
  EXPECT_TRUE(shown().empty());
  filter->Filter("");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Gun_A", "Hat_A"}));
  EXPECT_EQ(label->text, "Filter");
  // One notification per call so far: "Hats", "hats" and the empty category. The call that matched
  // nothing counts too.
  EXPECT_EQ(raised, 3);
  // Dividers are left alone unless asked to follow their group.
  filter->Filter("Nothing");
  for (auto* d : list->Dividers()) EXPECT_TRUE(d->activeSelf());
  // The flag is set after the last filtering, so it takes another Filter call to act on the
  // dividers. Divider 0 is GUNS and keeps its entry; divider 1 is HATS, whose only entry is now
  // hidden.
  filter->hideEmptyDividers = true;
  filter->Filter("Guns");
  EXPECT_TRUE(list->Dividers()[0]->activeSelf());
  EXPECT_FALSE(list->Dividers()[1]->activeSelf());
}

// The hat can be had for 300 GOLD or for 5 GEM; either one is enough, and a purchase takes only
// the currency it was made in.
TEST_F(Shop, TheBuyButtonFollowsTheBalanceAndAPurchaseReachesTheListsNotifications) {
  auto* hat = Product("Hat_A", "Hats", 300);
  hat->prices = {{"GEM", 5}};
  auto* list = List({hat});
  // The list hands out entries by their base type; the buy button and price fields belong to the
  // derived one.
  auto* entry = dynamic_cast<game::UIInGameProductData*>(list->Find("Hat_A"));
  ASSERT_NE(entry, nullptr);
  // An entry with one main buy button and one per currency.
  engine::Button* buy = world.CreateObject("BuyAny", &entry->gameObject())->AddComponent<engine::Button>();
  engine::Button* gem = world.CreateObject("BuyGem", &entry->gameObject())->AddComponent<engine::Button>();
  engine::Text* gemPrice = world.CreateObject("GemPrice", &entry->gameObject())->AddComponent<engine::Text>();
  entry->buyButton = buy;
  entry->priceUIs = {{"GEM", gemPrice, gem}};
  std::vector<std::string> results;
  // Both outcomes go into one vector, so the checks see what happened and in which order. The
  // handlers listen on the list, which shows that the entry passes its results on.
  auto ok = list->onPurchaseSuccess.Subscribe([&] { results.push_back("ok"); });
  auto fail = list->onPurchaseFail.Subscribe([&](const std::string& m) { results.push_back(m); });

  // One GOLD short of the price and no GEM at all, so neither way of paying is open.
  save()->SetCurrency("GOLD", 299);
  save()->SetCurrency("GEM", 0);
  world.Step(1.0 / 60);
  EXPECT_FALSE(buy->interactable);
  EXPECT_FALSE(gem->interactable);
  EXPECT_EQ(gemPrice->text, "5\u2666");
  // Called directly, past the disabled button: the entry checks the balance itself and reports the
  // failure.
  entry->OnClickBuy();
  EXPECT_EQ(results, std::vector<std::string>{"Cannot buy item."});
  // As soon as the balance suffices the button can be pressed.
  save()->SetCurrency("GEM", 5);
  world.Step(1.0 / 60);
  // GOLD is still at 299, so the main button is enabled by the GEM price alone.
  EXPECT_TRUE(buy->interactable);
  EXPECT_TRUE(gem->interactable);
  entry->OnClickBuy("GEM");
  EXPECT_EQ(results.back(), "ok");
  // 5 GEM less the price of 5 leaves 0, while GOLD keeps its 299.
  EXPECT_EQ(save()->GetCurrency("GEM"), 0);
  EXPECT_EQ(save()->GetCurrency("GOLD"), 299);
  EXPECT_TRUE(hat->IsBought());
}

TEST_F(Shop, CurrencyDisplaysFormatTheSavedBalance) {
  game::UIInGameCurrency* display;
  engine::Text* text;
  {
    engine::World::ConstructionScope construction(world);
    auto* o = world.CreateObject("Gold");
    display = o->AddComponent<game::UIInGameCurrency>();
    text = o->AddComponent<engine::Text>();
    display->textCurrencyAmount = text;
    // The amount shown comes from this field; the test never writes a balance to the save.
    display->currency = {"GOLD", 12500};
  }
  world.Step(1.0 / 60);
  EXPECT_EQ(text->text, "Gold 12,500 G");
  // {0} is the amount with thousands separators, {1} the currency's title and {2} its symbol. A
  // placeholder with no value, such as {3}, stays in the text as written.
  display->displayFormat = "{2}{0} ({1}) {3}";
  world.Step(1.0 / 60);
  EXPECT_EQ(text->text, "G12,500 (Gold) {3}");
  // An id that is no known currency gives "N/A" whatever the format says.
  display->currency.id = "COPPER";
  world.Step(1.0 / 60);
  EXPECT_EQ(text->text, "N/A");
}

// The sort keeps the given order among equals: from A locked, B open, C locked, D open come B, D,
// then A, C. It works within a group, so the hat stays under its own divider.
TEST_F(Shop, UnlockedItemsLeadTheirGroupAfterTheSort) {
  auto& content = world.Service<engine::Content>();
  auto item = [&](const std::string& id, bool locked) {
    auto* w = content.Add<game::WeaponData>(id);
    w->category = "Weapons";
    w->isLock = locked;
    w->price = {"GOLD", 10};
    return w;
  };
  auto* a = item("WpnA", true);
  auto* b = item("WpnB", false);
  auto* c = item("WpnC", true);
  auto* d = item("WpnD", false);
  auto* hat = Product("Hat_A", "Hats");
  auto* list = List({a, b, c, d, hat});
  game::UIFilterUnlockItemList* sorter;
  {
    engine::World::ConstructionScope construction(world);
    // The sorter sits on the list's own object, and the list is already built by then; the sort
    // shows after the next step.
    sorter = list->gameObject().AddComponent<game::UIFilterUnlockItemList>();
    sorter->uiProductList = list;
  }
  world.Step(1.0 / 60);
  EXPECT_EQ(Order(*list),
            (std::vector<std::string>{"D:WEAPONS", "WpnB", "WpnD", "WpnA", "WpnC", "D:HATS", "Hat_A"}));
}
