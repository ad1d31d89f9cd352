/*
 * Keeps a tree of named objects, runs their components' start hooks, and turns what changed into
 * JSON text. Setters on an object apply at once and note the change by id; adding, moving and
 * destroying append events, and TakeChangesText turns both into one numbered list and opens a new
 * batch. Removal has two steps: Destroy and RemoveSelf mark and queue, and EndFrame takes the
 * marked things out, so code still running may go on using them. Starts are queued with a sequence
 * number and run by RunPendingStarts once their object is active in hierarchy. Objects with id 0
 * belong to detached templates, which are copied by Instantiate and stay out of the id table and
 * the change list.
 */
#include "engine/scene.h"

#include <algorithm>
#include <bit>
#include <sstream>
#include <typeinfo>
#include <unordered_set>

#include "engine/components.h"
#include "engine/log.h"

namespace eng {

using nlohmann::json;

namespace {
// The built-in kinds have no start hook: keep them off the pending list.
bool NeedsStart(const Component* c) { return c->WireMask() == 0 && !dynamic_cast<const AudioPlayer*>(c); }
}  // namespace

// ---------------------------------------------------------------- Component

void Component::RemoveSelf() {
    // A second call, or one on a component without an object, does nothing. The component stays in
    // its object's list, marked, until EndFrame erases it, so a component may remove itself from
    // inside its own hook.
    if (removed_ || !node_) return;
    removed_ = true;
    if (node_->gone_ || !node_->scene_) return;
    node_->pendingComponentRemoval_ = true;
    node_->scene_->componentRemovals_.push_back(node_->Ref());
}

// Components with a wire mask of 0 send nothing, and MarkChanged drops their call.
void Component::Changed() {
    if (node_) node_->MarkChanged(WireMask());
}

bool Component::Usable(std::string_view what) const {
    if (!node_) return true;  // not on an object yet
    return node_->Usable(what);
}

// ---------------------------------------------------------------- Node

Node::Node(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {}
Node::~Node() = default;

// An object held through a NodeRef can outlive its place in the scene. Calls on it end here with a
// log line instead of touching scene_, which is null once the scene is destroyed.
bool Node::Usable(std::string_view what) const {
    if (!gone_) return true;
    Log("use of a destroyed object: " + name_ + " (" + std::string(what) + ")");
    return false;
}

// The bits add up until the changes are taken, so a text set three times in one batch is written
// once, with its last value.
void Node::MarkChanged(uint32_t wireBits) {
    if (gone_ || id_ == 0 || wireBits == 0) return;
    dirtyBits_ |= wireBits;
    scene_->MarkDirty(this);
}

void Node::SetName(std::string name) {
    if (!Usable("SetName") || name == name_) return;
    name_ = std::move(name);
    // A rename bumps the parent's version just as adding or removing a child does, since it
    // changes what a lookup by name under that parent finds.
    if (parent_) ++parent_->childrenVersion_;
    if (id_ == 0) return;
    dirtyName_ = true;
    scene_->MarkDirty(this);
}

void Node::SetActive(bool active) {
    if (!Usable("SetActive") || active == active_) return;
    active_ = active;
    if (id_ == 0) return;
    dirtyActive_ = true;
    scene_->MarkDirty(this);
    // Showing an object can release starts that waited under it; hiding one releases nothing and
    // needs no note.
    if (active) scene_->NoteActivation(this);
}

bool Node::ActiveInHierarchy() const {
    if (gone_) return false;
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

Node* Node::Child(int index) const {
    if (!Usable("Child")) return nullptr;
    if (index < 0 || index >= ChildCount()) {
        Log("child index " + std::to_string(index) + " out of range under " + Path());
        return nullptr;
    }
    return children_[static_cast<size_t>(index)].get();
}

Node* Node::Find(std::string_view path) const { return FindImpl(path, true); }
Node* Node::TryFind(std::string_view path) const { return FindImpl(path, false); }

// Walks the path one segment at a time through direct children. Empty segments are skipped, so
// "a//b" finds the same as "a/b" and an empty path gives this node itself. Inactive children are
// found too.
Node* Node::FindImpl(std::string_view path, bool expected) const {
    if (!Usable("Find")) return nullptr;
    const Node* cur = this;
    size_t pos = 0;
    while (cur && pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string_view seg = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (!seg.empty()) {
            // An object marked for destruction stays in the list until EndFrame. When a
            // replacement of the same name was made meanwhile, the live one wins even though it
            // comes later; the first dying one is the answer when no live one exists.
            const Node* live = nullptr;
            const Node* dying = nullptr;
            for (const auto& c : cur->children_) {
                if (c->name_ != seg) continue;
                if (!c->destroyMarked_) {
                    live = c.get();
                    break;
                }
                if (!dying) dying = c.get();
            }
            cur = live ? live : dying;
        }
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    if (cur) return const_cast<Node*>(cur);
    if (expected) {
        std::string full = Path() + "/" + std::string(path);
        Log("missing scene object: " + full);
        // In strict mode a failed Find throws; otherwise the caller gets null and must check it.
        // TryFind neither logs nor throws for a missing path.
        if (scene_ && scene_->strict_) throw LookupError("missing scene object: " + full);
    }
    return nullptr;
}

// Takes ownership, and returns null if the component is null or this object is gone. OnAttached
// runs with node_ set and the component already in the list. On a template object no start is
// queued: QueueStarts does that for the copies.
Component* Node::AddComponent(std::unique_ptr<Component> c) {
    if (!c || !Usable("AddComponent")) return nullptr;
    Component* raw = c.get();
    raw->node_ = this;
    components_.push_back(std::move(c));
    raw->OnAttached();
    if (id_ != 0 && NeedsStart(raw)) scene_->QueueStart(this, raw);
    if (id_ != 0) {
        MarkChanged(raw->WireMask());
    }
    return raw;
}

Node* Node::CreateChild(std::string name) {
    if (!Usable("CreateChild")) return nullptr;
    // The child is detached exactly when its parent is, so a tree does not mix template objects
    // with scene objects.
    NodeRef child = scene_->NewNode(std::move(name), id_ == 0);
    scene_->Attach(child, this);
    return child.get();
}

void Node::SetParent(Node* parent) {
    if (!Usable("SetParent") || !parent || !parent->Usable("SetParent")) return;
    // The root has no parent and cannot be moved. A move between a template tree and the scene is
    // refused, because one side has ids and the other has none.
    if (parent_ == nullptr || (id_ == 0) != (parent->id_ == 0)) {
        Log("cannot move " + Path() + " under " + parent->Path());
        return;
    }
    for (const Node* p = parent; p; p = p->parent_)
        if (p == this) {
            Log("cannot move " + Path() + " under its own child");
            return;
        }
    // The parent's list may hold the last owning reference; without this one the erase below could
    // free the object in the middle of the move.
    NodeRef self = Ref();
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), self));
    ++parent_->childrenVersion_;
    // A move is sent as a remove followed by an add. An object added in this batch gets no remove:
    // either its add has not been sent yet, or an earlier move in the batch already pushed one.
    if (id_ != 0 && addedBatch_ != scene_->batch_)
        scene_->events_.push_back({Scene::Event::kRemove, id_, {}});
    // Each ancestor counts the starts waiting below it, so the count is taken off the old chain
    // before parent_ changes and put on the new chain after Attach. The scene's total stays the
    // same.
    for (Node* p = parent_; p; p = p->parent_) p->waitingBelow_ -= waitingBelow_;
    parent_ = nullptr;
    scene_->Attach(self, parent);
    for (Node* p = parent_; p; p = p->parent_) p->waitingBelow_ += waitingBelow_;
    scene_->NoteActivation(this);  // the new parent may be active where the old one was not
}

void Node::Destroy() {
    // On an object that is already gone, the call to Usable is there for its log line.
    if (scene_ && !gone_) scene_->Destroy(this);
    else Usable("Destroy");
}

// True for anything below a marked object as well, since it leaves together with that ancestor.
bool Node::MarkedForDestroy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->destroyMarked_) return true;
    return false;
}

