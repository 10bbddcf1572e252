/*
 * Owns the objects of a world, indexes them by name, tag, component type and frame hook, and
 * drives them through frame(). Objects start out inert; commit() enters a whole tree in the
 * indexes and only then calls awake and onEnable on it. frame() moves the clock, then runs queued
 * starts, fixed steps, updates, due routines, late updates and GUI. destroy() and loadScene() only
 * queue their work; endOfFrame() carries it out once the hook loops are over. Removed components
 * leave null gaps in the hook lists, which compact() closes later.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/FieldTypes.h"
#include "engine/log/Log.h"

namespace eng {

namespace {
World* gCurrent = nullptr;
// Shared by all worlds, so a change in one also moves the number seen by callers working with
// another.
uint64_t gStructureVersion = 0;
const std::vector<GameObject*> kNoObjects;
const std::vector<Component*> kNoComponents;
// With the default 0.02 s step this allows at most 0.16 s of scaled time to be simulated in one
// frame.
constexpr int kMaxFixedStepsPerFrame = 8;
// Each number serves three times: as the bit in a component's hooks_, as the index into hooks_ and
// as the index into hookSlots_.
constexpr int kSlotUpdate = 0, kSlotFixed = 1, kSlotLate = 2, kSlotGui = 3;

// The order of the remaining objects is kept, and the key stays in the map even when its list
// becomes empty.
template <class M>
void eraseFrom(M& map, const std::string& key, GameObject* o) {
    auto it = map.find(key);
    if (it == map.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
}
}  // namespace

World* World::current() { return gCurrent; }

uint64_t World::structureVersion() { return gStructureVersion; }
void World::structureChanged() { ++gStructureVersion; }

// Needs a running world. The assert says so in debug builds only; with NDEBUG set there is no
// check before the dereference.
World& world() {
    assert(gCurrent && "no world is running");
    return *gCurrent;
}

Time& time() { return world().time(); }

// Worlds nest: a new one becomes current at once and remembers the one before it, which the
// destructor puts back. They should therefore end in reverse order of their creation.
World::World() {
    structureChanged();
    previous_ = gCurrent;
    gCurrent = this;
    scene_ = {nextSceneId_++, "Untitled", -1};
}

World::~World() {
    routines_.clear();
    // Destroy quietly: no callbacks while the world itself goes away.
    for (auto& o : objects_) {
        o->live_ = false;
        for (auto& c : o->components_) c->destroyScheduled_ = true;
    }
    // Child links go before any object is freed, so no transform is left listing a child that has
    // already gone while objects_ is being cleared.
    for (auto& o : objects_) o->transform_.children_.clear();
    objects_.clear();
    systems_.clear();
    // Put back last, so code that runs while objects and systems are freed still reaches this
    // world through world().
    gCurrent = previous_;
}

WorldSystem& World::addSystem(std::unique_ptr<WorldSystem> s) {
    systems_.push_back(std::move(s));
    return *systems_.back();
}

// --- creation -----------------------------------------------------------------

GameObject& World::createInert(std::string name) {
    // The world owns the object from here on, but no index lists it and no callback has run until
    // commit() takes its tree.
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    return *objects_.back();
}

GameObject& World::createObject(std::string name) {
    GameObject& o = createInert(std::move(name));
    commit(o);
    return o;
}

// Goes from parent to child, because a child's active flag is worked out from its parent's. An
// object with activeSelf_ set under an inactive parent becomes live but not active, so awakeTree()
// does not activate it.
void World::liveTree(GameObject& o) {
    o.live_ = true;
    o.sceneId_ = scene_.id;
    Transform* p = o.transform_.parent();
    o.activeInHierarchy_ = o.activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    index(o);
    for (auto& c : o.components_) indexComponent(*c);
    std::vector<Transform*> kids = o.transform_.children();
    for (Transform* c : kids) liveTree(c->gameObject());
}

void World::awakeTree(GameObject& o) {
    // Copied out before any callback runs, so the check below can ask whether the object survived
    // without touching the object itself.
    LifeId id = o.life_;
    if (o.activeInHierarchy_) activate(o);
    if (!LifeTable::global().alive(id)) return;
    // A copy, since awake() or onEnable() further down may re-parent children and change the list
    // being walked.
    std::vector<Transform*> kids = o.transform_.children();
    for (Transform* c : kids) awakeTree(c->gameObject());
}

// The two passes must stay apart: by the time the first awake() runs, every object of the tree can
// be found through the indexes. A root that is already live is left alone.
void World::commit(GameObject& root) {
    if (root.live_) return;
    liveTree(root);
    awakeTree(root);
}

// Loops by index and reads the size again each time, because awake() may add components and make
// the vector move its storage. The reference to the component survives that, as the vector holds
// only pointers to components.
void World::activate(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.destroyScheduled_) continue;
        // Awake runs once in a component's life, even for a disabled component. The flag is set
        // before the call, so a nested activation does not repeat it.
        if (!c.awoken_) {
            c.awoken_ = true;
            c.awake();
            // The callback may have switched the object off or destroyed it. The remaining
            // components then wait for the next activation.
            if (!o.activeInHierarchy_ || !o.live_) return;
        }
        if (c.enabled_ && !c.enabledCalled_) {
            c.enabledCalled_ = true;
            c.onEnable();
            if (!o.activeInHierarchy_ || !o.live_) return;
        }
        queueStart(c);
        c.refreshRunnable();
    }
}

void World::deactivate(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        c.stopAllRoutines();
        c.runnable_ = false;
        // Only a component that got onEnable() gets onDisable(). Clearing the flag first keeps a
        // nested call from sending it twice.
        if (c.enabledCalled_) {
            c.enabledCalled_ = false;
            c.onDisable();
        }
    }
}

void World::onActiveChanged(GameObject& o) {
    structureChanged();
    if (o.activeInHierarchy_) activate(o);
    else deactivate(o);
}

// On an inactive object only the runnable state is refreshed; activate() calls onEnable() later if
// the component is still enabled then.
void World::onEnabledChanged(Component& c) {
    GameObject& o = *c.object_;
    if (o.activeInHierarchy_) {
        if (c.enabled_) {
            if (!c.awoken_) {
                c.awoken_ = true;
                c.awake();
            }
            if (!c.enabledCalled_) {
                c.enabledCalled_ = true;
                c.onEnable();
            }
            queueStart(c);
        } else if (c.enabledCalled_) {
            c.enabledCalled_ = false;
            c.onDisable();
        }
    }
    c.refreshRunnable();
}

void World::onComponentAdded(GameObject& o, Component& c) {
    indexComponent(c);
    if (o.activeInHierarchy_) {
        c.awoken_ = true;
        c.awake();
        // Checked again because awake() may have disabled the component, switched the object off
        // or scheduled the component for removal.
        if (c.enabled_ && o.activeInHierarchy_ && !c.destroyScheduled_) {
            c.enabledCalled_ = true;
            c.onEnable();
        }
        queueStart(c);
    }
    c.refreshRunnable();
}

// startQueued_ keeps a component from entering the queue twice when it is switched off and on
// before runStarts() gets to it.
void World::queueStart(Component& c) {
    if (c.started_ || c.startQueued_ || c.destroyScheduled_ || !c.isActiveAndEnabled()) return;
    c.startQueued_ = true;
    startQueue_.push_back(&c);
}

// --- indexes --------------------------------------------------------------------

void World::index(GameObject& o) {
    structureChanged();
    byTag_[o.tag_].push_back(&o);
    byName_[o.name_].push_back(&o);
}

void World::unindex(GameObject& o) {
    structureChanged();
    eraseFrom(byTag_, o.tag_, &o);
    eraseFrom(byName_, o.name_, &o);
}

void World::onTagChanged(GameObject& o, const std::string& oldTag) {
    structureChanged();
    eraseFrom(byTag_, oldTag, &o);
    // The object joins the end of the new tag's list, so findWithTag() prefers active objects that
    // already had the tag.
    byTag_[o.tag_].push_back(&o);
}

void World::onNameChanged(GameObject& o, const std::string& oldName) {
    eraseFrom(byName_, oldName, &o);
    byName_[o.name_].push_back(&o);
}

void World::indexComponent(Component& c) {
    // typeid gives the most derived type, so a lookup by a base class does not find this
    // component.
    byType_[std::type_index(typeid(c))].push_back(&c);
    for (int s = 0; s < 4; ++s) {
        // Bit s stands for slot s: hooks_ of 5 (binary 101) enters the update and late lists. The
        // position is remembered so that removal needs no search.
        if (c.hooks_ & (1u << s)) {
            c.hookSlots_[s] = static_cast<int32_t>(hooks_[s].size());
            hooks_[s].push_back(&c);
        }
    }
}

void World::unindexComponent(Component& c) {
    auto it = byType_.find(std::type_index(typeid(c)));
    if (it != byType_.end()) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), &c), v.end());
    }
    for (int s = 0; s < 4; ++s) {
        if (c.hookSlots_[s] >= 0) {
            // Emptied, not erased: runHook() may be walking this list, and erasing would shift
            // later entries past its index. compact() closes the gap.
            hooks_[s][static_cast<size_t>(c.hookSlots_[s])] = nullptr;
            c.hookSlots_[s] = -1;
            needsCompact_ = true;
        }
    }
    startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), &c), startQueue_.end());
}

// Only roots match the first part of the path, and inactive objects count too. With several roots
// of one name, the next is tried when the rest of the path fails.
GameObject* World::findPath(std::string_view path) const {
    size_t slash = path.find('/');
    auto it = byName_.find(path.substr(0, slash));
    if (it == byName_.end()) return nullptr;
    for (GameObject* o : it->second) {
        if (o->transform_.parent()) continue;
        if (slash == std::string_view::npos) return o;
        if (Transform* t = o->transform_.find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::find(std::string_view name) const {
    size_t slash = name.find('/');
    auto it = byName_.find(name.substr(0, slash));
    if (it == byName_.end()) return nullptr;
    for (GameObject* o : it->second) {
        // Unlike findPath(), this passes over inactive objects. A plain name matches at any depth,
        // while the first part of a path such as "A/B" must be a root.
        if (!o->activeInHierarchy_) continue;
        if (slash == std::string_view::npos) return o;
        if (o->transform_.parent()) continue;
        if (Transform* t = o->transform_.find(name.substr(slash + 1)))
            if (t->gameObject().activeInHierarchy_) return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_) return o;
    return nullptr;
}

// Appends to out without clearing it, so a caller can gather several tags in one list.
void World::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_) out.push_back(o);
}

const std::vector<GameObject*>& World::taggedObjects(std::string_view tag) const {
    auto it = byTag_.find(tag);
    return it == byTag_.end() ? kNoObjects : it->second;
}

const std::vector<GameObject*>& World::tagIndex(std::string_view tag) {
    auto it = byTag_.find(tag);
    // An unknown tag gets a list of its own here, where taggedObjects() returns the shared empty
    // one. The reference is thus to the very list index() fills when an object with that tag
    // appears.
    if (it == byTag_.end()) it = byTag_.emplace(std::string(tag), std::vector<GameObject*>{}).first;
    return it->second;
}

Component* World::findObjectOfType(std::type_index t) const {
    auto it = byType_.find(t);
    if (it == byType_.end()) return nullptr;
    for (Component* c : it->second)
        if (!c->destroyScheduled_ && c->object_->activeInHierarchy_) return c;
    return nullptr;
}

// The raw index: it can hold components of inactive objects and ones already scheduled for
// destruction, which findObjectOfType() skips.
const std::vector<Component*>& World::objectsOfType(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? kNoComponents : it->second;
}

size_t World::liveObjectCount() const {
    return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return o->live_; }));
}

// --- cloning --------------------------------------------------------------------

GameObject* World::cloneTree(const GameObject& src, Transform* parent, CloneContext& ctx) {
    // Fields and parent links are written directly, not through the setters, because nobody needs
    // to be told about a copy that is still inert.
    GameObject& o = createInert(src.name_);
    o.tag_ = src.tag_;
    o.layer_ = src.layer_;
    o.activeSelf_ = src.activeSelf_;
    o.transform_.localPos_ = src.transform_.localPos_;
    o.transform_.localRot_ = src.transform_.localRot_;
    o.transform_.localScale_ = src.transform_.localScale_;
    if (parent) {
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
    }
    // Pairs each original with its copy. cloneInert() hands these pairs to every field copy once
    // the tree is complete.
    ctx.objects.emplace_back(&src, &o);
    // Room for the copies at once, rather than the vectors growing one element at a time.
    o.components_.reserve(src.components_.size());
    o.transform_.children_.reserve(src.transform_.children_.size());
    for (const auto& c : src.components_) {
        if (c->destroyScheduled_) continue;
        if (!c->type_ || !c->type_->create) {
            // A component without a registered factory is left out with an error; the rest of the
            // object is still copied.
            Log::error("cannot copy an unregistered component on '" + src.name_ + "'");
            continue;
        }
        std::unique_ptr<Component> copy(c->type_->create());
        copy->object_ = &o;
        copy->type_ = c->type_;
        copy->hooks_ = c->type_->hooks;
        copy->enabled_ = c->enabled_;
        ctx.components.emplace_back(c.get(), copy.get());
        o.components_.push_back(std::move(copy));
    }
    for (Transform* ch : src.transform_.children_) cloneTree(ch->gameObject(), &o.transform_, ctx);
    return &o;
}

GameObject* World::cloneInert(const GameObject& original) {
    // The world's own bookkeeping, unless a copy is already using it.
    CloneContext own;
    // A clone started while another is being made gets its own context, so it cannot clear the
    // pairs the outer one is still using.
    CloneContext& ctx = cloning_ ? own : clone_;
    struct Busy {
        bool& flag;
        bool was;
        // Puts back the earlier value, not plain false, so the end of a nested clone does not mark
        // the outer one as finished. It also runs if a copy throws.
        ~Busy() { flag = was; }
    } busy{cloning_, cloning_};
    cloning_ = true;
    ctx.clear();
    GameObject* root = cloneTree(original, nullptr, ctx);
    ctx.seal();
    // Field values are copied only after the whole tree exists, so a field that refers to a later
    // sibling or child already has its pair in ctx.
    for (auto& [from, to] : ctx.components) {
        const TypeInfo& t = *from->type_;
        void* dst = const_cast<Component*>(to)->registrySelf();
        void* src = const_cast<Component*>(from)->registrySelf();
        for (const FieldInfo& f : t.fields) f.type->copy(f.access(dst), f.access(src), ctx);
    }
    return root;
}

GameObject* World::instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    GameObject* root = cloneInert(original);
    // The parent comes first, because the world position on the next line is converted to that
    // parent's space. Under an unscaled, unturned parent at x = 10, a position of x = 12 is stored
    // as local x = 2.
    if (parent) root->transform_.setParent(parent, false);
    root->transform_.setPositionAndRotation(position, rotation);
    // Committed last, so awake() already sees the final parent and placement.
    commit(*root);
    return root;
}

GameObject* World::instantiate(const GameObject& original) {
    return instantiate(original, original.transform_.position(), original.transform_.rotation());
}

// --- destruction ----------------------------------------------------------------

void World::destroy(GameObject* o, float delaySeconds) {
    if (!o) return;
    if (!o->live_) {
        Log::warning("destroy of a template or unloaded object '" + o->name_ + "' ignored");
        return;
    }
    if (delaySeconds > 0) {
        // Due in scaled time: asked for at 10 s with a delay of 2.5, it falls due at 12.5, and a
        // time scale of 0 holds it back. The Ref lets endOfFrame() notice that the object went
        // earlier by another way.
        delayed_.push_back({Ref<GameObject>(o), time_.time + delaySeconds});
        return;
    }
    if (o->destroyScheduled_) return;
    // The flag keeps the object from being queued twice. It stays live and indexed until
    // endOfFrame() empties the queue.
    o->destroyScheduled_ = true;
    destroyQueue_.push_back(o);
}

void World::destroy(Component* c) {
    if (!c || c->destroyScheduled_) return;
    c->destroyScheduled_ = true;
    // Takes effect at once: the hooks still to come in this frame pass the component over, though
    // it is removed only at the frame's end.
    c->runnable_ = false;
    destroyComponentQueue_.push_back(c);
}

void World::dontDestroyOnLoad(GameObject* o) {
    if (!o) return;
    // The mark goes on the root because unloadSceneObjects() looks at roots only, so the whole
    // tree around the object is kept.
    Transform& r = o->transform_.root();
    r.gameObject().keepAcrossLoads_ = true;
}

void World::destroyNow(GameObject& o) {
    // A copy, since each child takes itself out of children_ as it is destroyed. Children go
    // before their parent.
    std::vector<Transform*> kids = o.transform_.children_;
    for (Transform* k : kids) destroyNow(k->gameObject());
    if (o.live_) {
        if (o.activeInHierarchy_) deactivate(o);
        for (auto& c : o.components_) {
            c->destroyScheduled_ = true;
            c->runnable_ = false;
            // A component that never woke up gets no onDestroy().
            if (c->awoken_) c->onDestroy();
        }
        // A separate loop, so that every onDestroy() on this object runs while all its components
        // can still be found through the indexes.
        for (auto& c : o.components_) unindexComponent(*c);
        unindex(o);
    }
    if (o.transform_.parent_) {
        auto& sib = o.transform_.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o.transform_), sib.end());
        o.transform_.parent_ = nullptr;
        o.transform_.invalidate();
    }
    o.transform_.children_.clear();
    o.live_ = false;
    o.destroyScheduled_ = true;
    LifeTable::global().release(o.life_);
    // The memory is kept until compact(), so plain pointers still waiting in the queues remain
    // valid until then.
    needsCompact_ = true;
}

void World::destroyComponentNow(Component& c) {
    GameObject& o = *c.object_;
    c.stopAllRoutines();
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
    if (c.awoken_) c.onDestroy();
    if (o.live_) unindexComponent(c);
    structureChanged();
    auto& v = o.components_;
    // This frees the component, so c must not be used afterwards.
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == &c; }), v.end());
}

// Closes the gaps in order and corrects each stored position: [A, null, B] becomes [A, B] and B's
// slot goes from 2 to 1. It must not run during a hook loop, because entries move.
void World::compact() {
    for (auto& list : hooks_) {
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            Component* c = list[r];
            if (!c) continue;
            int s = static_cast<int>(&list - hooks_);
            c->hookSlots_[s] = static_cast<int32_t>(w);
            list[w++] = c;
        }
        list.resize(w);
    }
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyScheduled_ && !o->live_; }),
        objects_.end());
    needsCompact_ = false;
}

// --- frame ----------------------------------------------------------------------

void World::runStarts() {
    // The size is read on each turn, so a component queued by another's start() is started in the
    // same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        c->startQueued_ = false;
        // One that was disabled in the meantime leaves the queue unstarted; activating or enabling
        // it later queues it again.
        if (c->started_ || c->destroyScheduled_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->refreshRunnable();
        c->start();
    }
    startQueue_.clear();
}

void World::runHook(int slot) {
    auto& list = hooks_[slot];
    // The count is fixed up front, so components added during the pass wait for the next one.
    // Entries are still read by index, because adding may move the list's storage.
    size_t n = list.size();
    switch (slot) {
        case kSlotUpdate:
            for (size_t i = 0; i < n; ++i)
                if (Component* c = list[i]; c && c->runnable_) c->update();
            break;
        case kSlotFixed:
            for (size_t i = 0; i < n; ++i)
                if (Component* c = list[i]; c && c->runnable_) c->fixedUpdate();
            break;
        case kSlotLate:
            for (size_t i = 0; i < n; ++i)
                if (Component* c = list[i]; c && c->runnable_) c->lateUpdate();
            break;
        default:
            for (size_t i = 0; i < n; ++i)
                if (Component* c = list[i]; c && c->runnable_) c->onGUI();
            break;
    }
}

void World::fixedSteps() {
    time_.fixedAccumulator += time_.deltaTime;
    float frameDelta = time_.deltaTime;
    int steps = 0;
    // The small tolerance lets a step run when rounding leaves the sum just short of it. A frame
    // of 0.05 s with a 0.02 s step runs two steps and carries 0.01 s over.
    while (time_.fixedAccumulator + 1e-9 >= time_.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
        time_.fixedAccumulator -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        time_.inFixedStep = true;
        // Code that reads deltaTime during a step gets the step length; the frame's own value is
        // put back after each step.
        time_.deltaTime = time_.fixedDeltaTime;
        runHook(kSlotFixed);
        for (auto& s : systems_) s->physicsStep(*this, time_.fixedDeltaTime);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
        ++steps;
    }
    // After a 0.5 s stall, 8 steps cover 0.16 s and the remaining 0.34 s is dropped.
    if (steps == kMaxFixedStepsPerFrame) time_.fixedAccumulator = 0;  // do not spiral after a stall
}

void World::frame(float unscaledDelta) {
    World* prev = gCurrent;
    gCurrent = this;
    inFrame_ = true;
    ++time_.frameCount;
    time_.unscaledDeltaTime = unscaledDelta;
    time_.unscaledTime += unscaledDelta;
    time_.deltaTime = unscaledDelta * time_.timeScale;
    time_.time += time_.deltaTime;

    for (auto& s : systems_) s->beginFrame(*this);
    // Starts run ahead of every hook, so a component queued before the frame has had start()
    // before its first update.
    runStarts();
    fixedSteps();
    for (auto& s : systems_) s->beforeUpdate(*this);
    runHook(kSlotUpdate);
    routines_.resumeDue(time_.time, time_.frameCount);
    runHook(kSlotLate);
    for (auto& s : systems_) s->beforeGui(*this);
    runHook(kSlotGui);
    endOfFrame();
    inFrame_ = false;
    // A world stepped from inside another hands the current place back to it.
    gCurrent = prev ? prev : this;
}

void World::endOfFrame() {
    if (!delayed_.empty()) {
        // The due ones are destroyed in the order they were asked for; the others keep
        // theirs. destroy() with no delay only queues, so the list is not touched meanwhile.
        size_t kept = 0;
        for (size_t i = 0; i < delayed_.size(); ++i) {
            if (delayed_[i].due > time_.time) {
                if (kept != i) delayed_[kept] = delayed_[i];
                ++kept;
            } else if (GameObject* o = delayed_[i].object.get()) {
                destroy(o);
            }
        }
        delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(kept), delayed_.end());
    }
    // Destroy handlers may schedule more; keep going until the queues are empty. The queues
    // trade places with lists of the world's own, so neither loses its room.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        destroyingComponents_.swap(destroyComponentQueue_);
        for (Component* c : destroyingComponents_) destroyComponentNow(*c);
        destroyingComponents_.clear();
        destroyingObjects_.swap(destroyQueue_);
        for (GameObject* o : destroyingObjects_)
            if (o->live_) destroyNow(*o);
        destroyingObjects_.clear();
    }
    for (auto& s : systems_) s->endFrame(*this);
    routines_.collect();
    if (needsCompact_) compact();

    if (asyncLoad_) {
        if (asyncLoad_->framesLeft > 0) --asyncLoad_->framesLeft;
        if (asyncLoad_->framesLeft <= 0) {
            // Progress stays at 0.9 until the caller allows activation, which is checked again at
            // the end of each frame.
            asyncLoad_->progress = 0.9f;
            if (asyncLoad_->allowSceneActivation) {
                auto a = asyncLoad_;
                // Let go before the switch, so a new async request made while the scene loads is
                // not wiped out afterwards. The local pointer keeps the handle alive.
                asyncLoad_.reset();
                switchScene(a->scene);
                a->failed = !lastLoadError_.empty();
                // Set on failure as well, so a waiting caller always moves on; failed tells the
                // two apart.
                a->isDone = true;
                a->progress = 1.f;
            }
        }
    }
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        // Emptied before the switch, so a loadScene() call from the new scene's awake() is kept
        // for the end of the next frame.
        pendingScene_.clear();
        switchScene(name);
    }
}

// --- scenes ---------------------------------------------------------------------

void World::setSceneLoader(std::function<bool(World&, const std::string&, std::string&)> loader) {
    sceneLoader_ = std::move(loader);
}

void World::setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }

int World::buildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name) return static_cast<int>(i);
    return -1;
}

bool World::loadScene(const std::string& name) {
    if (buildIndexOf(name) < 0) {
        Log::error("scene '" + name + "' is not in the build list");
        return false;
    }
    // Only noted here; the switch happens at the end of a frame. If several calls come before
    // that, the last one wins.
    pendingScene_ = name;
    return true;
}

bool World::loadScene(int buildIndex) {
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= buildList_.size()) {
        Log::error("no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    pendingScene_ = buildList_[static_cast<size_t>(buildIndex)];
    return true;
}

std::shared_ptr<AsyncLoad> World::loadSceneAsync(const std::string& name) {
    auto a = std::make_shared<AsyncLoad>();
    a->scene = name;
    if (buildIndexOf(name) < 0) {
        Log::error("scene '" + name + "' is not in the build list");
        // An unknown name still yields a handle, already done and failed, so callers need no null
        // check.
        a->failed = true;
        a->isDone = true;
        return a;
    }
    asyncLoad_ = a;
    return a;
}

void World::unloadSceneObjects() {
    // Gathered first, because destroy handlers may add objects while the roots are being taken
    // down. Inert objects are not live and so are passed over, which is how a staged new scene
    // outlives the old one.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (o->live_ && !o->transform_.parent_ && !o->keepAcrossLoads_) roots.push_back(o.get());
    for (GameObject* o : roots)
        if (o->live_) destroyNow(*o);
    for (auto& s : systems_) s->onSceneUnloaded(*this);
    routines_.collect();
    compact();
}

void World::replaceScene(std::string name, const std::vector<GameObject*>& roots) {
    unloadSceneObjects();
    // Set before the commits, because liveTree() stamps each object with the current scene's id.
    scene_ = {nextSceneId_++, std::move(name), -1};
    scene_.buildIndex = buildIndexOf(scene_.name);
    for (GameObject* r : roots) commit(*r);
}

// Drops a tree that was never committed, without callbacks. Live objects are refused here and go
// through destroy() instead.
void World::discard(GameObject& root) {
    if (root.live_) return;
    if (Transform* parent = root.transform_.parent_) {
        auto& sib = parent->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root.transform_), sib.end());
    }
    // The whole tree first, then one compaction: a refused load may have staged many objects.
    std::vector<GameObject*> tree{&root};
    while (!tree.empty()) {
        GameObject& o = *tree.back();
        tree.pop_back();
        // Children are collected before the links are cleared below, or the rest of the tree would
        // be lost.
        for (Transform* k : o.transform_.children_)
            if (!k->gameObject().live_) tree.push_back(&k->gameObject());
        o.transform_.parent_ = nullptr;
        o.transform_.invalidate();
        o.transform_.children_.clear();
        o.destroyScheduled_ = true;
        LifeTable::global().release(o.life_);
    }
    needsCompact_ = true;
    // Within a frame the hook lists may be in use, so compaction is left to endOfFrame().
    if (!inFrame_) compact();
}

// Leaves an empty scene apart from the objects marked to be kept; names outside the build list get
// index -1.
void World::newScene(std::string name) {
    unloadSceneObjects();
    scene_ = {nextSceneId_++, std::move(name), -1};
    scene_.buildIndex = buildIndexOf(scene_.name);
}

void World::switchScene(const std::string& name) {
    std::string err;
    if (!loadSceneNow(name, &err)) Log::error(err);
}

bool World::loadSceneNow(const std::string& name, std::string* error) {
    // Cleared on every attempt, so an empty text afterwards means success; endOfFrame() relies on
    // that to set failed.
    lastLoadError_.clear();
    if (!sceneLoader_) {
        lastLoadError_ = "no scene loader installed";
        if (error) *error = lastLoadError_;
        return false;
    }
    // The loader parses into inert objects first and only then replaces the scene,
    // so a bad file leaves the running scene as it was.
    std::string err;
    if (!sceneLoader_(*this, name, err)) {
        // A loader that fails without giving a reason still leaves a text here, so the failure
        // cannot pass for a success.
        lastLoadError_ = err.empty() ? "scene '" + name + "' failed to load" : err;
        if (error) *error = lastLoadError_;
        return false;
    }
    return true;
}

}  // namespace eng
