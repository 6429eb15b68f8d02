/*
 * Builds the entries and dividers of a list from product records and keeps an index of them by
 * product id. A map finds an entry by id, while a separate id list remembers the filing order,
 * since the map sorts by key. Generated and hand-placed entries both pass through
 * SetupUIProductData, which links them to this list so purchase results can reach its events.
 */
#include "game/ui/UIProductList.h"

#include <algorithm>
#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/ui/UIProductData.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIProductList);

namespace {

std::string Upper(std::string s) {
  // The parameter is unsigned char because std::toupper is undefined for negative values other
  // than EOF, which a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

void UIProductList::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, products);
  ARENA_FIELD(v, entryTemplate);
  ARENA_FIELD(v, DividerTemplate);
  ARENA_FIELD(v, container);
  ARENA_FIELD(v, uiProducts);
  ARENA_FIELD(v, mergeDividers);
}

engine::GameObject* UIProductList::Container() {
  return container ? container.Get() : &gameObject();
}

void UIProductList::Awake() {
  // Clearing comes first, so children already in the container do not mix with the generated ones.
  // Hand-placed entries are filed last and therefore follow the products in GetUIs().
  ClearProducts();
  for (auto& p : products) AddProduct(p.Get());
  for (auto& entry : uiProducts)
    if (entry) SetupUIProductData(entry.Get());
}

void UIProductList::ClearProducts() {
  UIs.clear();
  order_.clear();
  dividers_.clear();
  lastDividerText_.clear();
  prevProduct = nullptr;
  engine::GameObject* parent = Container();
  // The children are copied so that destroying them cannot disturb the sequence being walked.
  std::vector<engine::GameObject*> children(parent->transform().children().begin(),
                                            parent->transform().children().end());
  for (engine::GameObject* child : children) {
    const bool kept =
        std::any_of(uiProducts.begin(), uiProducts.end(),
                    [&](const engine::Ref<UIProductData>& e) { return e && &e->gameObject() == child; });
    if (!kept) world().Destroy(child);
  }
}

void UIProductList::AddProduct(BaseProductData* product) {
  // The id check relies on SetupUIProductData having filed the earlier entries, so a repeated
  // product gets neither a second entry nor a divider.
  if (!product || UIs.count(product->GetId())) return;
  const std::string prefix = product->name().substr(0, 3);
  const bool repeats = mergeDividers && !dividers_.empty() && lastDividerText_ == Upper(product->category);
  // A divider is due for the first product and whenever the three-character prefix changes. Names
  // ChaA, ChaB, HeaA give dividers before ChaA and HeaA. With mergeDividers set, the second is
  // left out if both groups have the same category, ignoring case.
  if ((!prevProduct || prevProduct->name().substr(0, 3) != prefix) && !repeats) {
    if (DividerTemplate) {
      lastDividerText_ = Upper(product->category);
      if (engine::GameObject* divider = DividerTemplate.Instantiate(world(), Container())) {
        divider->SetActive(true);
        if (auto* text = divider->GetComponentInChildren<engine::Text>(true))
          text->text = Upper(product->category);
        dividers_.emplace_back(divider);
      }
    }
  }
  UIProductData* entry = entryTemplate ? entryTemplate.Instantiate(world(), Container()) : nullptr;
  if (!entry) {
    engine::Log::Error("[UI Product List] cannot create an entry for \"{}\"", product->GetId());
    return;
  }
  // Activated explicitly, so the entry shows even if its template is kept inactive.
  entry->gameObject().SetActive(true);
  entry->productData = product;
  SetupUIProductData(entry);
  prevProduct = product;
}

void UIProductList::SetupUIProductData(UIProductData* entry) {
  if (!entry || !entry->productData) {
    engine::Log::Warning("[UI Product List] Some ui's product data is empty");
    return;
  }
  entry->list = this;
  const std::string id = entry->productData->GetId();
  // An id filed again keeps its original place in the order, while the map now leads to the newer
  // entry.
  if (!UIs.count(id)) order_.push_back(id);
  UIs[id] = entry;
}

// Takes the id out of both the map and the order list, which must stay in step. Dividers are left
// in place, even one whose group is now empty.
bool UIProductList::RemoveProduct(const std::string& id) {
  auto it = UIs.find(id);
  if (id.empty() || it == UIs.end()) return false;
  if (UIProductData* entry = it->second.Get()) world().Destroy(&entry->gameObject());
  UIs.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
  return true;
}

std::vector<UIProductData*> UIProductList::GetUIs() const {
  std::vector<UIProductData*> out;
  for (const auto& id : order_) {
    auto it = UIs.find(id);
    // Entries whose reference no longer resolves are skipped, so callers get only non-null
    // pointers.
    if (it != UIs.end() && it->second) out.push_back(it->second.Get());
  }
  return out;
}

UIProductData* UIProductList::Find(const std::string& id) const {
  auto it = UIs.find(id);
  return it == UIs.end() ? nullptr : it->second.Get();
}

std::vector<engine::GameObject*> UIProductList::Dividers() const {
  std::vector<engine::GameObject*> out;
  for (const auto& d : dividers_)
    if (d) out.push_back(d.Get());
  return out;
}

}  // namespace game