std::string Node::Path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name_;
    }
    return out;
}

// ---------------------------------------------------------------- NodeTable

Node* NodeTable::Get(int id) const {
    // The high bits of an id choose the page and the low bits the slot, which needs kPageSlots to
    // be a power of two. If a page held 256 slots, id 600 would be page 2, slot 88. Ids of 0 and
    // below, and pages not allocated, give null.
    if (id <= 0) return nullptr;
    const size_t page = static_cast<size_t>(id) >> kPageBits;
    if (page >= pages_.size() || !pages_[page]) return nullptr;
    return pages_[page]->slots[static_cast<size_t>(id) & (kPageSlots - 1)];
}

void NodeTable::Put(int id, Node* n) {
    if (id <= 0 || !n) return;
    const size_t page = static_cast<size_t>(id) >> kPageBits;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) pages_[page] = std::make_unique<Page>();
    Node*& slot = pages_[page]->slots[static_cast<size_t>(id) & (kPageSlots - 1)];
    // Replacing the pointer of an id already present leaves both counts alone; otherwise a later
    // Erase would not bring the page down to zero.
    if (!slot) {
        ++pages_[page]->live;
        ++size_;
    }
    slot = n;
}

void NodeTable::Erase(int id) {
    if (id <= 0) return;
    const size_t page = static_cast<size_t>(id) >> kPageBits;
    if (page >= pages_.size() || !pages_[page]) return;
    Node*& slot = pages_[page]->slots[static_cast<size_t>(id) & (kPageSlots - 1)];
    if (!slot) return;
    slot = nullptr;
    --size_;
    // The page is freed with its last entry, so a long run of used-up ids does not keep memory
    // beyond one empty pointer per page.
    if (--pages_[page]->live == 0) pages_[page].reset();
}

