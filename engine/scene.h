#pragma once
// The scene: a tree of named objects with components, built from scene data.
//
// Lifetime: the scene owns every object. Destroying an object takes effect at the end of the
// frame; until then it is still a child and still counted. Raw Node* are valid for the current
// frame; keep a NodeRef (Node::Ref()) to hold on to an object across frames: once it is gone,
// using it logs an error and does nothing.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/wire.h"

namespace eng {

class App;
class Node;
class Scene;
class ComponentRegistry;
using NodeRef = std::shared_ptr<Node>;

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Rgba&) const = default;
};
struct Vec2 {
    float x = 0, y = 0;
};
struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// A path lookup that missed while the scene is strict (tests): the message holds the full path.
struct LookupError : std::logic_error {
    using std::logic_error::logic_error;
};
// A scene file that cannot be used: the message names the file and the object.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Which component kinds of a node changed since the page last heard of it (one bit per kind).
enum WireBit : uint32_t {
    kWireText = 1u << 0,
    kWireImage = 1u << 1,
    kWireButton = 1u << 2,
    kWireToggle = 1u << 3,
    kWireGroup = 1u << 4,
    kWireSlider = 1u << 5,
    kWireDropdown = 1u << 6,
    kWireInput = 1u << 7,
    kWireScroll = 1u << 8,
    kWireLayout = 1u << 9,
};

class Component {
public:
    virtual ~Component() = default;
    Node* GetNode() const { return node_; }
    // The kind name used in scene data ("text", "toggle", or a registered name like "LanguageText").
    virtual std::string_view Kind() const = 0;
    // A copy for a template copy: values and scene-data bindings, never listeners added by code.
    virtual std::unique_ptr<Component> Clone() const = 0;
    // Runs once, after the code that created the object has returned and once the object is
    // active in hierarchy, before its next frame.
    virtual void Start() {}
    // Removes this component from its object (safe inside Start and listeners; takes effect
    // once the current call returns, Get<T>() stops finding it at once).
    void RemoveSelf();
    bool Removed() const { return removed_; }
    bool Started() const { return started_; }

    // Front-end form of this component (only the built-in kinds have one): one key of the
    // object's "c", named by its one WireBit.
    virtual uint32_t WireMask() const { return 0; }
    virtual void WriteWire(WireWriter&) const {}

protected:
    Component() = default;
    Component(const Component&) {}
    Component& operator=(const Component&) = delete;
    // Tells the front end this component changed.
    void Changed();
    // The object is usable (not gone); logs a use-after-destroy otherwise.
    bool Usable(std::string_view what) const;
    // A setter's work: a new value of a field the front end shows, told as a change; nothing
    // when it is the same or the object is gone.
    template <class T, class V>
    void Set(std::string_view what, T& field, V&& value) {
        if (!Usable(what) || value == field) return;
        field = std::forward<V>(value);
        Changed();
    }
    // Called when the component is put on an object (also for copies).
    virtual void OnAttached() {}
    // Called when its object leaves the scene (it may still be held by a NodeRef).
    virtual void OnGone() {}

private:
    friend class Node;
    friend class Scene;
    Node* node_ = nullptr;
    bool removed_ = false;
    bool started_ = false;
    uint64_t waitingSeq_ = 0;  // queue position while it waits for its object (0: not waiting)
};

