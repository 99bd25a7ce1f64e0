/*
 * Holds the layout and graphic rebuild queues and runs them in phases. Registering adds an element
 * to a waiting queue; an update swaps that queue into a local list and works on the list, so
 * callbacks can change the queue without disturbing the loop. A graphic update runs layout first,
 * because layout may queue graphics. All state sits in one static Queues object with no locking,
 * so calls must come from one thread.
 */
#include "platform/ui/canvas_update.h"

#include <algorithm>

#include "platform/core/test_resets.h"

namespace vanta::ui {

namespace {

// The element pointer is raw and does not show when its owner dies. The transform reference does,
// so it must be tested before the element is called. Unregistering during a pass clears it for the
// same effect.
struct Entry {
    CanvasElement* element;
    engine::ObjRef<engine::Transform> transform;
    int depth;
};

// The running pointers refer to lists local to the update functions and are set only while a pass
// works on them.
struct Queues {
    std::vector<Entry> layout;
    std::vector<Entry> graphics;
    std::vector<Entry>* runningLayout = nullptr;
    std::vector<Entry>* runningGraphics = nullptr;
    bool rebuildingGraphics = false;
};

// Built on first use, so registering during static initialisation is possible.
Queues& Q() {
    static Queues q;
    return q;
}

// Counts the parents: 0 for a root or a null transform, 2 for a grandchild of the root.
int DepthOf(const engine::Transform* t) {
    int d = 0;
    for (; t && t->parent(); t = t->parent()) ++d;
    return d;
}

bool Contains(const std::vector<Entry>& v, const CanvasElement* e) {
    return std::any_of(v.begin(), v.end(), [e](const Entry& x) { return x.element == e; });
}

// Looks for duplicates in the waiting queue only, so an element whose pass is running can be
// queued again. Depth stays 0 here; the layout pass fills it in when the hierarchy is current.
bool Add(std::vector<Entry>& v, CanvasElement* e) {
    if (!e || Contains(v, e)) return false;
    engine::Transform* t = e->elementTransform();
    if (!t) return false;
    v.push_back({e, engine::ObjRef<engine::Transform>(t), 0});
    return true;
}

void Remove(std::vector<Entry>& v, const CanvasElement* e) {
    std::erase_if(v, [e](const Entry& x) { return x.element == e; });
}

// Each phase finishes for the whole list before the next begins, so an element in Layout can rely
// on every live entry having had Prelayout.
void RunPhases(std::vector<Entry>& list, std::initializer_list<CanvasUpdate> phases) {
    for (CanvasUpdate p : phases)
        for (std::size_t i = 0; i < list.size(); ++i) {
            Entry& en = list[i];
            if (!en.transform) continue;  // destroyed since it was queued
            en.element->Rebuild(p);
        }
}

}  // namespace

bool CanvasUpdateRegistry::RegisterForLayoutRebuild(CanvasElement* e) {
    // During a layout pass this queues for the next pass of the same frame.
    return Add(Q().layout, e);
}

bool CanvasUpdateRegistry::RegisterForGraphicRebuild(CanvasElement* e) {
    Queues& q = Q();
    // A request made while graphics rebuild is refused, not postponed: the caller has to register
    // again afterwards.
    if (q.rebuildingGraphics) return false;
    return Add(q.graphics, e);
}

void CanvasUpdateRegistry::UnregisterCanvasElementForRebuild(CanvasElement* e) {
    Queues& q = Q();
    Remove(q.layout, e);
    Remove(q.graphics, e);
    // A running pass keeps its indices: the entry only goes inert.
    for (std::vector<Entry>* running : {q.runningLayout, q.runningGraphics})
        if (running)
            for (Entry& x : *running)
                if (x.element == e) x.transform = nullptr;
}

bool CanvasUpdateRegistry::IsRebuildingLayout() noexcept { return Q().runningLayout != nullptr; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() noexcept { return Q().rebuildingGraphics; }
bool CanvasUpdateRegistry::QueuedForLayout(const CanvasElement* e) noexcept { return Contains(Q().layout, e); }
bool CanvasUpdateRegistry::QueuedForGraphics(const CanvasElement* e) noexcept { return Contains(Q().graphics, e); }

namespace {
// Publishes the list for the life of a pass. The destructor clears the slot even if a rebuild
// throws, so no pointer to a dead list remains.
struct Running {
    std::vector<Entry>*& slot;
    Running(std::vector<Entry>*& s, std::vector<Entry>* list) : slot(s) { slot = list; }
    ~Running() { slot = nullptr; }
};
}  // namespace

void CanvasUpdateRegistry::PerformLayoutUpdate() {
    Queues& q = Q();
    // A rebuild that calls back into this function returns here; what it queued waits for the
    // outer loop's next pass.
    if (q.runningLayout) return;
    // Layout may queue more layout (a fitter resizing its parent): a few passes.
    for (int pass = 0; pass < 8 && !q.layout.empty(); ++pass) {
        std::vector<Entry> list;
        list.swap(q.layout);
        // Depth is taken anew each pass, since elements may have been reparented after they were
        // queued.
        for (Entry& e : list) e.depth = e.transform ? DepthOf(e.transform.get()) : 0;
        // Deepest first: children report their sizes before their parents lay out.
        std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.depth > b.depth; });
        // Declared after the list so that it is destroyed first, while the list still exists.
        Running running(q.runningLayout, &list);
        RunPhases(list, {CanvasUpdate::Prelayout, CanvasUpdate::Layout, CanvasUpdate::PostLayout});
        for (Entry& e : list)
            if (e.transform) e.element->LayoutComplete();
    }
}

void CanvasUpdateRegistry::PerformGraphicUpdate() {
    // Runs before the swap below, so graphics queued by layout are rebuilt in this same update.
    PerformLayoutUpdate();
    Queues& q = Q();
    if (q.rebuildingGraphics) return;
    std::vector<Entry> list;
    list.swap(q.graphics);
    q.rebuildingGraphics = true;
    Running running(q.runningGraphics, &list);
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{q.rebuildingGraphics};
    RunPhases(list, {CanvasUpdate::PreRender, CanvasUpdate::LatePreRender});
    for (Entry& e : list)
        if (e.transform) e.element->GraphicUpdateComplete();
}

namespace {
// Between the native layer and the engine: the engine's reset destroys the
// canvases, this one drops what they queued.
[[maybe_unused]] const bool kTestReset = TestResets::Add("UI", 850, &CanvasUpdateRegistry::ResetForTests);
}  // namespace

// The running pointers are left to the Running guards that own them.
void CanvasUpdateRegistry::ResetForTests() {
    Queues& q = Q();
    q.layout.clear();
    q.graphics.clear();
    q.rebuildingGraphics = false;
}

}  // namespace vanta::ui