void NodeTable::Clear() {
    pages_.clear();
    size_ = 0;
}

// ---------------------------------------------------------------- Scene

Scene::Scene(std::string rootName) { root_ = NewNode(std::move(rootName), false); }

Scene::~Scene() {
    // Objects still held by the game through a NodeRef outlive the scene: make them inert.
    std::vector<Node*> stack{root_.get()};
    // Templates and prefabs are separate trees that the root does not reach, and their nodes point
    // back to the scene as well.
    for (auto& [k, d] : detached_) stack.push_back(d.get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children_) stack.push_back(c.get());
        n->gone_ = true;
        n->parent_ = nullptr;
        n->scene_ = nullptr;
    }
    pendingStarts_.clear();
    activated_.clear();
}

// A detached node keeps id 0 and is absent from the id table. The others get the next number and
// the current batch, which marks them as not yet sent.
NodeRef Scene::NewNode(std::string name, bool detached) {
    auto n = std::make_shared<Node>(this, std::move(name));
    if (!detached) {
        n->id_ = nextId_++;
        byId_.Put(n->id_, n.get());
        n->addedBatch_ = batch_;
    }
    return n;
}

// The caller must already have taken the child out of any old parent. The event stores the id
// alone: the contents are read when the changes are written, so later edits in the same batch are
// included in the add.
void Scene::Attach(const NodeRef& child, Node* parent) {
    child->parent_ = parent;
    parent->children_.push_back(child);
    ++parent->childrenVersion_;
    if (child->id_ != 0) {
        child->addedBatch_ = batch_;
        events_.push_back({Event::kAdd, child->id_, {}});
    }
}

void Scene::MarkDirty(Node* n) {
    // The flag keeps a node in the list once per batch. The list holds ids, not pointers, so an
    // object destroyed before the changes are taken is simply not found.
    if (n->inDirtyList_) return;
    n->inDirtyList_ = true;
    dirty_.push_back(n->id_);
}

// Queues a parent's components before those of its children, which makes that the order in which
// they start.
void Scene::QueueStarts(Node* n) {
    for (const auto& c : n->components_)
        if (!c->started_ && !c->removed_ && NeedsStart(c.get())) QueueStart(n, c.get());
    for (const auto& ch : n->children_) QueueStarts(ch.get());
}

void Scene::QueueStart(Node* n, Component* c) { pendingStarts_.push_back({n->weak_from_this(), c, nextStartSeq_++}); }

void Scene::AddWaiting(Node* n, int delta) {
    // waitingBelow_ includes the node's own waiting starts. One start waiting on C in A/B/C gives
    // waitingHere_ 1 on C, and waitingBelow_ 1 on C, B and A.
    n->waitingHere_ += delta;
    for (Node* p = n; p; p = p->parent_) p->waitingBelow_ += delta;
    waitingTotal_ += delta;
}

void Scene::NoteActivation(Node* n) {
    // Only what waits can be woken; a start that waits later is looked at after this anyway.
    if (waitingTotal_ > 0 && n->id_ != 0) activated_.push_back(n->Ref());
}

Node* Scene::ById(int id) const {
    return byId_.Get(id);
}

Node* Scene::FindAnywhere(std::string_view name) const {
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n->active_) continue;
        if (n->name_ == name) return n;
        // Children are pushed in reverse so that the first child is popped first: the search goes
        // depth first in tree order and skips everything below an inactive object.
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

const Node* Scene::Template(std::string_view name) {
    return LoadDetached(dir_ / templatesDir_ / (std::string(name) + ".json"), "template:" + std::string(name));
}