// Helper for game components: Clone() through the copy constructor.
template <class T>
class ComponentOf : public Component {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

class Node : public std::enable_shared_from_this<Node> {
public:
    Node(Scene* scene, std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Stable for the object's life, never reused within one scene; 0 for template objects.
    int Id() const { return id_; }
    Scene* GetScene() const { return scene_; }
    NodeRef Ref() { return shared_from_this(); }

    const std::string& Name() const { return name_; }
    void SetName(std::string name);

    // The object's own flag ("shown").
    bool ActiveSelf() const { return active_; }
    void SetActive(bool active);
    // It and all its parents are active.
    bool ActiveInHierarchy() const;

    Node* Parent() const { return parent_; }
    // Children in insertion order, including those marked for destruction this frame.
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Node* Child(int index) const;
    const std::vector<NodeRef>& Children() const { return children_; }
    // Changes whenever a child is added, leaves (moved away or gone) or is renamed: lookups of
    // its children by name answer as before while it stays the same.
    uint64_t ChildrenVersion() const { return childrenVersion_; }

    // "A/B/C": direct children by exact name, first match in child order, inactive objects
    // included; a live child is preferred over one marked for destruction of the same name.
    // Find: the object is expected; a miss is logged with the full path (strict scene: throws
    // LookupError). TryFind: the object may be missing; a miss is silent.
    Node* Find(std::string_view path) const;
    Node* TryFind(std::string_view path) const;

    // The component of that type, or null.
    template <class T>
    T* Get() const {
        for (const auto& c : components_) {
            if (c->removed_) continue;
            if constexpr (std::is_final_v<T>) {
                // Nothing derives from it: the exact type decides, without a cast.
                if (typeid(*c) == typeid(T)) return static_cast<T*>(c.get());
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    // The component at a path under this object (Find, then Get<T>()); null when either misses.
    template <class T>
    T* Get(std::string_view path) const {
        Node* n = Find(path);
        return n ? n->Get<T>() : nullptr;
    }
    template <class T, class... Args>
    T* Add(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AddComponent(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // A new empty child appended last (objects built in code: tests, benchmarks).
    Node* CreateChild(std::string name);
    // Moves this object under another parent, appended as its last child.
    void SetParent(Node* parent);

    // Destroyed at the end of the frame (Scene::Destroy).
    void Destroy();
    bool MarkedForDestroy() const;
    // Removed from the scene (after the frame it was destroyed in, or with its scene).
    bool Gone() const { return gone_; }

    // "mainCanvas/MenuPanel/HelpButton".
    std::string Path() const;

    // Rect values: stored for the front end only; the game never reads layout back.
    Vec3 localPosition;
    Vec3 localScale{1, 1, 1};
    Vec2 anchorMin, anchorMax;

    // Logs (once per call) a use of a gone object; true when the object is usable.
    bool Usable(std::string_view what) const;
    void MarkChanged(uint32_t wireBits);

private:
    friend class Scene;
    friend class Component;
    friend class SceneLoader;
    Node* FindImpl(std::string_view path, bool expected) const;

    Scene* scene_;
    int id_ = 0;
    std::string name_;
    bool active_ = true;
    bool destroyMarked_ = false;
    bool gone_ = false;
    Node* parent_ = nullptr;
    std::vector<NodeRef> children_;
    uint64_t childrenVersion_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
    // change tracking
    uint32_t dirtyBits_ = 0;  // component kinds changed
    bool dirtyActive_ = false;
    bool dirtyName_ = false;
    bool inDirtyList_ = false;
    uint64_t addedBatch_ = 0;  // batch in which the page learns of it through an "add"
    bool pendingComponentRemoval_ = false;
    // start tracking: components waiting for this object to be active, here and in its subtree
    int waitingHere_ = 0;
    int waitingBelow_ = 0;
    bool activationNoted_ = false;
};

// Objects by id. Ids only grow and are never reused, so the table is pages of slots indexed by
// id; a page whose objects are all gone is freed, as a long game makes millions of objects.
class NodeTable {
public:
    Node* Get(int id) const;
    void Put(int id, Node* n);
    void Erase(int id);
    void Clear();
    int Size() const { return size_; }

private:
    static constexpr int kPageBits = 10;
    static constexpr int kPageSlots = 1 << kPageBits;
    struct Page {
        std::array<Node*, kPageSlots> slots{};
        int live = 0;
    };
    std::vector<std::unique_ptr<Page>> pages_;
    int size_ = 0;
};

// A named controller method bound by scene data (a button's "onClick"); the argument is the
// binding's constant text ("" when it has none).
using SceneMethod = std::function<void(const std::string& arg)>;

class Scene {
public:
    // An empty scene with a root object (code-built scenes: tests, benchmarks).
    explicit Scene(std::string rootName = "mainCanvas");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Builds the scene <sceneDir>/<name>.json. Throws SceneError naming file and object.
    static std::unique_ptr<Scene> Load(const std::filesystem::path& sceneDir, std::string_view name,
                                       const ComponentRegistry& registry);
    // Builds a subtree from scene data under a parent (its file name is only for messages).
    Node* Build(const nlohmann::json& data, Node* parent, const std::string& fileForMessages);

    Node* Root() const { return root_.get(); }
    // By name anywhere in the scene; only objects active in hierarchy are found.
    Node* FindAnywhere(std::string_view name) const;
    // By full path from the root's children, as Root()->Find(path).
    Node* Find(std::string_view path) const { return root_->Find(path); }

    // Templates by name (<sceneDir>/<templatesDir>/<name>.json) and resource prefabs by path
    // ("Prefabs/SkillImage" -> <sceneDir>/Prefabs/SkillImage.json). Loaded once, kept detached
    // from the tree (never drawn, never started). Missing: logged (strict: LookupError), null.
    const Node* Template(std::string_view name);
    const Node* Prefab(std::string_view path);
    // Deep copy under a parent, appended last: names (the root gets "<name>(Clone)"), own active
    // flags, component values and scene-data bindings; not listeners added by code. Component
    // starts of the copy run before its next frame.
    Node* Instantiate(const Node& tmpl, Node* parent);

    void Destroy(Node* node);
    // Destroys after a delay of game time (it runs even if the object is hidden meanwhile).
    void DestroyAfter(Node* node, float seconds);

    Node* ById(int id) const;
    int NodeCount() const { return byId_.Size(); }

    // Strict: a missed expected lookup throws LookupError (tests).
    void SetStrict(bool strict) { strict_ = strict; }
    bool Strict() const { return strict_; }

    // Named controller methods for scene-data bindings; the controller registers them at start.
    void RegisterMethod(std::string name, SceneMethod method);
    // Runs a bound method; an unknown name is logged.
    void CallMethod(const std::string& name, const std::string& arg);

    // Frame plumbing, called by the App.
    void SetTime(double now) { now_ = now; }
    double Time() const { return now_; }
    void RunPendingStarts();
    void RunDestroyTimers();
    void EndFrame();
    bool HasPendingStarts() const { return !pendingStarts_.empty() || waitingTotal_ > 0; }
    // Forgets what changed so far (the page gets a snapshot next).
    void ResetChanges();

    // The page's view, as the JSON text sent to it. SnapshotText: the whole tree as a "scene"
    // message (take the changes first so nothing is sent twice). TakeChangesText: one
    // "changes" message, or nothing when idle; the pushed ops it carries are copied into ops.
    std::string SnapshotText();
    std::optional<std::string> TakeChangesText(std::vector<nlohmann::json>* ops = nullptr);
    // The same, parsed (tests).
    nlohmann::json Snapshot() { return nlohmann::json::parse(SnapshotText()); }
    std::optional<nlohmann::json> TakeChanges();
    // The number of the last message made.
    int64_t LastSeq() const { return seq_; }
    // An op the page must hear in order (audio, stopped).
    void PushOp(nlohmann::json op);
    // Changed objects and queued adds, removes and ops the page has not taken yet.
    size_t PendingChanges() const { return dirty_.size() + events_.size(); }
    // Applies a node input (press, toggle, slide, choose, type); "" on success, else why not.
    std::string ApplyInput(const nlohmann::json& input);
    // The topmost shown child of the root whose layout class list names a blocking class
    // ("backdrop": a pop's backdrop; "modal": a pop that closes only by its own controls), when
    // `n` lies beneath it (under an earlier child of the root); else null. The page blocks the
    // same objects by the same classes.
    Node* BlockerAbove(const Node& n) const;

    // The serialised form of one object and its subtree (as in WIRE.md).
    void WriteNode(WireWriter& w, const Node& n) const;

    const std::filesystem::path& Dir() const { return dir_; }

private:
    friend class Node;
    friend class Component;
    friend class SceneLoader;
    NodeRef NewNode(std::string name, bool detached);
    NodeRef CloneTree(const Node& src, Node* newParent, bool detached,
                      std::vector<std::pair<const Node*, Node*>>& map);
    void Attach(const NodeRef& child, Node* parent);
    void MarkDirty(Node* n);
    void QueueStarts(Node* n);
    void QueueStart(Node* n, Component* c);
    void Unregister(Node* n);
    void NoteActivation(Node* n);
    void AddWaiting(Node* n, int delta);
    struct Woken;
    void CollectWoken(Node* from, uint64_t afterSeq, std::vector<Woken>& out) const;
    const Node* LoadDetached(const std::filesystem::path& file, const std::string& key);

    NodeRef root_;
    std::filesystem::path dir_;
    std::string templatesDir_ = "templates";
    const ComponentRegistry* registry_ = nullptr;
    int nextId_ = 1;
    bool strict_ = false;
    double now_ = 0;
    NodeTable byId_;
    std::map<std::string, NodeRef, std::less<>> detached_;
    std::map<std::string, SceneMethod, std::less<>> methods_;

    // deferred work
    std::vector<NodeRef> destroyQueue_;
    struct Timer {
        std::weak_ptr<Node> node;
        double at;
    };
    std::vector<Timer> timers_;
    // Starts run in the order they were queued. One that finds its object inactive waits on the
    // component itself (waitingSeq_), counted up its object's parents (waitingBelow_), and is
    // looked at again only when an object above it is shown or moved.
    struct PendingStart {
        std::weak_ptr<Node> node;
        Component* component;
        uint64_t seq;
    };
    std::vector<PendingStart> pendingStarts_;  // queued since the last look
    uint64_t nextStartSeq_ = 1;
    int waitingTotal_ = 0;
    std::vector<NodeRef> activated_;  // shown or moved while something waits
    std::vector<NodeRef> componentRemovals_;

    // change tracking
    uint64_t batch_ = 1;
    int64_t seq_ = 0;
    std::vector<int> dirty_;
    struct Event {
        enum Kind { kAdd, kRemove, kOp } kind;
        int id;
        nlohmann::json op;
    };
    std::vector<Event> events_;  // adds, removes and pushed ops, in order
};

}  // namespace eng

#include "engine/components.h"
