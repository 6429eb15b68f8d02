#pragma once
// World: one complete runtime (a client or a server's game side). It owns every scene object, the
// clock, the seeded random source, the routines, the single instances and the per-runtime services,
// and steps frames in the engine's fixed order (see Component.h). Nothing of a World is process-wide:
// a process may hold several Worlds and step them alternately; the World being stepped is Current().
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

// A per-runtime subsystem (physics, input, network, rendering...) that the frame calls at fixed
// points. Lower order values run first within each point.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual int Order() const { return 0; }
  // Before the fixed steps of a frame (input polling, network service).
  virtual void BeginFrame(World&) {}
  // After FixedUpdate of each fixed step (the physics step and its contact callbacks).
  virtual void FixedStep(World&) {}
  // After LateUpdate (drawing).
  virtual void Render(World&) {}
  // After deferred destroys, at the very end of the frame.
  virtual void EndFrame(World&) {}
  // Before a scene's objects are unloaded by LoadScene.
  virtual void SceneUnloading(World&, const std::string& /*scene*/) {}
};

// Builds a scene's objects into the world; answers false (and fills error) when it cannot.
using SceneBuilder = std::function<bool(World&, std::string& error)>;
// Builds an instance of an authored template (installed by the content system); nullptr on failure.
using TemplateInstantiator =
    std::function<GameObject*(World&, std::string_view templateName, GameObject* parent)>;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The World whose frame is running, or the one made current by a WorldScope; nullptr otherwise.
  static World* Current();

  Clock& time() { return clock_; }
  const Clock& time() const { return clock_; }
  Random& random() { return random_; }

  // Runs one frame that covers `unscaledDelta` seconds on a virtual clock (ignored for a real clock).
  void Step(double unscaledDelta);
  // Runs frames of `frameDelta` until `seconds` of unscaled time have passed.
  void Advance(double seconds, double frameDelta = 1.0 / 60.0);

  // Objects.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Clones an object with its children, components and their authored fields; the clone's root is
  // named "<name>(Clone)". Components whose type is not registered are skipped with a logged error.
  GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  // Builds a new instance of the named template (see engine/content/Content.h); nullptr, with the
  // reason logged, when the template is unknown or cannot be built. Its Awake/OnEnable run before this
  // returns, after its authored fields are set (unless inside a ConstructionScope).
  GameObject* InstantiateTemplate(std::string_view templateName, GameObject* parent = nullptr);
  GameObject* InstantiateTemplate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                                  GameObject* parent = nullptr);
  void SetTemplateInstantiator(TemplateInstantiator instantiator);

  // Destroys at the end of the current frame (or, with a delay, of the first frame at or after it).
  // Called from set-up code outside any frame and hook, it destroys at once; from a hook it always
  // waits for the end of the (next) frame, so the caller's pointers stay valid until then.
  void Destroy(GameObject* object, double delaySeconds = 0);
  void Destroy(Component* component);
  // Keeps a root object (the root of the given object) across scene loads.
  void DontDestroyOnLoad(GameObject* object);

  const std::vector<GameObject*>& roots() const { return roots_; }
  // Active objects by name, or by a slash path from a root ("Canvas/Panel/Button").
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : components_)
      if (c && !c->destroying_ && !c->gameObject().destroying() &&
          (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (c && !c->destroying_ && !c->gameObject().destroying() &&
          (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  size_t objectCount() const;

  // Runs every Awake/OnEnable of components added inside the scope when the scope ends, so builders
  // can set authored fields first. Scopes nest.
  class ConstructionScope {
   public:
    explicit ConstructionScope(World& w) : w_(w) { ++w_.constructionDepth_; }
    ~ConstructionScope() { w_.EndConstruction(); }
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

   private:
    World& w_;
  };

  // Routines (components call these through Component::StartRoutine).
  RoutineScheduler& routines() { return routines_; }

  // Single instances: the first component of type T to claim becomes the instance of this World.
  template <typename T>
  T* Instance() const {
    auto it = instances_.find(std::type_index(typeid(T)));
    return it == instances_.end() ? nullptr : static_cast<T*>(it->second.Get());
  }
  // True when `self` is (now) the instance. Otherwise `self`'s object is destroyed and false answered.
  bool ClaimInstance(const std::type_info& type, Component* self);
  void ReleaseInstance(const std::type_info& type, const Component* self);

  // Per-runtime services: the one T of this World, created on first use. A service deriving from
  // WorldSystem also receives the frame's system calls.
  template <typename T>
  T& Service() {
    auto key = std::type_index(typeid(T));
    auto it = services_.find(key);
    if (it == services_.end()) {
      auto holder = std::make_unique<ServiceHolder<T>>();
      T* raw = &holder->value;
      services_.emplace(key, std::move(holder));
      if constexpr (std::is_base_of_v<WorldSystem, T>) AddSystem(raw);
      return *raw;
    }
    return static_cast<ServiceHolder<T>*>(it->second.get())->value;
  }
  template <typename T>
  T* FindService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : &static_cast<ServiceHolder<T>*>(it->second.get())->value;
  }
  // A system owned elsewhere (it must outlive this World or be removed first).
  void AddSystem(WorldSystem* system);
  void RemoveSystem(WorldSystem* system);

  // Scenes.
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return scenes_.count(name) > 0; }
  void SetBuildOrder(std::vector<std::string> sceneNames) { buildOrder_ = std::move(sceneNames); }
  const std::vector<std::string>& buildOrder() const { return buildOrder_; }
  // The first scene of the build, or "" when none is listed.
  std::string FirstScene() const { return buildOrder_.empty() ? std::string() : buildOrder_.front(); }
  const std::string& activeScene() const { return activeScene_; }
  // Replaces the scene's objects (keeping DontDestroyOnLoad ones) with the named scene's. Inside a
  // frame it happens at the end of that frame; outside one, at once. Answers false for an unknown
  // scene (logged; nothing changes) and, when it loads at once, for a scene that fails to build.
  bool LoadScene(const std::string& name);
  bool sceneLoadPending() const { return !pendingScene_.empty(); }
  // Raised after a scene has been built, with its name.
  Event<const std::string&> sceneLoaded;

  // Application notices.
  void NotifyApplicationPause(bool paused);
  // Raises OnApplicationQuit on every component, then `applicationQuitting`; asks the app to stop.
  void Quit();
  bool quitRequested() const { return quitRequested_; }
  Event<> applicationQuitting;

  bool insideFrame() const { return insideFrame_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  struct ServiceBase {
    virtual ~ServiceBase() = default;
  };
  template <typename T>
  struct ServiceHolder : ServiceBase {
    T value;
  };

  void RegisterComponent(Component* c);
  void RefreshComponent(Component* c);
  void RefreshSubtree(GameObject* o);
  void RecomputeActive(GameObject* o);
  void EndConstruction();
  void RunPendingStarts();
  template <typename Hook>
  void ForEachStarted(const char* hookName, uint8_t hookBit, Hook hook);
  void ProcessDestroys();
  void DestroyNow(GameObject* o);
  void DestroyComponentNow(Component* c);
  void Teardown(GameObject* o);
  void CompactComponents();
  template <typename Fn>
  void ForEachSystem(Fn fn);
  void Unregister(Component* c);
  void FreeDestroyed();
  bool CanActNow() const { return !insideFrame_ && hookDepth_ == 0 && constructionDepth_ == 0; }
  template <typename Fn>
  void Invoke(Component* c, const char* hook, Fn&& fn);
  bool ApplySceneLoad(const std::string& name);
  GameObject* CloneTree(const GameObject& src, GameObject* parent);

  Clock clock_;
  Random random_;
  RoutineScheduler routines_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> components_;     // creation order; destroyed entries are nulled, then compacted
  std::vector<uint8_t> componentHooks_;    // each entry's Component::hooks() (0 once nulled)
  size_t componentGaps_ = 0;               // nulled entries not yet compacted away
  std::vector<GameObject*> freedObjects_;  // destroyed, to be freed by FreeDestroyed
  // Spare storage for lists that are taken whole and handed back.
  std::vector<Component*> refreshScratch_;
  std::vector<Ref<Component>> componentDestroySpare_;
  std::vector<Ref<GameObject>> destroySpare_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> startBatch_;  // the batch RunPendingStarts works through (storage reused)
  std::vector<Component*> deferredRefresh_;
  int constructionDepth_ = 0;
  int hookDepth_ = 0;
  bool freeing_ = false;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::multimap<double, Ref<GameObject>> timedDestroys_;
  bool componentsDirty_ = false;
  std::unordered_map<std::type_index, Ref<Component>> instances_;
  std::unordered_map<std::type_index, std::unique_ptr<ServiceBase>> services_;
  std::vector<WorldSystem*> systems_;
  std::vector<WorldSystem*> systemScratch_;
  std::map<std::string, SceneBuilder> scenes_;
  TemplateInstantiator templateInstantiator_;
  std::vector<std::string> buildOrder_;
  std::string activeScene_;
  std::string pendingScene_;
  bool insideFrame_ = false;
  bool quitRequested_ = false;
  uint64_t transformChanges_ = 0;  // the counter behind every Transform's change stamp
};

// Makes a World current for code that runs outside its frames (set-up, tests).
class WorldScope {
 public:
  explicit WorldScope(World& w);
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  World* previous_;
};

}  // namespace engine