const Node* Scene::Prefab(std::string_view path) {
    std::string key = "prefab:" + std::string(path);
    // A prefab is loaded only after its path was accepted: a loaded one needs no second check.
    if (auto it = detached_.find(key); it != detached_.end()) return it->second.get();
    std::filesystem::path rel(std::string(path) + ".json");
    bool bad = path.empty() || rel.is_absolute();
    // A single ".." part is enough to refuse the path, even where the whole would still end inside
    // the folder, as in "a/../b".
    for (const auto& part : rel)
        if (part == "..") bad = true;
    if (bad) {
        Log("refused prefab path: " + std::string(path));
        return nullptr;
    }
    return LoadDetached(dir_ / rel, key);
}

Node* Scene::Instantiate(const Node& tmpl, Node* parent) {
    if (!tmpl.Usable("Instantiate") || !parent || !parent->Usable("Instantiate")) return nullptr;
    if (parent->id_ == 0) {
        Log("cannot copy " + tmpl.name_ + " under a template object");
        return nullptr;
    }
    // Pairs each source node with its copy, so that links inside the template can be pointed at
    // the copied objects afterwards.
    std::vector<std::pair<const Node*, Node*>> map;
    NodeRef copy = CloneTree(tmpl, nullptr, false, map);
    copy->name_ += "(Clone)";
    // Toggles of the copy join the copy's own groups; a group outside the template is kept.
    for (auto& [src, dst] : map) {
        for (size_t i = 0; i < src->components_.size(); ++i) {
            const Component& c = *src->components_[i];
            if (typeid(c) != typeid(Toggle)) continue;  // Toggle is final: cheaper than a cast
            auto* st = static_cast<Toggle*>(src->components_[i].get());
            if (!st->group_) continue;
            Toggle* dt = nullptr;
            // Components were cloned in order, skipping removed ones.
            size_t k = 0;
            // Finds the toggle's index among the copied components. If the source has a removed
            // image followed by a toggle, the toggle is at index 1 in the source but at index 0 in
            // the copy.
            for (const auto& c : src->components_) {
                if (c->removed_) continue;
                if (c.get() == st) break;
                ++k;
            }
            if (k < dst->components_.size()) dt = dynamic_cast<Toggle*>(dst->components_[k].get());
            if (!dt) continue;
            ToggleGroup* g = st->group_;
            const Node* gnode = g->GetNode();
            for (auto& [s2, d2] : map)
                if (s2 == gnode) {
                    g = d2->Get<ToggleGroup>();
                    break;
                }
            // A group that still belongs to a template, with id 0, is not joined, so scene toggles
            // do not register with an object outside the scene.
            if (g && g->GetNode() && g->GetNode()->id_ != 0) {
                dt->group_ = g;
                g->toggles_.push_back(dt);
            }
        }
    }
    // One add event covers the whole copy, because WriteNode writes the children along with it.
    // The starts are queued after this and run in a later RunPendingStarts.
    Attach(copy, parent);
    QueueStarts(copy.get());
    return copy.get();
}

NodeRef Scene::CloneTree(const Node& src, Node* newParent, bool detached,
                         std::vector<std::pair<const Node*, Node*>>& map) {
    NodeRef n = NewNode(src.name_, detached);
    n->active_ = src.active_;
    n->localPosition = src.localPosition;
    n->localScale = src.localScale;
    n->anchorMin = src.anchorMin;
    n->anchorMax = src.anchorMax;
    n->parent_ = newParent;
    map.emplace_back(&src, n.get());
    n->components_.reserve(src.components_.size());
    n->children_.reserve(src.children_.size());
    // Removed components and children marked for destruction are left out, so a copy does not
    // inherit things about to go.
    for (const auto& c : src.components_) {
        if (c->removed_) continue;
        auto cc = c->Clone();
        cc->node_ = n.get();
        n->components_.push_back(std::move(cc));
    }
    for (const auto& ch : src.children_) {
        if (ch->destroyMarked_) continue;
        n->children_.push_back(CloneTree(*ch, n.get(), detached, map));
    }
    // The hooks run after the whole subtree below is built, so children are attached before their
    // parent. The top of the copy has no parent in the scene at this point.
    for (const auto& c : n->components_) c->OnAttached();
    return n;
}

void Scene::Destroy(Node* node) {
    if (!node || !node->Usable("Destroy")) return;
    if (node->id_ == 0 || node == root_.get()) {
        Log("refused to destroy " + node->Path());
        return;
    }
    if (node->destroyMarked_) return;
    // The object stays in the tree, findable and usable, until EndFrame. The mark makes a second
    // Destroy do nothing.
    node->destroyMarked_ = true;
    destroyQueue_.push_back(node->Ref());
}

void Scene::DestroyAfter(Node* node, float seconds) {
    if (!node || !node->Usable("DestroyAfter")) return;
    // The weak reference lets the object go earlier by other means; RunDestroyTimers then drops
    // the timer.
    timers_.push_back({node->weak_from_this(), now_ + static_cast<double>(seconds)});
}

