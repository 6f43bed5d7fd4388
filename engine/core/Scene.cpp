/*
 * Holds the game objects and components of an engine and drives their lives: creation, waking,
 * ticking, destruction and scene loads. Objects built from a template or scene builder are wired
 * up silently first, then woken together when the outermost construction ends. Notifications run
 * game code that may create, disable or destroy anything, so loops work on copies or fixed counts
 * and recheck state after calls. Destruction requested during a frame is queued for EndOfFrame;
 * torn-down objects and components are marked gone and kept in graveyards until CollectGarbage, so
 * leftover raw pointers can still be tested.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <exception>

#include "engine/core/Engine.h"

namespace engine {

namespace {

// Notifications run game code: an exception from one is logged and the frame goes on.
template <class F> void Safely(Log& log, const Component& c, const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log.Error(std::string(what) + " of a component on '" + c.GetGameObject().Name() + "' threw: " + e.what());
    } catch (...) {
        log.Error(std::string(what) + " of a component on '" + c.GetGameObject().Name() + "' threw");
    }
}

// Lists parents before their children. Callers walk the finished list, so notifications can change
// the hierarchy without upsetting the loop.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (GameObject* child : root.Children()) {
        CollectSubtree(*child, out);
    }
}

} // namespace

Scene::Scene(Engine& engine) : _engine(engine) {}

Scene::~Scene() = default;

void Scene::Register(GameObject* object) {
    _objects.push_back(object);
    // Objects made during construction are noted here, and FinishConstruction wakes them later.
    if (_constructionDepth > 0) {
        object->_underConstruction = true;
        _constructing.push_back(object);
    }
}

// A component can be in several tick lists, according to its flags. Registration order is the
// order of ticking.
void Scene::RegisterComponent(Component* component) {
    _components.push_back(component);
    if (component->_ticks & kTickFixed) {
        _fixedTickers.push_back(component);
    }
    if (component->_ticks & kTickUpdate) {
        _tickers.push_back(component);
    }
    if (component->_ticks & kTickLate) {
        _lateTickers.push_back(component);
    }
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* object = owned.get();
    _owned.push_back(std::move(owned));
    Register(object);
    // A parent already destroyed is ignored, and the new object stays a root.
    if (parent != nullptr && !parent->_gone) {
        object->SetParent(parent, false);
    }
    return *object;
}

void Scene::BeginConstruction() { ++_constructionDepth; }

// Pairs nest: a template instantiated inside a scene builder only lowers the depth, and its
// objects wake when the scene's own construction ends. An unmatched call does nothing.
void Scene::EndConstruction() {
    if (_constructionDepth == 0) {
        return;
    }
    if (--_constructionDepth == 0) {
        FinishConstruction();
    }
}

void Scene::FinishConstruction() {
    std::vector<GameObject*> built;
    // Taken out first, so constructions started by the notifications below collect into a fresh
    // list.
    built.swap(_constructing);
    // Cleared on the whole batch before any Awake runs, because Activate skips objects under
    // construction and an Awake may activate another object of this batch.
    for (GameObject* o : built) {
        o->_underConstruction = false;
    }
    for (GameObject* o : built) {
        if (o->_gone || !o->ActiveInHierarchy()) {
            continue;
        }
        // A copy, since Awake may add or remove components.
        const std::vector<Component*> components = o->AllComponents();
        for (Component* c : components) {
            if (c->_gone || !o->ActiveInHierarchy()) {
                continue;
            }
            AwakeComponent(*c);
            // Checked again because Awake may have disabled, destroyed or deactivated things. Each
            // component gets Awake and then OnEnable before the next one's turn.
            if (c->_enabled && !c->_gone && o->ActiveInHierarchy()) {
                EnableComponent(*c);
            }
        }
    }
}

GameObject* Scene::Instantiate(std::string_view templateName, GameObject* parent, bool worldPositionStays) {
    return Build(templateName, [&](GameObject& root) {
        if (parent != nullptr && !parent->_gone) {
            root.SetParent(parent, worldPositionStays);
        }
    });
}

GameObject* Scene::Instantiate(std::string_view templateName, const Vector3& position, const Quaternion& rotation,
                               GameObject* parent) {
    return Build(templateName, [&](GameObject& root) {
        if (parent != nullptr && !parent->_gone) {
            root.SetParent(parent, false);
        }
        root.GetTransform().SetPosition(position);
        root.GetTransform().SetRotation(rotation);
    });
}

// Builds, places and then wakes, so Awake already sees the final parent and pose. Gives null for
// an unknown template, or if the root was destroyed while building or waking. Inside another
// construction, the waking is left to the outer one.
GameObject* Scene::Build(std::string_view templateName, const std::function<void(GameObject& root)>& place) {
    const Templates::Builder* builder = _engine.GetTemplates().Find(templateName);
    if (builder == nullptr) {
        _engine.GetLog().Error("Instantiate: no object template named '" + std::string(templateName) + "'");
        return nullptr;
    }
    BeginConstruction();
    GameObject& root = CreateObject(std::string(templateName));
    // Tracks the root across game code that may destroy it.
    Ref<GameObject> guard(root);
    try {
        (*builder)(root);
    } catch (const std::exception& e) {
        // What the builder made before throwing is kept, placed and woken like a complete object.
        _engine.GetLog().Error("Object template '" + std::string(templateName) + "' threw: " + e.what());
    }
    // A builder may have destroyed its own root.
    if (guard) {
        place(root);
    }
    EndConstruction();
    return guard.Get();
}

void Scene::AwakeComponent(Component& c) {
    if (c._awoken || c._gone) {
        return;
    }
    // Set before the call, so an Awake that triggers activation again does not run twice.
    c._awoken = true;
    Safely(_engine.GetLog(), c, "Awake", [&] { c.Awake(); });
}

// _enableSent pairs the notifications: OnEnable is sent once, and not again until DisableComponent
// has sent OnDisable. A component must have woken first.
void Scene::EnableComponent(Component& c) {
    if (c._enableSent || c._gone || !c._awoken || !c._enabled) {
        return;
    }
    c._enableSent = true;
    Safely(_engine.GetLog(), c, "OnEnable", [&] { c.OnEnable(); });
    if (!c._started && !c._gone) {
        // Disabling and enabling again before Start would otherwise queue the component twice.
        if (std::find(_pendingStart.begin(), _pendingStart.end(), &c) == _pendingStart.end()) {
            _pendingStart.push_back(&c);
        }
    }
}

void Scene::DisableComponent(Component& c) {
    if (!c._enableSent || c._gone) {
        return;
    }
    // Cleared before the call, so an OnDisable that disables its component again does not recurse.
    // An entry in _pendingStart stays, and StartPending skips it.
    c._enableSent = false;
    Safely(_engine.GetLog(), c, "OnDisable", [&] { c.OnDisable(); });
}

// Wakes and enables the whole subtree. Children that are inactive themselves are skipped, and
// objects under construction are left to FinishConstruction.
void Scene::Activate(GameObject& object) {
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* o : subtree) {
        if (o->_gone || !o->ActiveInHierarchy() || o->_underConstruction) {
            continue;
        }
        for (Component* c : o->AllComponents()) {
            if (c->_gone || !o->ActiveInHierarchy()) {
                continue;
            }
            AwakeComponent(*c);
            if (c->_enabled && o->ActiveInHierarchy()) {
                EnableComponent(*c);
            }
        }
    }
}

void Scene::Deactivate(GameObject& object) {
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* o : subtree) {
        for (Component* c : o->AllComponents()) {
            // Comes before StopAll, so routines started by OnDisable are ended as well.
            DisableComponent(*c);
            // Routines end when their object goes inactive.
            _engine.GetRoutines().StopAll(c);
        }
    }
}

// Ends a component's life without freeing it: stops routines, sends OnDestroy, marks it gone and
// drops it from the lists. The caller sends OnDisable beforehand.
void Scene::TeardownComponent(Component& c) {
    if (c._gone) {
        return;
    }
    _engine.GetRoutines().StopAll(&c);
    // A component that never woke gets no OnDestroy either.
    if (c._awoken) {
        Safely(_engine.GetLog(), c, "OnDestroy", [&] { c.OnDestroy(); });
    }
    c._gone = true;
    c.MarkDestroyed();
    // Second time, for routines that OnDestroy itself started.
    _engine.GetRoutines().StopAll(&c);
    _pendingStart.erase(std::remove(_pendingStart.begin(), _pendingStart.end(), &c), _pendingStart.end());
    // Blanks the slot instead of erasing it. A tick pass may be walking the list by index, and
    // erasing would shift the next component into a place already visited. CollectGarbage closes
    // the gaps.
    const auto forget = [&c](std::vector<Component*>& list) {
        auto it = std::find(list.begin(), list.end(), &c);
        if (it != list.end()) {
            *it = nullptr;
        }
    };
    forget(_components);
    if (c._ticks & kTickFixed) {
        forget(_fixedTickers);
    }
    if (c._ticks & kTickUpdate) {
        forget(_tickers);
    }
    if (c._ticks & kTickLate) {
        forget(_lateTickers);
    }
    _componentsDirty = true;
}

// Works in passes over the subtree: OnDisable everywhere, then OnDestroy everywhere, then marking
// and unlisting. A handler in the first two can therefore still reach other objects of the subtree
// that are not yet marked gone.
void Scene::Teardown(GameObject& object) {
    if (object._gone) {
        return;
    }
    // Out of the hierarchy first, so lookups made by the notifications no longer find it.
    if (object._parent != nullptr) {
        auto& siblings = object._parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
        object._parent = nullptr;
    }
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    for (GameObject* o : subtree) {
        for (Component* c : o->AllComponents()) {
            DisableComponent(*c);
        }
    }
    for (GameObject* o : subtree) {
        for (Component* c : o->AllComponents()) {
            TeardownComponent(*c);
        }
    }
    for (GameObject* o : subtree) {
        // Components added during OnDestroy never woke; they go too.
        for (Component* c : o->AllComponents()) {
            TeardownComponent(*c);
        }
        o->_gone = true;
        o->MarkDestroyed();
        _objects.erase(std::remove(_objects.begin(), _objects.end(), o), _objects.end());
        _pendingDestroy.erase(std::remove(_pendingDestroy.begin(), _pendingDestroy.end(), o), _pendingDestroy.end());
        _constructing.erase(std::remove(_constructing.begin(), _constructing.end(), o), _constructing.end());
    }
    // Memory stays until the end of the frame: callers up the stack may still hold pointers.
    for (GameObject* o : subtree) {
        // Moves ownership only, so the object's address stays valid in the graveyard.
        for (auto it = _owned.begin(); it != _owned.end(); ++it) {
            if (it->get() == o) {
                _graveyard.push_back(std::move(*it));
                _owned.erase(it);
                break;
            }
        }
    }
}

void Scene::Destroy(GameObject* object) {
    if (object == nullptr || object->_gone) {
        return;
    }
    // Outside a frame the object goes at once; during one it waits for EndOfFrame, so code running
    // now can still use it.
    if (!_engine.InFrame()) {
        DestroyImmediate(object);
        return;
    }
    // Repeated requests in one frame queue the object once.
    if (!object->_destroyPending) {
        object->_destroyPending = true;
        _pendingDestroy.push_back(object);
    }
}

void Scene::Destroy(Component* component) {
    if (component == nullptr || component->_gone) {
        return;
    }
    if (!_engine.InFrame()) {
        DestroyImmediate(component);
        return;
    }
    if (!component->_destroyPending) {
        component->_destroyPending = true;
        _pendingComponentDestroy.push_back(component);
    }
}

void Scene::Destroy(GameObject* object, float delaySeconds) {
    if (object == nullptr || object->_gone) {
        return;
    }
    if (delaySeconds <= 0.0f) {
        Destroy(object);
        return;
    }
    // Held by Ref, so an object destroyed earlier by other means is simply dropped when EndOfFrame
    // looks at it. The due time is in game time.
    _delayed.push_back({Ref<GameObject>(object), _engine.GetTime().GameTime() + static_cast<double>(delaySeconds)});
}

void Scene::DestroyImmediate(GameObject* object) {
    if (object == nullptr || object->_gone) {
        return;
    }
    Teardown(*object);
}

void Scene::DestroyImmediate(Component* component) {
    if (component == nullptr || component->_gone) {
        return;
    }
    DisableComponent(*component);
    TeardownComponent(*component);
    GameObject& owner = component->GetGameObject();
    // Ownership moves from the object to the graveyard, since queues and callers may still hold
    // the pointer until the frame's cleanup.
    for (auto it = owner._components.begin(); it != owner._components.end(); ++it) {
        if (it->get() == component) {
            _componentGraveyard.push_back(std::move(*it));
            owner._components.erase(it);
            break;
        }
    }
}

void Scene::DontDestroyOnLoad(GameObject& object) {
    if (object._gone) {
        return;
    }
    // Detached because RunLoad looks at the flag on root objects only; under a parent it would go
    // with that parent.
    if (object._parent != nullptr) {
        object.SetParent(nullptr, true);
    }
    object._keepAcrossLoads = true;
}

// Registering a name again replaces its builder.
void Scene::RegisterScene(std::string name, SceneBuilder builder) { _scenes[std::move(name)] = std::move(builder); }

bool Scene::LoadScene(std::string_view name) {
    if (_scenes.find(name) == _scenes.end()) {
        _engine.GetLog().Error("LoadScene: no scene named '" + std::string(name) + "'");
        return false;
    }
    // During a frame the load waits for EndOfFrame, so true means accepted, not loaded. A second
    // request before then replaces the first.
    if (_engine.InFrame()) {
        _pendingLoad = std::string(name);
        _loadPending = true;
        return true;
    }
    RunLoad(std::string(name));
    return true;
}

void Scene::RunLoad(const std::string& name) {
    auto it = _scenes.find(name);
    if (it == _scenes.end()) {
        return;
    }
    // RootObjects returns a copy, so destroying a root may change _objects. A root already
    // destroyed by another's handler is ignored by DestroyImmediate.
    for (GameObject* root : RootObjects()) {
        if (!root->_keepAcrossLoads) {
            DestroyImmediate(root);
        }
    }
    _activeScene = name;
    // One construction around the whole builder, so no Awake of the scene's own objects runs
    // before the builder has finished.
    BeginConstruction();
    try {
        it->second(*this);
    } catch (const std::exception& e) {
        _engine.GetLog().Error("Scene '" + name + "' threw while loading: " + e.what());
    }
    EndConstruction();
}

// With a slash, the first part names a root and the rest is looked up beneath it:
// "Level/Door/Handle" searches "Door/Handle" under each root called "Level" until an active match
// turns up. Without one, any active object at any depth matches, the earliest registered first.
GameObject* Scene::Find(std::string_view name) const {
    const size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view rootName = name.substr(0, slash);
        for (GameObject* o : _objects) {
            if (!o->_gone && o->_parent == nullptr && o->_name == rootName) {
                GameObject* found = o->Find(name.substr(slash + 1));
                if (found != nullptr && found->ActiveInHierarchy()) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    for (GameObject* o : _objects) {
        if (!o->_gone && o->_name == name && o->ActiveInHierarchy()) {
            return o;
        }
    }
    return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (GameObject* o : _objects) {
        if (!o->_gone && o->_tag == tag && o->ActiveInHierarchy()) {
            return o;
        }
    }
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* o : _objects) {
        if (!o->_gone && o->_tag == tag && o->ActiveInHierarchy()) {
            out.push_back(o);
        }
    }
    return out;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (GameObject* o : _objects) {
        if (!o->_gone && o->_parent == nullptr) {
            out.push_back(o);
        }
    }
    return out;
}

void Scene::StartPending() {
    if (_pendingStart.empty()) {
        return;
    }
    // Swapped out, so components enabled by a Start below wait for the next call. One destroyed by
    // an earlier Start is still in this copy, hence the _gone test.
    std::vector<Component*> pending;
    pending.swap(_pendingStart);
    for (Component* c : pending) {
        // Disabled again before its start: it starts when next enabled.
        if (c->_gone || c->_started || !c->_enableSent) {
            continue;
        }
        c->_started = true;
        Safely(_engine.GetLog(), *c, "Start", [&] { c->Start(); });
    }
}

// One try block around the whole pass (free unless something throws); a throwing component is
// logged and the pass goes on with the next one.
template <class Call> void Scene::TickAll(const std::vector<Component*>& components, const char* what, Call call) {
    // Fixed at the start: components registered during the pass first tick in the next one. The
    // list cannot shrink meanwhile, because destroyed entries are only blanked.
    const size_t n = components.size();
    size_t i = 0;
    while (i < n) {
        Component* current = nullptr;
        try {
            // i is not reset, so after an exception the loop picks up where it stopped.
            for (; i < n; ++i) {
                Component* c = components[i];
                // Requires Start to have run and OnEnable to be in force, so a component disabled
                // earlier in this pass is skipped.
                if (c != nullptr && c->_started && c->_enableSent && !c->_gone) {
                    current = c;
                    call(*c);
                }
            }
        } catch (const std::exception& e) {
            _engine.GetLog().Error(std::string(what) + " of a component on '" + current->GetGameObject().Name() +
                                   "' threw: " + e.what());
            // Steps past the component that threw; without this it would be called again
            // endlessly.
            ++i;
        } catch (...) {
            _engine.GetLog().Error(std::string(what) + " of a component on '" + current->GetGameObject().Name() +
                                   "' threw");
            ++i;
        }
    }
}

void Scene::FixedUpdateAll() {
    TickAll(_fixedTickers, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
}

void Scene::UpdateAll() {
    TickAll(_tickers, "Update", [](Component& c) { c.Update(); });
}

void Scene::LateUpdateAll() {
    TickAll(_lateTickers, "LateUpdate", [](Component& c) { c.LateUpdate(); });
}

// Reaches enabled components whether or not they have started, unlike TickAll. Those registered
// while it runs are left out.
void Scene::ForEachActiveComponent(const std::function<void(Component&)>& fn) {
    const size_t n = _components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        if (c != nullptr && c->_enableSent && !c->_gone) {
            Safely(_engine.GetLog(), *c, "Notification", [&] { fn(*c); });
        }
    }
}

void Scene::PauseAll(bool paused) {
    ForEachActiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Scene::QuitAll() {
    ForEachActiveComponent([](Component& c) { c.OnApplicationQuit(); });
}

void Scene::DestroyAll() {
    // Destruction handlers may create objects; those go too (a few rounds at most).
    for (int round = 0; round < 8 && !_objects.empty(); ++round) {
        for (GameObject* root : RootObjects()) {
            DestroyImmediate(root);
        }
    }
    // These queues hold pointers to objects just destroyed, so they are emptied before their
    // memory goes.
    _pendingDestroy.clear();
    _pendingComponentDestroy.clear();
    _delayed.clear();
    _pendingStart.clear();
}

// Runs the postponed work in a fixed order: delayed destroys, queued destroys, a pending scene
// load, then freeing memory. The load comes after the destroys, so objects on their way out are
// gone before new ones are built.
void Scene::EndOfFrame() {
    // Delayed destroys that came due.
    if (!_delayed.empty()) {
        const double now = _engine.GetTime().GameTime();
        std::vector<DelayedDestroy> keep;
        // Collected first and destroyed after the swap, because OnDestroy may schedule another
        // delayed destroy, which would change _delayed during the loop.
        std::vector<GameObject*> due;
        for (DelayedDestroy& d : _delayed) {
            if (!d.object) {
                continue;
            }
            if (d.at <= now) {
                due.push_back(d.object.Get());
            } else {
                keep.push_back(d);
            }
        }
        _delayed.swap(keep);
        for (GameObject* o : due) {
            DestroyImmediate(o);
        }
    }
    // Destroys asked for this frame (and by the notifications these send).
    while (!_pendingComponentDestroy.empty() || !_pendingDestroy.empty()) {
        std::vector<Component*> components;
        // Emptied before processing, so requests made by the handlers land in the queue and are
        // taken in the next round.
        components.swap(_pendingComponentDestroy);
        for (Component* c : components) {
            DestroyImmediate(c);
        }
        std::vector<GameObject*> objects;
        objects.swap(_pendingDestroy);
        for (GameObject* o : objects) {
            DestroyImmediate(o);
        }
    }
    if (_loadPending) {
        // Flag and name are cleared before loading, so a load requested by the new scene's code is
        // not wiped out afterwards.
        _loadPending = false;
        std::string name;
        name.swap(_pendingLoad);
        RunLoad(name);
    }
    // Last, because the steps above still test raw pointers into the graveyards.
    CollectGarbage();
}

// Frees what was destroyed and closes the blanked slots. It must not run during a tick pass, which
// relies on list positions and on destroyed components staying readable.
void Scene::CollectGarbage() {
    if (_componentsDirty) {
        for (auto* list : {&_components, &_fixedTickers, &_tickers, &_lateTickers}) {
            list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
        }
        _componentsDirty = false;
    }
    _graveyard.clear();
    _componentGraveyard.clear();
}

} // namespace engine
