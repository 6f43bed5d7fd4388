#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

class Engine;

// The objects of one engine instance: creation from templates, destruction, scene loads and
// lookups.
class Scene {
public:
    using SceneBuilder = std::function<void(Scene& scene)>;

    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& GetEngine() const { return _engine; }
    // Stamps for transform changes: each call gives a larger number than any before it.
    uint64_t NextTransformStamp() { return ++_transformStamps; }

    // A new empty, active object; a root unless a parent is given.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);

    // Builds the template on a new root named after it. Placed under `parent` with the
    // template's transform taken as local (worldPositionStays false) or as world (true).
    // The whole new hierarchy gets Awake and OnEnable before this returns. An unknown name logs
    // an error and gives nullptr.
    GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr,
                            bool worldPositionStays = false);
    GameObject* Instantiate(std::string_view templateName, const Vector3& position, const Quaternion& rotation,
                            GameObject* parent = nullptr);

    // Takes effect at the end of the current frame (at once outside a frame).
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Takes effect after the given seconds of game time.
    void Destroy(GameObject* object, float delaySeconds);
    // Takes effect now: notifications are sent inside the call.
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);

    // Root objects only (a child is moved to the root first).
    void DontDestroyOnLoad(GameObject& object);

    // Scenes are named builders too. A load destroys every object not kept across loads, then
    // builds the scene; asked during a frame, it happens at the end of that frame.
    void RegisterScene(std::string name, SceneBuilder builder);
    bool LoadScene(std::string_view name);
    const std::string& ActiveSceneName() const { return _activeScene; }

    // Lookups over live objects; by default only those active in the hierarchy.
    // Find takes a name, or a path of names from a root object ("Canvas/Panel/Play").
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* o : _objects) {
            if (!o->_gone && (includeInactive || o->ActiveInHierarchy())) {
                if (T* t = o->GetComponent<T>()) {
                    return t;
                }
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* o : _objects) {
            if (!o->_gone && (includeInactive || o->ActiveInHierarchy())) {
                for (T* t : o->GetComponents<T>()) {
                    out.push_back(t);
                }
            }
        }
        return out;
    }
    std::vector<GameObject*> RootObjects() const;
    // Every live object, in creation order.
    const std::vector<GameObject*>& Objects() const { return _objects; }
    int ObjectCount() const { return static_cast<int>(_objects.size()); }

    // Builds a group of objects as one: components created inside get Awake/OnEnable only when
    // the outermost group ends. Instantiate and scene loads use it; builders may too.
    void BeginConstruction();
    void EndConstruction();

    // The frame loop's side.
    void StartPending();
    void FixedUpdateAll();
    void UpdateAll();
    void LateUpdateAll();
    void EndOfFrame();
    void PauseAll(bool paused);
    void QuitAll();
    void DestroyAll();
    // Notifications to every live, active and enabled component, through a member function.
    void ForEachActiveComponent(const std::function<void(Component&)>& fn);

private:
    friend class GameObject;
    friend class Component;

    struct DelayedDestroy {
        Ref<GameObject> object;
        double at;
    };

    // Builds a template on a new root inside one construction group; `place` puts a root that survived its
    // builder where the caller wants it, before the group's notifications go out.
    GameObject* Build(std::string_view templateName, const std::function<void(GameObject& root)>& place);
    void Register(GameObject* object);
    void RegisterComponent(Component* component);
    void Activate(GameObject& object);
    void Deactivate(GameObject& object);
    void AwakeComponent(Component& c);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void Teardown(GameObject& object);
    void TeardownComponent(Component& c);
    void FinishConstruction();
    void CollectGarbage();
    void RunLoad(const std::string& name);
    template <class Call> void TickAll(const std::vector<Component*>& components, const char* what, Call call);

    Engine& _engine;
    std::vector<GameObject*> _objects;   // live, creation order
    std::vector<Component*> _components; // live, creation order (may hold nullptr until swept)
    // The components whose type overrides each tick, in creation order (nullptr until swept).
    std::vector<Component*> _fixedTickers;
    std::vector<Component*> _tickers;
    std::vector<Component*> _lateTickers;
    std::vector<Component*> _pendingStart;
    std::vector<GameObject*> _pendingDestroy;
    std::vector<Component*> _pendingComponentDestroy;
    std::vector<DelayedDestroy> _delayed;
    std::vector<std::unique_ptr<GameObject>> _owned;
    std::vector<std::unique_ptr<GameObject>> _graveyard;
    std::vector<std::unique_ptr<Component>> _componentGraveyard;
    std::vector<GameObject*> _constructing;
    int _constructionDepth = 0;
    std::map<std::string, SceneBuilder, std::less<>> _scenes;
    std::string _activeScene;
    std::string _pendingLoad;
    bool _loadPending = false;
    bool _componentsDirty = false;
    uint64_t _transformStamps = 0;
};

} // namespace engine