void Scene::RegisterMethod(std::string name, SceneMethod method) { methods_[std::move(name)] = std::move(method); }

void Scene::CallMethod(const std::string& name, const std::string& arg) {
    auto it = methods_.find(name);
    if (it == methods_.end()) {
        Log("no controller method bound as " + name);
        if (strict_) throw LookupError("no controller method bound as " + name);
        return;
    }
    SceneMethod m = it->second;  // the method may re-register
    m(arg);
}

// A waiting start that may run now. The NodeRef keeps its object alive while other starts run.
struct Scene::Woken {
    uint64_t seq;
    Component* component;
    NodeRef node;
};

// Lists the waiting starts under an object that were queued after afterSeq. A waitingSeq_ of 0
// means not waiting, so afterSeq 0 selects all that wait. Branches that are hidden or have no
// waiting starts are skipped whole.
void Scene::CollectWoken(Node* from, uint64_t afterSeq, std::vector<Woken>& out) const {
    if (from->waitingBelow_ == 0 || !from->ActiveInHierarchy()) return;
    std::vector<Node*> stack{from};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n->active_ || n->waitingBelow_ == 0) continue;
        if (n->waitingHere_ > 0)
            for (const auto& c : n->components_)
                if (c->waitingSeq_ > afterSeq && !c->removed_) out.push_back({c->waitingSeq_, c.get(), n->Ref()});
        for (const auto& ch : n->children_) stack.push_back(ch.get());
    }
}

void Scene::RunPendingStarts() {
    // Every start runs in the order it was queued, once its object is active in hierarchy. Those
    // that wait are looked at again only under an object that was shown or moved since.
    std::vector<NodeRef> activated;
    // The swap leaves activated_ empty, so that whatever the starts below show can be told apart
    // from what was shown before.
    activated.swap(activated_);
    if (waitingTotal_ == 0) activated.clear();
    if (pendingStarts_.empty() && activated.empty()) return;

    std::vector<Woken> woken;
    for (const auto& n : activated) {
        if (n->activationNoted_) continue;  // shown twice: one look is enough
        n->activationNoted_ = true;
        CollectWoken(n.get(), 0, woken);
    }
    for (const auto& n : activated) n->activationNoted_ = false;
    // The reversed comparison puts the smallest sequence number at the top of the heap, so the
    // oldest start runs first.
    const auto later = [](const Woken& a, const Woken& b) { return a.seq > b.seq; };
    std::make_heap(woken.begin(), woken.end(), later);
    uint64_t lastSeq = 0;
    while (!woken.empty()) {
        std::pop_heap(woken.begin(), woken.end(), later);
        Woken w = std::move(woken.back());
        woken.pop_back();
        Component* c = w.component;
        // An object and its ancestor may both have been shown, which lists the same start twice.
        // Equal numbers come out of the heap one after the other, so comparing with the last one
        // that passed is enough.
        if (w.seq == lastSeq || c->waitingSeq_ != w.seq) continue;  // listed twice
        lastSeq = w.seq;
        // An earlier start in this loop may have hidden or removed this one. If it is merely
        // hidden, its waitingSeq_ stays set and it goes on waiting.
        if (w.node->gone_ || c->removed_ || !w.node->ActiveInHierarchy()) continue;
        // The waiting state is cleared and started_ set before the hook is called, so the counts
        // are right for anything the hook does and the component is not started again.
        c->waitingSeq_ = 0;
        AddWaiting(w.node.get(), -1);
        c->started_ = true;
        const size_t shownBefore = activated_.size();
        c->Start();
        // What it showed: the waiting starts queued after this one run in this pass too.
        const size_t count = woken.size();
        // If start 5 shows an object where 3 and 8 wait, 8 joins this pass in its turn. Start 3
        // would be out of order, so it keeps waiting; the object remains in activated_ and the
        // next call finds it.
        for (size_t k = shownBefore; k < activated_.size(); ++k) CollectWoken(activated_[k].get(), w.seq, woken);
        for (size_t k = count; k < woken.size(); ++k) std::push_heap(woken.begin(), woken.begin() + static_cast<std::ptrdiff_t>(k) + 1, later);
    }

    // Then the starts queued since the last look (the ones their starts queue wait for the next).
    std::vector<PendingStart> fresh;
    fresh.swap(pendingStarts_);
    for (const auto& p : fresh) {
        NodeRef n = p.node.lock();
        if (!n || n->gone_) continue;
        Component* c = p.component;
        if (c->removed_ || c->started_) continue;
        if (!n->ActiveInHierarchy()) {
            // The start is counted as waiting under its original number, so it keeps its place in
            // the order when its object is shown later.
            if (c->waitingSeq_ == 0) {
                c->waitingSeq_ = p.seq;
                AddWaiting(n.get(), 1);
            }
            continue;
        }
        // A component still counted as waiting must leave the counts before it starts, or
        // waitingTotal_ would stay above zero with nothing left to wake.
        if (c->waitingSeq_ != 0) {
            c->waitingSeq_ = 0;
            AddWaiting(n.get(), -1);
        }
        c->started_ = true;
        c->Start();
    }
    // Components that removed themselves are erased now. EndFrame also takes out the objects
    // queued for destruction up to this point.
    if (!componentRemovals_.empty()) EndFrame();
}

