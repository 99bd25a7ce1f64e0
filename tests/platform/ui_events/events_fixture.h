// Shared pieces of the event-system tests: a raycaster over screen rectangles
// (the hit test of a real UI without its geometry), components that record the
// events they receive, and a fixture with an event system and an input module.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/ui/events/event_handlers.h"
#include "platform/ui/events/event_system.h"
#include "platform/ui/events/input_module.h"

namespace vanta::ui::test {

using engine::Engine;
using engine::Input;
using engine::ObjRef;
using engine::SceneObject;

// The static lives in an inline function, so every source file that includes this header shares
// one list. It outlasts a single test, which is why the fixtures and tests clear it before the
// part they check.
inline std::vector<std::string>& Record() {
    static std::vector<std::string> r;
    return r;
}

// Hits every listed object whose rectangle holds the point, higher depth on top.
class RectRaycaster : public BaseRaycaster {
public:
    struct Area {
        // Raycast asks the reference for its object each time and skips the area when it yields
        // null, so an area may stay in the list after its object is gone.
        ObjRef<SceneObject> go;
        Rect rect;
        int depth = 0;
    };
    std::vector<Area> areas;
    int sortOrder = 0;

    // Appends hits in list order without sorting them; depth, index and module travel with each
    // result so that the caller can rank them.
    void Raycast(PointerEventData& data, std::vector<RaycastResult>& results) override {
        const Vector2 p = data.position;
        for (const Area& a : areas) {
            SceneObject* go = a.go.get();
            if (!go || !go->activeInHierarchy()) continue;
            // The rectangle is half open: left and lower edges belong to it, the far edges do not.
            // With {10, 10, 30, 40} a point at x 10 hits and one at x 40 misses, so two areas
            // placed side by side never both claim a point on their shared edge.
            if (p.x < a.rect.x || p.y < a.rect.y || p.x >= a.rect.x + a.rect.width || p.y >= a.rect.y + a.rect.height)
                continue;
            RaycastResult r;
            r.sceneObject = go;
            r.module = this;
            r.depth = a.depth;
            // Taken before the push, so the first hit in an empty list gets 0 and the count runs
            // on over results that were already there.
            r.index = static_cast<float>(results.size());
            r.screenPosition = p;
            results.push_back(r);
        }
    }
    int sortOrderPriority() const override { return sortOrder; }
};

// Records "<object><tag>.<Event>".
class RecorderBase : public engine::Behaviour {
public:
    std::string tag;
    // For an object "A" with an empty tag the entry reads "A.Down"; with the tag "/all" it reads
    // "A/all.Down".
    void Note(const char* what) const { Record().push_back(name() + tag + "." + what); }
};

// Each mixin implements one handler interface and knows nothing of the recorder. The dynamic_cast
// goes sideways through the complete object to its RecorderBase, so a mixin works only in a type
// that also derives from RecorderBase; elsewhere the cast gives null and Note would be called
// through it.
#define VANTA_REC(Mixin, Interface, Method, Data, Label)                                   \
    struct Mixin : Interface {                                                            \
        void Method(Data&) override { dynamic_cast<RecorderBase*>(this)->Note(Label); }  \
    };
VANTA_REC(RecEnter, IPointerEnterHandler, OnPointerEnter, PointerEventData, "Enter")
VANTA_REC(RecExit, IPointerExitHandler, OnPointerExit, PointerEventData, "Exit")
VANTA_REC(RecDown, IPointerDownHandler, OnPointerDown, PointerEventData, "Down")
VANTA_REC(RecUp, IPointerUpHandler, OnPointerUp, PointerEventData, "Up")
VANTA_REC(RecClick, IPointerClickHandler, OnPointerClick, PointerEventData, "Click")
VANTA_REC(RecPotential, IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData, "PotentialDrag")
VANTA_REC(RecBegin, IBeginDragHandler, OnBeginDrag, PointerEventData, "BeginDrag")
VANTA_REC(RecDrag, IDragHandler, OnDrag, PointerEventData, "Drag")
VANTA_REC(RecEnd, IEndDragHandler, OnEndDrag, PointerEventData, "EndDrag")
VANTA_REC(RecDrop, IDropHandler, OnDrop, PointerEventData, "Drop")
VANTA_REC(RecScroll, IScrollHandler, OnScroll, PointerEventData, "Scroll")
VANTA_REC(RecSelect, ISelectHandler, OnSelect, BaseEventData, "Select")
VANTA_REC(RecDeselect, IDeselectHandler, OnDeselect, BaseEventData, "Deselect")
VANTA_REC(RecSubmit, ISubmitHandler, OnSubmit, BaseEventData, "Submit")
VANTA_REC(RecCancel, ICancelHandler, OnCancel, BaseEventData, "Cancel")
#undef VANTA_REC

struct RecMove : IMoveHandler {
    void OnMove(AxisEventData& e) override {
        // Indexed by the numeric value of moveDir, so the order of these names must match the
        // order of the enum.
        static const char* const kDir[] = {"Left", "Up", "Right", "Down", "None"};
        dynamic_cast<RecorderBase*>(this)->Note((std::string("Move") + kDir[static_cast<int>(e.moveDir)]).c_str());
    }
};

// Handler sets, by the name the case tables use.
struct ClickRec : RecorderBase, RecDown, RecUp, RecClick {};
struct EnterRec : RecorderBase, RecEnter, RecExit {};
struct DragRec : RecorderBase, RecPotential, RecBegin, RecDrag, RecEnd {};
struct DropRec : RecorderBase, RecDrop {};
struct ScrollRec : RecorderBase, RecScroll {};
struct SelectRec : RecorderBase, RecSelect, RecDeselect, RecMove, RecSubmit, RecCancel {};
// All the handlers sit in one component here, while a "+" list spreads them over several
// components of the same object.
struct AllRec : RecorderBase, RecEnter, RecExit, RecDown, RecUp, RecClick, RecPotential, RecBegin, RecDrag,
                RecEnd, RecDrop, RecScroll, RecSelect, RecDeselect, RecMove, RecSubmit, RecCancel {};

// Splits the list at '+' and adds one component per kind: "enter+click" gives the object an
// EnterRec and a ClickRec, both recording under its plain name. An empty list adds nothing, and an
// unknown kind fails the test but lets the remaining kinds be added.
inline void AddHandlers(SceneObject* go, const std::string& kinds) {
    std::stringstream ss(kinds);
    std::string k;
    while (std::getline(ss, k, '+')) {
        RecorderBase* r = nullptr;
        if (k == "click") r = go->AddComponent<ClickRec>();
        else if (k == "enter") r = go->AddComponent<EnterRec>();
        else if (k == "drag") r = go->AddComponent<DragRec>();
        else if (k == "drop") r = go->AddComponent<DropRec>();
        else if (k == "scroll") r = go->AddComponent<ScrollRec>();
        else if (k == "select") r = go->AddComponent<SelectRec>();
        else if (k == "all") {
            r = go->AddComponent<AllRec>();
            // Keeps these entries apart from those of other recorders on the same object.
            r->tag = "/all";
        } else if (!k.empty()) {
            ADD_FAILURE() << "unknown handler kind " << k;
        }
    }
}

// One frame per step; a step is actions separated by ';':
//   down F X Y | move F X Y | up F X Y | cancel F X Y     touch finger F
//   mmove X Y | mdown B X Y | mup B X Y | scroll DY         mouse
//   key K | keyup K | press K                                 keys (KeyCode numbers)
//   wait                                                      nothing
inline void RunSteps(const std::vector<std::string>& steps, float dt = 0.05f) {
    // Input is only queued at the source here; the engine step after the inner loop lets the event
    // system see it. An empty step string still runs a frame, like "wait".
    auto& src = Input::source();
    for (const std::string& step : steps) {
        std::stringstream all(step);
        std::string action;
        while (std::getline(all, action, ';')) {
            std::stringstream ss(action);
            std::string op;
            ss >> op;
            // Actions with fewer than three numbers leave the rest at zero. What a, b and c mean
            // depends on the action: "down 1 110 20" has the finger in a, while "mmove 110 20" has
            // x in a.
            float a = 0, b = 0, c = 0;
            ss >> a >> b >> c;
            // Whole numbers up to 2^24 pass through float unchanged, so finger, button and key
            // numbers arrive intact.
            const int id = static_cast<int>(a);
            if (op == "down") src.TouchDown(id, {b, c});
            else if (op == "move") src.TouchMove(id, {b, c});
            else if (op == "up") src.TouchUp(id, {b, c});
            else if (op == "cancel") src.TouchCancel(id, {b, c});
            else if (op == "mmove") src.MouseMove({a, b});
            else if (op == "mdown") src.MouseDown(id, {b, c});
            else if (op == "mup") src.MouseUp(id, {b, c});
            else if (op == "scroll") src.Scroll({0, a});
            else if (op == "key") src.KeyDown(static_cast<engine::KeyCode>(id));
            else if (op == "keyup") src.KeyUp(static_cast<engine::KeyCode>(id));
            else if (op == "press") src.KeyPress(static_cast<engine::KeyCode>(id));
            else if (op != "wait") ADD_FAILURE() << "unknown step " << op;
        }
        // One frame for the whole step: "down 0 20 20; down 1 110 20" puts both touches into the
        // same frame, whereas two separate steps would put them into successive ones.
        Engine::Step(dt);
    }
}

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Run before anything is created, so that the objects below start from reset state;
        // TearDown runs the resets again for whatever test follows.
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        Record().clear();
        SceneObject* es = SceneObject::Create("EventSystem");
        system = es->AddComponent<EventSystem>();
        module = es->AddComponent<InputModule>();
        caster = SceneObject::Create("Caster")->AddComponent<RectRaycaster>();
    }
    void TearDown() override {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(true);
    }

    // An object under `parent` (by name; empty = a root) with handler components
    // and, when the rectangle has a size, a hit area.
    SceneObject* Make(const std::string& name, const std::string& parent, const std::string& handlers, Rect rect,
                      int depth = 0) {
        SceneObject* go = SceneObject::Create(name);
        // The parent is looked up with at(), so it must have been made earlier through Make; an
        // unknown name throws.
        if (!parent.empty()) go->transform()->SetParent(objects.at(parent)->transform(), false);
        AddHandlers(go, handlers);
        // Only the width is tested. A rect of {} therefore makes an object that can be selected
        // from code but never hit by the pointer.
        if (rect.width > 0) caster->areas.push_back({go, rect, depth});
        // A second object with the same name takes over the entry; the first one lives on but can
        // no longer be found or used as a parent by name.
        objects[name] = go;
        return go;
    }

    void Run(const std::vector<std::string>& steps, float dt = 0.05f) { RunSteps(steps, dt); }

    EventSystem* system = nullptr;
    InputModule* module = nullptr;
    RectRaycaster* caster = nullptr;
    std::map<std::string, SceneObject*> objects;
};

inline std::string Join(const std::vector<std::string>& v) {
    std::string s;
    // The blank goes before each entry once the text has begun. An empty list gives "", which is
    // how tests state that nothing was heard.
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

}  // namespace vanta::ui::test
