/*
 * Runs the frame loop and object lifecycle of one World. Step drives starts, updates, routines,
 * systems, destroys and scene loads in a fixed order. Components enter through RegisterComponent,
 * are brought in line with their state by RefreshComponent, and leave through Unregister. Destroys
 * and scene loads act at once only when CanActNow holds; otherwise they are queued until a frame
 * ends. Teardown is split in two: DestroyNow runs hooks and unlinks, then FreeDestroyed releases
 * memory, so pointers held by running hooks stay usable in between.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>

#include "engine/core/FieldJson.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
// One value per thread, so Worlds stepped on different threads do not see each other as current.
thread_local World* currentWorld = nullptr;

// Restores the earlier World rather than nullptr, so stepping one World from inside another's hook
// leaves the outer one current again afterwards.
struct CurrentScope {
  World* previous;
  explicit CurrentScope(World* w) : previous(currentWorld) { currentWorld = w; }
  ~CurrentScope() { currentWorld = previous; }
};

}  // namespace

World* World::Current() {
  return currentWorld;
}

WorldScope::WorldScope(World& w) : previous_(currentWorld) {
  currentWorld = &w;
}
WorldScope::~WorldScope() {
  currentWorld = previous_;
}

// clock_ is declared before routines_ in the class, so it is already built when the scheduler
// receives it. Swapping those members would break this.
World::World() : routines_(clock_) {}

// Runs one hook; an exception is logged with the component and hook, never thrown out of the frame.
template <typename Fn>
void World::Invoke(Component* c, const char* hook, Fn&& fn) {
  // While this is above zero CanActNow is false, so a Destroy or LoadScene made by the hook is
  // queued instead of pulling objects away beneath it.
  ++hookDepth_;
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error("[{}] exception in {} of {}: {}", c->TypeName().empty() ? "Component" : c->TypeName(), hook,
               c->gameObject().name(), e.what());
  } catch (...) {
    Log::Error("[{}] unknown exception in {} of {}", c->TypeName().empty() ? "Component" : c->TypeName(),
               hook, c->gameObject().name());
  }
  // Reached after a caught exception too; a count left raised would keep every later destroy
  // waiting.
  --hookDepth_;
}

World::~World() {
  CurrentScope scope(this);
  // Objects go first: their OnDisable/OnDestroy may still talk to services and systems.
  while (!roots_.empty()) {
    // Each round removes at least the last root, and a root created by a hook on the way is picked
    // up by a later round.
    DestroyNow(roots_.back());
    FreeDestroyed();
  }
  routines_.Collect();
  // The system pointers go before the services, because a service deriving from WorldSystem is
  // itself listed here.
  systems_.clear();
  services_.clear();
}

// ---------------------------------------------------------------------------------------- frame

void World::Step(double unscaledDelta) {
  CurrentScope scope(this);
  // From here to the end of the frame CanActNow answers false, which is what sends destroys and
  // scene loads to the queues handled below.
  insideFrame_ = true;
  routines_.SetInFrame(true);
  clock_.BeginFrame(unscaledDelta);
  ForEachSystem([&](WorldSystem& s) { s.BeginFrame(*this); });

  while (clock_.NextFixedStep()) {
    // Repeated for each fixed step, so a component enabled in one step has had Start before its
    // FixedUpdate in the next.
    RunPendingStarts();
    ForEachStarted("FixedUpdate", Component::FIXED_UPDATE_HOOK, [](Component* c) { c->FixedUpdate(); });
    ForEachSystem([&](WorldSystem& s) { s.FixedStep(*this); });
  }
  clock_.EndFixedSteps();

  // Needed even after the fixed loop: a short frame may run no fixed step, and the last step may
  // have enabled new components.
  RunPendingStarts();
  ForEachStarted("Update", Component::UPDATE_HOOK, [](Component* c) { c->Update(); });
  routines_.ResumeAfterUpdate();
  // Components enabled by Update or by a resumed routine get Start here, and so can take part in
  // LateUpdate of this same frame.
  RunPendingStarts();
  ForEachStarted("LateUpdate", Component::LATE_UPDATE_HOOK, [](Component* c) { c->LateUpdate(); });
  ForEachSystem([&](WorldSystem& s) { s.Render(*this); });
  routines_.ResumeEndOfFrame();
  ProcessDestroys();
  if (!pendingScene_.empty()) {
    // The name is taken out before loading, so a LoadScene call made by the builder or a
    // sceneLoaded handler is kept for the end of the next frame instead of being wiped.
    std::string name = std::exchange(pendingScene_, {});
    ApplySceneLoad(name);
  }
  // Closing gaps moves components to other indexes, so it waits until no pass is walking the list.
  CompactComponents();
  ForEachSystem([&](WorldSystem& s) { s.EndFrame(*this); });
  clock_.EndFrame();
  insideFrame_ = false;
  routines_.SetInFrame(false);
}

// Runs whole frames only, so it may overshoot: 0.9 seconds at 0.25 takes four frames. frameDelta
// has to be positive for the sum to grow.
void World::Advance(double seconds, double frameDelta) {
  double done = 0;
  // The small tolerance stops rounding in the sum from adding a frame when `done` lands a hair
  // below `seconds`.
  while (done + 1e-9 < seconds && !quitRequested_) {
    Step(frameDelta);
    done += frameDelta;
  }
}

template <typename Hook>
void World::ForEachStarted(const char* hookName, uint8_t hookBit, Hook hook) {
  // Components added during this pass wait for their Start and join the next pass.
  // The hook bits sit in their own array, so components without this hook are passed over without
  // reading them.
  const size_t n = components_.size();
  // The multiplication copies the hook bit into each of the eight bytes: 0x02 becomes
  // 0x0202020202020202. One AND then tests eight components.
  const uint64_t eightBits = 0x0101010101010101ull * hookBit;
  for (size_t i = 0; i < n; ++i) {
    // Only full groups starting at a multiple of eight are tested together. With 20 entries, the
    // groups at 0 and 8 are, and entries 16 to 19 are checked singly.
    if (i % 8 == 0 && i + 8 <= n) {
      uint64_t eight;
      std::memcpy(&eight, componentHooks_.data() + i, sizeof eight);
      if (!(eight & eightBits)) {
        // Seven here plus the loop's own increment lands on the next group.
        i += 7;
        continue;
      }
    }
    // Both arrays are indexed afresh on each turn, since a hook may add components and make the
    // vectors reallocate.
    if (!(componentHooks_[i] & hookBit)) continue;
    Component* c = components_[i];
    // An earlier hook in the same pass may have disabled this component, so its state is checked
    // right before the call.
    if (!c || !c->started_ || !c->enabledNotified_) continue;
    Invoke(c, hookName, [&] { hook(c); });
  }
}

// Loops until the queue stays empty, so components enabled by a Start get their own Start within
// the same call.
void World::RunPendingStarts() {
  while (!pendingStart_.empty()) {
    // The two lists trade storage, so neither allocates again frame after frame.
    std::vector<Component*> batch;
    batch.swap(startBatch_);
    batch.clear();
    batch.swap(pendingStart_);
    for (Component* c : batch) {
      if (!c) continue;
      // Cleared before the checks below, so a component skipped here can be queued again by
      // RefreshComponent.
      c->queuedStart_ = false;
      if (c->started_ || !c->enabledNotified_) continue;  // queued again when it is next enabled
      if (c->gameObject().destroying()) continue;         // goes at the end of this frame
      // Set before the call, so Start runs once even if it throws or disables and enables its own
      // component.
      c->started_ = true;
      Invoke(c, "Start", [&] { c->Start(); });
    }
    batch.swap(startBatch_);
  }
}

// ------------------------------------------------------------------------------------ lifecycle

void World::RegisterComponent(Component* c) {
  // slot_ is the component's index in both components_ and componentHooks_. The two arrays must
  // grow, shrink and move together.
  c->slot_ = components_.size();
  components_.push_back(c);
  componentHooks_.push_back(c->hooks_);
  if (constructionDepth_ > 0) {
    deferredRefresh_.push_back(c);
    return;
  }
  RefreshComponent(c);
}

// Compares what the component should be with what it was last told (enabledNotified_) and runs
// only the hooks that close the difference. Repeated calls without a change do nothing, so callers
// may refresh freely.
void World::RefreshComponent(Component* c) {
  if (c->destroying_ && c->enabledNotified_ == false) return;
  GameObject& o = c->gameObject();
  if (constructionDepth_ > 0) {
    // The same component may be listed more than once; the later refresh finds nothing to change.
    deferredRefresh_.push_back(c);
    return;
  }
  if (o.activeInHierarchy() && !c->awoken_ && !c->destroying_) {
    // Set before the hook, so a refresh triggered from within Awake does not run Awake again.
    c->awoken_ = true;
    Invoke(c, "Awake", [&] { c->Awake(); });
  }
  // Awake may have deactivated the object or disabled the component.
  const bool should = c->enabled_ && o.activeInHierarchy() && !c->destroying_ && c->awoken_;
  if (should == c->enabledNotified_) return;
  // Recorded before the hook runs, so if OnEnable disables the component, the nested refresh sees
  // a change and sends OnDisable.
  c->enabledNotified_ = should;
  if (should) {
    Invoke(c, "OnEnable", [&] { c->OnEnable(); });
    // Start is queued only for a component that has not started; enabling it again later brings
    // OnEnable alone.
    if (!c->started_ && !c->queuedStart_) {
      c->queuedStart_ = true;
      pendingStart_.push_back(c);
    }
  } else {
    Invoke(c, "OnDisable", [&] { c->OnDisable(); });
  }
}

// Updates flags only and runs no hooks. It works from the top down because each child reads its
// parent's fresh value: under an inactive parent, a child with activeSelf_ set is still inactive
// in the hierarchy.
void World::RecomputeActive(GameObject* o) {
  const bool parentActive = o->transform_.parent_ ? o->transform_.parent_->activeInHierarchy_ : true;
  o->activeInHierarchy_ = parentActive && o->activeSelf_;
  for (auto* child : o->transform_.children_) RecomputeActive(child);
}

void World::RefreshSubtree(GameObject* o) {
  RecomputeActive(o);
  // Collect first: hooks may reshape the hierarchy while we walk it.
  std::vector<Ref<Component>> list;
  std::vector<GameObject*> stack{o};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (auto& c : g->components_) list.emplace_back(c.get());
    // Pushed in reverse so the first child is popped first, which gives parent-first order with
    // siblings in list order.
    for (auto it = g->transform_.children_.rbegin(); it != g->transform_.children_.rend(); ++it)
      stack.push_back(*it);
  }
  for (auto& ref : list) {
    Component* c = ref.Get();
    if (!c) continue;
    RefreshComponent(c);
    // Routines stop when the object goes inactive; disabling just the component leaves them alone
    // here.
    if (!c->gameObject().activeInHierarchy()) routines_.StopAll(c);
  }
}

// Only the outermost scope does the work. The depth is already zero when the list is walked, so
// RefreshComponent runs the hooks instead of deferring them again.
void World::EndConstruction() {
  if (--constructionDepth_ > 0) return;
  // The list is taken whole, as hooks may build more (a nested scope ends inside one); its storage
  // comes back for the next scope. Plain pointers do: nothing is freed while hooks run, as every
  // destroy they ask for waits for the end of the frame or of the outermost hook.
  std::vector<Component*> list;
  list.swap(refreshScratch_);
  list.clear();
  list.swap(deferredRefresh_);
  for (Component* c : list)
    if (c) RefreshComponent(c);
  list.clear();
  list.swap(refreshScratch_);
}

// -------------------------------------------------------------------------------------- objects

GameObject* World::CreateObject(std::string name, GameObject* parent) {
  // objects_ owns the object, while roots_ and the hierarchy hold plain pointers that must be
  // dropped before it is freed.
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject* o = objects_.back().get();
  roots_.push_back(o);
  if (parent)
    o->transform().SetParent(&parent->transform(), false);
  else
    RecomputeActive(o);
  return o;
}

size_t World::objectCount() const {
  return objects_.size();
}

// Has to run inside a ConstructionScope, as in Instantiate; otherwise Awake would run in the first
// pass, before the second one has copied the fields.
GameObject* World::CloneTree(const GameObject& src, GameObject* parent) {
  // Objects and components first, fields second: a reference into the cloned subtree must land on the
  // clone's own counterpart, which has to exist by then.
  std::unordered_map<const Object*, Object*> clones;
  std::vector<std::pair<Component*, Component*>> copies;
  // The lambda receives itself as `self`, since a lambda cannot otherwise call itself by name.
  auto cloneObjects = [&](auto& self, const GameObject& from, GameObject* under) -> GameObject* {
    GameObject* o = CreateObject(from.name(), under);
    clones[&from] = o;
    o->tag_ = from.tag_;
    o->layer_ = from.layer_;
    o->activeSelf_ = from.activeSelf_;
    // CreateObject worked out the active flag before activeSelf_ was copied, so it is computed
    // again before the children are built under it.
    RecomputeActive(o);
    o->transform_.localPosition_ = from.transform_.localPosition_;
    o->transform_.localRotation_ = from.transform_.localRotation_;
    o->transform_.localScale_ = from.transform_.localScale_;
    o->transform_.Stamp();
    for (auto& c : from.components_) {
      if (c->destroying_) continue;
      const std::string_view type = TypeRegistry::NameOf(*c);
      auto copy = type.empty() ? nullptr : TypeRegistry::CreateComponent(type);
      if (!copy) {
        Log::Error("[World] cannot clone an unregistered component on {}", from.name());
        continue;
      }
      // Set before the component is added, so a disabled original does not yield a clone that
      // receives OnEnable.
      copy->enabled_ = c->enabled_;
      Component* added = o->AddComponentInstance(std::move(copy));
      clones[c.get()] = added;
      copies.emplace_back(c.get(), added);
    }
    for (auto* child : from.transform_.children_) self(self, *child, o);
    return o;
  };
  GameObject* root = cloneObjects(cloneObjects, src, parent);
  for (auto& [from, to] : copies) {
    // References are collected as targets when the source is written and looked up again when the
    // copy is read, which is where they can be redirected.
    std::vector<ReferenceTarget> targets;
    auto fields = WriteFields([from = from](FieldVisitor& v) { from->VisitFields(v); }, &targets);
    FieldReadOptions options;
    options.reportUnknownFields = false;
    options.referenceTargets = &targets;
    // A target inside the cloned tree is swapped for its counterpart; one outside is kept. If A
    // refers to its child B and to an unrelated C, the clone of A refers to the clone of B and to
    // the same C.
    options.remapTarget = [&clones](const ReferenceTarget& t) {
      ReferenceTarget mapped = t;
      if (auto it = clones.find(t.object); t.object && it != clones.end())
        mapped.object = static_cast<GameObject*>(it->second);
      if (auto it = clones.find(t.component); t.component && it != clones.end())
        mapped.component = static_cast<Component*>(it->second);
      return mapped;
    };
    for (auto& e : ReadFields(
             fields, [to = to](FieldVisitor& v) { to->VisitFields(v); }, options))
      Log::Error("[World] cloning {} of {}: {} {}", from->TypeName(), from->gameObject().name(), e.path,
                 e.message);
  }
  return root;
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent) {
  GameObject* clone;
  {
    ConstructionScope scope(*this);
    // Cloned without a parent and attached afterwards. If `parent` lies inside `original`, the
    // walk over its children would otherwise meet the clone being built.
    clone = CloneTree(original, nullptr);
    clone->SetName(original.name() + "(Clone)");
    if (parent) clone->transform().SetParent(&parent->transform(), false);
  }
  return clone;
}

GameObject* World::Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
  // The pose is part of construction: Awake already sees it.
  ConstructionScope scope(*this);
  GameObject* clone = Instantiate(original, parent);
  clone->transform().SetPositionAndRotation(position, rotation);
  return clone;
}

void World::SetTemplateInstantiator(TemplateInstantiator instantiator) {
  templateInstantiator_ = std::move(instantiator);
}

GameObject* World::InstantiateTemplate(std::string_view templateName, GameObject* parent) {
  if (!templateInstantiator_) {
    Log::Error("[World] cannot instantiate template \"{}\": no content is attached", templateName);
    return nullptr;
  }
  return templateInstantiator_(*this, templateName, parent);
}

GameObject* World::InstantiateTemplate(std::string_view templateName, const Vec3& position,
                                       const Quat& rotation, GameObject* parent) {
  // The pose is part of construction: Awake already sees it.
  ConstructionScope scope(*this);
  GameObject* o = InstantiateTemplate(templateName, parent);
  // The instantiator may answer nullptr, which is passed on to the caller.
  if (o) o->transform().SetPositionAndRotation(position, rotation);
  return o;
}

void World::Destroy(GameObject* object, double delaySeconds) {
  if (!object) return;
  // A delayed destroy only records a due time and leaves the object unmarked, so it stays fully
  // alive and findable until then.
  if (delaySeconds > 0) {
    timedDestroys_.emplace(clock_.time() + delaySeconds, Ref<GameObject>(object));
    return;
  }
  if (object->destroying_) return;
  object->destroying_ = true;
  // The whole subtree is marked at once, so name and tag lookups skip the children too, although
  // their hooks run later in Teardown.
  if (!object->transform_.children_.empty()) {
    std::vector<GameObject*> stack(object->transform_.children_);
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->destroying_ = true;
      for (auto* child : g->transform_.children_) stack.push_back(child);
    }
  }
  destroyQueue_.emplace_back(object);
  if (CanActNow()) ProcessDestroys();
}

void World::Destroy(Component* component) {
  if (!component || component->destroying_) return;
  // destroying_ stays false until DestroyComponentNow, so the component keeps receiving its hooks
  // while it waits in the queue.
  componentDestroyQueue_.emplace_back(component);
  if (CanActNow()) ProcessDestroys();
}

void World::ProcessDestroys() {
  const double now = clock_.time();
  // The map is sorted by due time, so the loop can stop at the first entry that is not due. A
  // two-second delay asked for at time 10 is stored under 12 and taken by the first call at or
  // after 12.
  while (!timedDestroys_.empty() && timedDestroys_.begin()->first <= now + 1e-9) {
    Ref<GameObject> ref = timedDestroys_.begin()->second;
    // Erased before Destroy runs, as that may re-enter this method and would find the same entry
    // again.
    timedDestroys_.erase(timedDestroys_.begin());
    if (auto* o = ref.Get()) Destroy(o, 0);
  }
  // OnDestroy hooks may destroy more; keep going until nothing is queued.
  // Each queue trades storage with a spare, so neither allocates again frame after frame.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // Each queue is taken whole: hooks run through Invoke, so their Destroy calls append to the
    // member queue and leave the list being walked untouched. The outer loop then picks them up.
    std::vector<Ref<Component>> components;
    components.swap(componentDestroySpare_);
    components.clear();
    components.swap(componentDestroyQueue_);
    for (auto& ref : components)
      if (Component* c = ref.Get()) DestroyComponentNow(c);
    components.clear();
    components.swap(componentDestroySpare_);
    std::vector<Ref<GameObject>> objects;
    objects.swap(destroySpare_);
    objects.clear();
    objects.swap(destroyQueue_);
    for (auto& ref : objects)
      if (GameObject* o = ref.Get()) DestroyNow(o);
    objects.clear();
    objects.swap(destroySpare_);
  }
  // Objects are freed only after the queues are empty, so an OnDestroy hook can still reach others
  // destroyed in the same round.
  FreeDestroyed();
}

void World::DestroyComponentNow(Component* c) {
  c->destroying_ = true;
  if (c->enabledNotified_) {
    c->enabledNotified_ = false;
    Invoke(c, "OnDisable", [&] { c->OnDisable(); });
  }
  // A component that has had no Awake gets no OnDestroy either.
  if (c->awoken_) Invoke(c, "OnDestroy", [&] { c->OnDestroy(); });
  Unregister(c);
  GameObject& o = c->gameObject();
  auto it = std::find_if(o.components_.begin(), o.components_.end(), [c](auto& p) { return p.get() == c; });
  if (it != o.components_.end()) {
    // Ownership moves to a local, so the component leaves its object's list before its destructor
    // runs.
    std::unique_ptr<Component> owned = std::move(*it);
    o.components_.erase(it);
    // Another component may share the same hook bits, so the object's union is rebuilt rather than
    // having this one's bits cleared.
    o.componentHooks_ = 0;
    for (auto& other : o.components_) o.componentHooks_ |= other->hooks_;
    routines_.Collect();
    owned.reset();
  }
}

void World::Unregister(Component* c) {
  routines_.StopAll(c);
  // The entry stays but is emptied, so Instance answers nullptr and the next claim succeeds.
  for (auto& [type, ref] : instances_)
    if (ref.Get() == c) ref.Reset();
  // The comparison makes a repeated call harmless: the slot no longer holds this component and the
  // gap is not counted twice.
  if (c->slot_ < components_.size() && components_[c->slot_] == c) {
    // Nulled instead of erased, because erasing would shift the slot_ of every later component and
    // upset a pass in progress.
    components_[c->slot_] = nullptr;
    componentHooks_[c->slot_] = 0;
    ++componentGaps_;
  }
  std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
  std::replace(deferredRefresh_.begin(), deferredRefresh_.end(), c, static_cast<Component*>(nullptr));
  componentsDirty_ = true;
  c->MarkDead();
}

void World::Teardown(GameObject* o) {
  // Children first see OnDisable/OnDestroy after their parent, as the whole tree goes at once.
  o->destroying_ = true;
  // All of the object's components get OnDisable before any gets OnDestroy, so an OnDestroy hook
  // finds its siblings already disabled.
  for (auto& c : o->components_) {
    c->destroying_ = true;
    if (c->enabledNotified_) {
      c->enabledNotified_ = false;
      Invoke(c.get(), "OnDisable", [&] { c->OnDisable(); });
    }
  }
  for (auto& c : o->components_)
    if (c->awoken_) Invoke(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
  // A copy, since hooks run by the recursion may change the child list.
  auto children = o->transform_.children_;
  for (auto* child : children) Teardown(child);
}

// Runs the hooks and unlinks the subtree but frees nothing; FreeDestroyed has to follow.
void World::DestroyNow(GameObject* o) {
  Teardown(o);
  // Collect the subtree, then unlink and free it.
  const size_t first = freedObjects_.size();
  freedObjects_.push_back(o);
  // The list is its own work queue and grows while it is walked. For o with children a and b, and
  // c under a, it becomes o, a, b, c.
  for (size_t i = first; i < freedObjects_.size(); ++i)
    for (auto* child : freedObjects_[i]->transform_.children_) freedObjects_.push_back(child);
  // Roots leave the root list in one pass in FreeDestroyed; children leave their parent's list now.
  if (o->transform_.parent_) std::erase(o->transform_.parent_->transform_.children_, o);
  o->transform_.parent_ = nullptr;
  for (size_t i = first; i < freedObjects_.size(); ++i) {
    GameObject* g = freedObjects_[i];
    for (auto& c : g->components_) Unregister(c.get());
    g->freed_ = true;
    g->MarkDead();
  }
  freeing_ = true;
}

void World::FreeDestroyed() {
  if (!freeing_) return;
  freeing_ = false;
  routines_.Collect();
  // The lists are sifted by address, not by reading every object: a bit per address hash answers
  // most of them, the sorted freed ones the rest.
  std::vector<GameObject*> freed;
  freed.swap(freedObjects_);
  // The binary search below depends on this order.
  std::sort(freed.begin(), freed.end());
  std::bitset<1024> seen;
  // The low four address bits are dropped, as aligned allocations tend to share them. Address
  // 0x1230 gives 0x123, which is bit 291.
  auto hash = [](const GameObject* g) { return (reinterpret_cast<uintptr_t>(g) >> 4) % 1024; };
  for (const GameObject* g : freed) seen.set(hash(g));
  // A clear bit proves the object is not freed. A set bit may come from another address with the
  // same hash, so the search decides.
  auto isFreed = [&](const GameObject* g) {
    return seen.test(hash(g)) && std::binary_search(freed.begin(), freed.end(), g);
  };
  std::erase_if(roots_, isFreed);
  // Ownership is moved here first, so destructors run once roots_ and objects_ no longer mention
  // the freed objects.
  std::vector<std::unique_ptr<GameObject>> doomed;
  doomed.reserve(freed.size());
  std::erase_if(objects_, [&](std::unique_ptr<GameObject>& p) {
    if (!isFreed(p.get())) return false;
    doomed.push_back(std::move(p));
    return true;
  });
  freed.clear();
  freed.swap(freedObjects_);
  // Components before their object, so a component destructor may still read its object.
  for (auto& g : doomed) g->components_.clear();
}

void World::CompactComponents() {
  if (!componentsDirty_) return;
  std::erase(pendingStart_, static_cast<Component*>(nullptr));
  componentsDirty_ = false;
  // Gaps cost the frame passes next to nothing (their hook bits are clear), while closing them
  // rewrites every later component's slot: they are closed once they make up a quarter of the list.
  if (componentGaps_ * 4 < components_.size()) return;
  // With 16 entries, three gaps are left alone (12 is below 16) and a fourth brings the code here.
  componentGaps_ = 0;
  size_t w = 0;
  while (w < components_.size() && components_[w]) ++w;
  // The write index is never ahead of the read index, so entries slide down in place and keep
  // creation order.
  for (size_t r = w; r < components_.size(); ++r) {
    Component* c = components_[r];
    if (!c) continue;
    components_[w] = c;
    componentHooks_[w] = componentHooks_[r];
    // Unregister finds a component through slot_, so it must follow the move.
    c->slot_ = w++;
  }
  components_.resize(w);
  componentHooks_.resize(w);
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // The mark goes on the root because ApplySceneLoad looks only at roots when it chooses what to
  // unload.
  object->transform().root()->gameObject().persistent_ = true;
}

GameObject* World::Find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    const size_t slash = nameOrPath.find('/');
    // "Canvas/Panel/Button" splits into root "Canvas" and the rest "Panel/Button". If several
    // roots share the name, the next is tried when the rest is not found under one.
    std::string_view rootName = nameOrPath.substr(0, slash);
    for (auto* r : roots_)
      if (r->name() == rootName && r->activeInHierarchy())
        if (auto* t = r->transform().Find(nameOrPath.substr(slash + 1));
            t && t->gameObject().activeInHierarchy())
          return &t->gameObject();
    return nullptr;
  }
  // Removal keeps the order of objects_, so among equal names the earliest created match wins.
  for (auto& o : objects_)
    if (o->name() == nameOrPath && o->activeInHierarchy() && !o->destroying_) return o.get();
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->tag() == tag && o->activeInHierarchy() && !o->destroying_) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->tag() == tag && o->activeInHierarchy() && !o->destroying_) out.push_back(o.get());
  return out;
}

// ------------------------------------------------------------------------------ single instances

bool World::ClaimInstance(const std::type_info& type, Component* self) {
  auto& slot = instances_[std::type_index(type)];
  Component* current = slot.Get();
  // The slot can be taken when it is empty, when its holder is gone or marked as destroying, or
  // when `self` already holds it.
  if (current && current != self && !current->destroying_) {
    // The loser's whole object is destroyed, not just the component; inside a hook or frame that
    // is queued, so `self` is still valid on return.
    Destroy(&self->gameObject());
    return false;
  }
  slot = Ref<Component>(self);
  return true;
}

void World::ReleaseInstance(const std::type_info& type, const Component* self) {
  auto it = instances_.find(std::type_index(type));
  // Only the holder can release. A component that lost its claim may call this without evicting
  // the winner.
  if (it != instances_.end() && it->second.Get() == self) instances_.erase(it);
}

// ------------------------------------------------------------------------------------- systems

template <typename Fn>
void World::ForEachSystem(Fn fn) {
  // A snapshot, so systems added by a call wait for the next pass; its storage is reused every frame.
  std::vector<WorldSystem*> snapshot;
  // A nested call finds the scratch list empty and uses storage of its own. A system removed
  // during the pass is still in the snapshot, so it must stay alive until the pass ends.
  snapshot.swap(systemScratch_);
  snapshot.assign(systems_.begin(), systems_.end());
  for (auto* s : snapshot) fn(*s);
  snapshot.swap(systemScratch_);
}

void World::AddSystem(WorldSystem* system) {
  if (std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
  systems_.push_back(system);
  // The stable sort keeps systems of equal Order in the order they were added.
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](WorldSystem* a, WorldSystem* b) { return a->Order() < b->Order(); });
}

void World::RemoveSystem(WorldSystem* system) {
  std::erase(systems_, system);
}

// -------------------------------------------------------------------------------------- scenes

void World::RegisterScene(const std::string& name, SceneBuilder builder) {
  scenes_[name] = std::move(builder);
}

bool World::LoadScene(const std::string& name) {
  if (!scenes_.count(name)) {
    Log::Error("[World] scene \"{}\" is not in the build", name);
    return false;
  }
  if (!CanActNow()) {
    // A later request replaces an earlier one. The true answered here means only that the scene is
    // known and queued.
    pendingScene_ = name;
  } else {
    CurrentScope scope(this);
    return ApplySceneLoad(name);
  }
  return true;
}

bool World::ApplySceneLoad(const std::string& name) {
  // Systems are told while activeScene_ still names the old scene and its objects still exist.
  ForEachSystem([&](WorldSystem& s) { s.SceneUnloading(*this, activeScene_); });
  // Held as Refs, since hooks of one root may affect the others before their turn.
  std::vector<Ref<GameObject>> unload;
  for (auto* r : roots_)
    if (!r->persistent_) unload.emplace_back(r);
  for (auto& ref : unload)
    if (auto* o = ref.Get()) DestroyNow(o);
  // Carries out the destroys that the unloading hooks asked for, so they do not linger into the
  // new scene.
  ProcessDestroys();
  FreeDestroyed();
  CompactComponents();
  activeScene_ = name;
  std::string error;
  bool ok = false;
  {
    // The scope closes before sceneLoaded is raised, so the new components have normally had Awake
    // and OnEnable when handlers run.
    ConstructionScope scope(*this);
    try {
      ok = scenes_[name](*this, error);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!ok) Log::Error("[World] scene \"{}\" failed to load: {}", name, error);
  sceneLoaded.Raise(name);
  return ok;
}

// --------------------------------------------------------------------------------- application

void World::NotifyApplicationPause(bool paused) {
  CurrentScope scope(this);
  // An index with the size read each time allows for hooks that add components and make the vector
  // reallocate.
  for (size_t i = 0; i < components_.size(); ++i)
    if (Component* c = components_[i]; c && c->enabledNotified_)
      Invoke(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void World::Quit() {
  if (quitRequested_) return;
  // Set before the hooks, so a Quit called from one of them returns at once. It also ends the loop
  // in Advance.
  quitRequested_ = true;
  CurrentScope scope(this);
  // Unlike the pause notice, this also reaches disabled components, provided they have had Awake.
  for (size_t i = 0; i < components_.size(); ++i)
    if (Component* c = components_[i]; c && c->awoken_ && !c->destroying_)
      Invoke(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  applicationQuitting.Raise();
}

}  // namespace engine