void Scene::RunDestroyTimers() {
    if (timers_.empty()) return;
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->node.expired()) {
            // The small margin absorbs rounding. A timer of 0.1f set at time 0 is due at about
            // 0.1000000015, and counts as due when now_ is 0.1.
            it = timers_.erase(it);
        } else if (now_ + 1e-6 >= it->at) {
            due.push_back(*it);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    // Destroy only marks and queues, so a timed object leaves at the next EndFrame like any other.
    for (auto& t : due)
        if (NodeRef n = t.node.lock(); n && !n->gone_) Destroy(n.get());
}

void Scene::Unregister(Node* n) {
    // The object is already gone and out of the id table when OnGone runs. The children's parent
    // links are cut after their own hooks have run, so those can still walk upwards.
    n->gone_ = true;
    byId_.Erase(n->id_);
    for (const auto& c : n->components_) c->OnGone();
    for (const auto& ch : n->children_) Unregister(ch.get());
    for (const auto& ch : n->children_) ch->parent_ = nullptr;
}

void Scene::EndFrame() {
    // Components that removed themselves.
    if (!componentRemovals_.empty()) {
        std::vector<NodeRef> work;
        work.swap(componentRemovals_);
        for (auto& n : work) {
            // An object is listed once for each component that removed itself; the first entry
            // handles them all and the rest are skipped.
            if (!n->pendingComponentRemoval_) continue;
            n->pendingComponentRemoval_ = false;
            std::unordered_set<Component*> dead;
            for (const auto& c : n->components_) {
                if (!c->removed_) continue;
                dead.insert(c.get());
                // For an object already gone the counts were settled when its subtree left, so
                // they must not be lowered again.
                if (c->waitingSeq_ != 0 && !n->gone_) AddWaiting(n.get(), -1);
                c->waitingSeq_ = 0;
            }
            // Queued starts hold plain pointers to components, so they have to be dropped before
            // the next line frees those components.
            std::erase_if(pendingStarts_, [&](const PendingStart& p) { return dead.count(p.component) > 0; });
            std::erase_if(n->components_, [](const std::unique_ptr<Component>& c) { return c->removed_; });
        }
    }
    if (destroyQueue_.empty()) return;
    std::vector<NodeRef> work;
    // Objects marked for destruction by an OnGone hook land in the new queue and leave at the next
    // EndFrame.
    work.swap(destroyQueue_);
    for (auto& n : work) {
        if (n->gone_) continue;
        bool underDying = false;
        for (Node* p = n->parent_; p; p = p->parent_)
            if (p->destroyMarked_) underDying = true;
        if (underDying) continue;  // leaves with its dying parent
        Node* parent = n->parent_;
        // An object that came and went within one batch needs no remove: its add finds no such id
        // when the changes are written and is skipped too.
        if (n->addedBatch_ != batch_) events_.push_back({Event::kRemove, n->id_, {}});
        if (n->waitingBelow_ > 0) {  // what waited under it leaves with it
            for (Node* p = parent; p; p = p->parent_) p->waitingBelow_ -= n->waitingBelow_;
            waitingTotal_ -= n->waitingBelow_;
        }
        // The reference in work keeps the object alive through this call and the erase from the
        // parent's list below.
        Unregister(n.get());
        n->parent_ = nullptr;
        if (parent) {
            auto& sib = parent->children_;
            sib.erase(std::find(sib.begin(), sib.end(), n));
            ++parent->childrenVersion_;
        }
    }
}

// ---------------------------------------------------------------- change tracking

namespace {

// The built-in kinds by bit position (WireBit), and their place among the keys of "c".
constexpr int kWireKinds = 10;
// Maps a bit position to a place in the output. Image is bit 1 and goes to place 3, button is bit
// 2 and goes to place 0, so the button is written first. The places follow the alphabetical order
// of the keys, which the other objects written here keep as well.
constexpr int kKeyPlace[kWireKinds] = {
    8,  // text
    3,  // image
    0,  // button
    9,  // toggle
    2,  // group
    7,  // slider
    1,  // dropdown
    4,  // input
    6,  // scroll
    5,  // layout
};

// An object's components of the given kinds as the "c" object: one key per kind, in key order;
// of two components of one kind the later is sent.
void WriteComponents(WireWriter& w, const std::vector<std::unique_ptr<Component>>& components, uint32_t kinds) {
    const Component* byPlace[kWireKinds] = {};
    for (const auto& comp : components) {
        const uint32_t mask = comp->WireMask() & kinds;
        // The mask must be non-zero here: the bit count of 0 would be 32, which is no kind's
        // position.
        if (comp->Removed() || mask == 0) continue;
        const int bit = std::countr_zero(mask);
        if (bit < kWireKinds) byPlace[kKeyPlace[bit]] = comp.get();
    }
    w.BeginObject();
    for (const Component* comp : byPlace)
        if (comp) comp->WriteWire(w);
    w.EndObject();
}

bool HasWire(const std::vector<std::unique_ptr<Component>>& components, uint32_t kinds) {
    for (const auto& comp : components)
        if (!comp->Removed() && (comp->WireMask() & kinds)) return true;
    return false;
}

}  // namespace

void Scene::WriteNode(WireWriter& w, const Node& n) const {
    w.BeginObject();
    w.Field("active", n.active_);
    w.Key("c");
    WriteComponents(w, n.components_, ~0u);
    w.Key("children").BeginArray();
    for (const auto& ch : n.children_) WriteNode(w, *ch);
    w.EndArray();
    w.Field("id", n.id_);
    w.Field("name", n.name_);
    w.EndObject();
}

// A snapshot takes its number from the same counter as the change lists. It leaves the collected
// changes in place; ResetChanges is what drops them.
std::string Scene::SnapshotText() {
    std::string out;
    WireWriter w(out);
    w.BeginObject();
    w.Key("root");
    WriteNode(w, *root_);
    w.Key("seq").Int(++seq_);
    w.Field("type", "scene");
    w.EndObject();
    return out;
}

void Scene::ResetChanges() {
    for (int id : dirty_)
        if (Node* n = ById(id)) {
            n->inDirtyList_ = false;
            n->dirtyBits_ = 0;
            n->dirtyActive_ = n->dirtyName_ = false;
        }
    dirty_.clear();
    events_.clear();
    // With a new batch, objects created earlier count as known, so their later edits and removals
    // are written out.
    ++batch_;
}

// The op keeps its place among the adds and removes. The "set" ops of a batch are written ahead of
// all of these.
void Scene::PushOp(json op) { events_.push_back({Event::kOp, 0, std::move(op)}); }

std::optional<json> Scene::TakeChanges() {
    auto text = TakeChangesText();
    if (!text) return std::nullopt;
    return json::parse(*text);
}

std::optional<std::string> Scene::TakeChangesText(std::vector<json>* opsOut) {
    if (dirty_.empty() && events_.empty()) return std::nullopt;
    // True if the node or any ancestor was added in this batch. The add then carries the node's
    // full state, and a separate "set" would name an object the reader does not have yet.
    auto fresh = [&](const Node* n) {
        for (const Node* p = n; p; p = p->parent_)
            if (p->addedBatch_ == batch_) return true;
        return false;
    };
    std::string out = "{\"ops\":";
    WireWriter w(out);
    w.BeginArray();
    const size_t opsStart = out.size();
    for (int id : dirty_) {
        Node* n = ById(id);
        if (!n) continue;
        if (!fresh(n)) {
            const bool components = n->dirtyBits_ && HasWire(n->components_, n->dirtyBits_);
            if (n->dirtyActive_ || n->dirtyName_ || components) {
                w.BeginObject();
                if (n->dirtyActive_) w.Field("active", n->active_);
                if (components) {
                    w.Key("c");
                    WriteComponents(w, n->components_, n->dirtyBits_);
                }
                w.Field("id", id);
                if (n->dirtyName_) w.Field("name", n->name_);
                w.Field("op", "set");
                w.EndObject();
            }
        }
        // The marks are cleared even when nothing was written; a flag left set would keep the node
        // off the next dirty list.
        n->inDirtyList_ = false;
        n->dirtyBits_ = 0;
        n->dirtyActive_ = n->dirtyName_ = false;
    }
    dirty_.clear();
    std::unordered_set<int> added;
    for (auto& e : events_) {
        if (e.kind == Event::kOp) {
            w.Json(e.op);
            // The op is handed over after it has been written, since the move empties it.
            if (opsOut) opsOut->push_back(std::move(e.op));
        } else if (e.kind == Event::kRemove) {
            w.BeginObject();
            w.Field("id", e.id);
            w.Field("op", "remove");
            w.EndObject();
        } else {
            Node* n = ById(e.id);
            // Skips objects destroyed since, and the second add of an object moved twice in one
            // batch: a single add with its final parent is enough.
            if (!n || !n->parent_ || added.count(e.id)) continue;
            // If a panel and then a label inside it are created in one batch, there are two add
            // events but one "add" op, the panel's, with the label among its children.
            if (fresh(n->parent_)) continue;  // its parent's "add" carries it
            added.insert(e.id);
            w.BeginObject();
            w.Key("node");
            WriteNode(w, *n);
            w.Field("op", "add");
            w.Field("parent", n->parent_->id_);
            w.EndObject();
        }
    }
    events_.clear();
    ++batch_;
    // When all events cancelled out, nothing is returned and no sequence number is used, so the
    // reader sees no gap.
    if (out.size() == opsStart) return std::nullopt;
    w.EndArray();
    w.Key("seq").Int(++seq_);
    w.Field("type", "changes");
    w.EndObject();
    return out;
}

namespace {

// The layout classes that make an object of the canvas block what is drawn beneath it.
bool Blocks(const Node& n) {
    const Layout* layout = n.Get<Layout>();
    if (!layout) return false;
    auto cls = layout->Hints().find("cls");
    if (cls == layout->Hints().end() || !cls->is_string()) return false;
    // The class text is split at white space and compared by whole words: "panel modal" blocks,
    // "modal-box" does not.
    std::istringstream words(cls->get<std::string>());
    for (std::string w; words >> w;)
        if (w == "backdrop" || w == "modal") return true;
    return false;
}

}  // namespace

Node* Scene::BlockerAbove(const Node& n) const {
    // Climbs to the ancestor directly under the root, then checks the root's children from the
    // last back to that ancestor. With children A, B, C and n under A, C is tried first, then B.
    // The root itself and template objects give null.
    const Node* top = &n;
    while (top->parent_ && top->parent_ != root_.get()) top = top->parent_;
    if (top->parent_ != root_.get()) return nullptr;
    const auto& kids = root_->Children();
    for (auto it = kids.rbegin(); it != kids.rend() && it->get() != top; ++it)
        if ((*it)->ActiveSelf() && Blocks(**it)) return it->get();
    return nullptr;
}

// Returns an empty string when the input was applied, otherwise the reason it was refused. A
// missing or wrongly typed field makes the json library throw, and that becomes a message as well.
std::string Scene::ApplyInput(const json& in) {
    try {
        std::string kind = in.at("kind").get<std::string>();
        Node* n = ById(in.at("id").get<int>());
        if (!n) return "no object with id " + in.at("id").dump();
        // The path is taken before any handler runs, since a handler may move or rename the
        // object.
        std::string where = n->Path();
        if (!n->ActiveInHierarchy()) return where + " is not active";
        if (kind == "press") {
            auto* b = n->Get<Button>();
            if (!b) return where + " is not a button";
            if (!b->Interactable()) return where + " is not interactable";
            b->Invoke();
            return "";
        }
        if (kind == "toggle") {
            auto* t = n->Get<Toggle>();
            if (!t) return where + " is not a toggle";
            if (!t->PlayerSet(in.at("on").get<bool>())) return where + " is not interactable";
            return "";
        }
        if (kind == "slide") {
            auto* s = n->Get<Slider>();
            if (!s) return where + " is not a slider";
            s->SetValue(in.at("value").get<float>());
            return "";
        }
        if (kind == "choose") {
            auto* d = n->Get<Dropdown>();
            if (!d) return where + " is not a drop-down";
            int index = in.at("index").get<int>();
            // The index comes from outside, so it is checked against the current options before it
            // is set.
            if (index < 0 || index >= static_cast<int>(d->Options().size()))
                return where + " has no option " + std::to_string(index);
            d->SetValue(index);
            return "";
        }
        if (kind == "type") {
            auto* f = n->Get<InputField>();
            if (!f) return where + " is not an input field";
            f->PlayerType(in.at("text").get<std::string>());
            return "";
        }
        return "unknown input kind " + kind;
    } catch (const json::exception& e) {
        return std::string("malformed input: ") + e.what();
    }
}

}  // namespace eng
