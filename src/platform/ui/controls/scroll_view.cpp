/*
 * Moves a content rectangle relative to a viewport and keeps linked scrollbars in step with it.
 * Edges are compared in the viewport's local space, while motion is written to the content's
 * anchored position. Drag and wheel events place the content directly; the per-frame step then
 * adds spring or inertia, samples the drag velocity and reports the new position. A drag has to
 * begin successfully before its moves count, and the velocity gathered during it is what inertia
 * spends after release. Bar changes come back through the same normalized-position path, with a
 * flag that blocks the echo while the bars are being written.
 */
#include "platform/ui/controls/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/time.h"
#include "platform/ui/controls/scrollbar.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

namespace {
float Get(Vector2 v, int a) { return a == 0 ? v.x : v.y; }
float& At(Vector2& v, int a) { return a == 0 ? v.x : v.y; }

// A critically damped spring toward `target` reached in about `smoothTime`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the smoothing time is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // No overshoot past the target.
    if ((target - current > 0) == (out > target)) {
        // The test holds when the step crossed the target from either side. Once out equals target
        // the next line yields zero velocity, so the spring rests there; dt must not be zero,
        // which LateUpdate checks before calling.
        out = target;
        velocity = (out - target) / dt;
    }
    return out;
}
}  // namespace

// Falls back to the component's own transform, and gives null when that is not a RectTransform, so
// callers check the result.
RectTransform* ScrollView::viewport() const noexcept {
    if (RectTransform* v = m_Viewport.get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

Scrollbar* ScrollView::horizontalScrollbar() const noexcept { return m_HorizontalScrollbar.get(); }
Scrollbar* ScrollView::verticalScrollbar() const noexcept { return m_VerticalScrollbar.get(); }

void ScrollView::set_horizontalScrollbar(Scrollbar* s) {
    m_HorizontalScrollbar = s;
    HookScrollbars();
    UpdateScrollbars();
}

void ScrollView::set_verticalScrollbar(Scrollbar* s) {
    m_VerticalScrollbar = s;
    HookScrollbars();
    UpdateScrollbars();
}

// A scrollbar moved by the user moves the content; each bar is heard once.
void ScrollView::HookScrollbars() {
    // The callback holds an object reference instead of a raw this, and does nothing when the
    // reference resolves to null.
    engine::ObjRef<ScrollView> self(this);
    for (int a = 0; a < 2; ++a) {
        Scrollbar* bar = (a == 0 ? m_HorizontalScrollbar : m_VerticalScrollbar).get();
        engine::ObjRef<Scrollbar>& hooked = a == 0 ? m_HookedHorizontal : m_HookedVertical;
        // The last bar subscribed to is remembered per axis, so running this again on enable with
        // the same bar adds no second listener.
        if (!bar || hooked.get() == bar) continue;
        hooked = bar;
        bar->onValueChanged.Add([self, a](float v) {
            if (ScrollView* me = self.get(); me && !me->m_UpdatingBars) me->SetNormalized(a, v);
        });
    }
}

// Returns false, leaving the outputs unusable, when viewport or content is absent. The content's
// world corners are brought into viewport space and boxed by minimum and maximum, so a rotated or
// scaled content still gives an axis-aligned rectangle.
bool ScrollView::Bounds(Rect& view, Rect& content) const {
    RectTransform* vp = viewport();
    RectTransform* c = m_Content.get();
    if (!vp || !c) return false;
    view = vp->rect();
    const auto corners = c->GetWorldCorners();
    Vector2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    for (const Vector3& w : corners) {
        const Vector3 l = vp->InverseTransformPoint(w);
        lo = Vector2(std::min(lo.x, l.x), std::min(lo.y, l.y));
        hi = Vector2(std::max(hi.x, l.x), std::max(hi.y, l.y));
    }
    content = Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    // Content smaller than the view counts as view-sized, placed by its pivot.
    const Vector2 pivot = c->pivot();
    if (content.width < view.width) {
        // With a view 200 wide and content 100 wide at x = 50 with pivot 0.5, x becomes 50 - 100 *
        // 0.5 = 0 and the width 200, so the content counts as exactly filling the view.
        content.x -= (view.width - content.width) * pivot.x;
        content.width = view.width;
    }
    if (content.height < view.height) {
        content.y -= (view.height - content.height) * pivot.y;
        content.height = view.height;
    }
    return true;
}

// Gives the correction to add after a tentative move by delta. With a view of 0..100 and content
// of 0..300, a delta of +20 opens a gap at the low edge and returns -20, while -230 puts the high
// edge at 70 and returns +30. Disabled axes and unrestricted movement give 0.
Vector2 ScrollView::Offset(Vector2 delta) const {
    Vector2 offset;
    if (m_MovementType == MovementType::Unrestricted) return offset;
    Rect view, content;
    if (!Bounds(view, content)) return offset;
    for (int a = 0; a < 2; ++a) {
        if (a == 0 ? !m_Horizontal : !m_Vertical) continue;
        const float cmin = (a == 0 ? content.x : content.y) + Get(delta, a);
        const float cmax = cmin + (a == 0 ? content.width : content.height);
        const float vmin = a == 0 ? view.x : view.y;
        const float vmax = vmin + (a == 0 ? view.width : view.height);
        const float minOffset = vmin - cmin;
        const float maxOffset = vmax - cmax;
        // Bounds makes the content at least as large as the view, so a real gap can exist at one
        // end only and the else loses nothing.
        if (minOffset < -0.001f) At(offset, a) = minOffset;
        else if (maxOffset > 0.001f) At(offset, a) = maxOffset;
    }
    return offset;
}

// Turns an overshoot into a shown stretch that grows ever more slowly and stays below viewSize. An
// overshoot of 100 in a view of 200 gives (1 - 1 / 1.275) * 200, about 43; the sign follows the
// overshoot.
float ScrollView::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

void ScrollView::SetContentPosition(Vector2 p) {
    RectTransform* c = m_Content.get();
    if (!c) return;
    const Vector2 now = c->anchoredPosition();
    if (!m_Horizontal) p.x = now.x;
    if (!m_Vertical) p.y = now.y;
    if (p.x != now.x || p.y != now.y) c->set_anchoredPosition(p);
}

Vector2 ScrollView::normalizedPosition() const {
    Rect view, content;
    if (!Bounds(view, content)) return Vector2();
    Vector2 out;
    for (int a = 0; a < 2; ++a) {
        const float vmin = a == 0 ? view.x : view.y, cmin = a == 0 ? content.x : content.y;
        const float hidden = (a == 0 ? content.width - view.width : content.height - view.height);
        // Nothing is hidden, so there is no range to divide by and the result is just one end or
        // the other.
        if (hidden <= 0.001f) At(out, a) = vmin > cmin + 0.001f ? 1.0f : 0.0f;
        else At(out, a) = (vmin - cmin) / hidden;
    }
    return out;
}

void ScrollView::set_normalizedPosition(Vector2 p) {
    SetNormalized(0, p.x);
    SetNormalized(1, p.y);
}

void ScrollView::SetNormalized(int a, float v) {
    Rect view, content;
    RectTransform* c = m_Content.get();
    if (!c || !Bounds(view, content)) return;
    const float hidden = a == 0 ? content.width - view.width : content.height - view.height;
    const float cmin = a == 0 ? content.x : content.y;
    const float wantMin = (a == 0 ? view.x : view.y) - v * hidden;
    Vector2 pos = c->anchoredPosition();
    const float next = Get(pos, a) + wantMin - cmin;
    if (std::abs(Get(pos, a) - next) > 0.01f) {
        At(pos, a) = next;
        c->set_anchoredPosition(pos);
        // Drops leftover inertia on this axis, which would otherwise carry the content away from
        // the position just set.
        At(m_Velocity, a) = 0;
        Changed();
    }
}

void ScrollView::UpdateScrollbars() {
    Rect view, content;
    if (!Bounds(view, content)) return;
    const Vector2 n = normalizedPosition();
    // While this is set, the listener from HookScrollbars ignores the bars, so writing them does
    // not move the content in turn.
    m_UpdatingBars = true;
    if (Scrollbar* h = m_HorizontalScrollbar.get()) {
        // The handle size is the visible share: a view of 100 over content of 300 gives a third.
        h->set_size(content.width > 0 ? std::clamp(view.width / content.width, 0.0f, 1.0f) : 1.0f);
        h->set_value(n.x);
    }
    if (Scrollbar* v = m_VerticalScrollbar.get()) {
        v->set_size(content.height > 0 ? std::clamp(view.height / content.height, 0.0f, 1.0f) : 1.0f);
        v->set_value(n.y);
    }
    m_UpdatingBars = false;
}

void ScrollView::Changed() {
    UpdateScrollbars();
    const Vector2 n = normalizedPosition();
    if (n.x != m_LastReported.x || n.y != m_LastReported.y) {
        // Stored before the event fires, so a handler that leads back here at the same position
        // does not trigger it again.
        m_LastReported = n;
        onValueChanged.Invoke(n);
    }
}

void ScrollView::OnEnable() {
    HookScrollbars();
    m_Velocity = Vector2();
    m_Dragging = false;
    // Makes the first LateUpdate skip velocity sampling, since the stored previous position may
    // date from before the component was disabled.
    m_HasPrev = false;
    UpdateScrollbars();
}

void ScrollView::OnDisable() {
    m_Dragging = false;
    m_Velocity = Vector2();
}

void ScrollView::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    m_Velocity = Vector2();
}

void ScrollView::OnBeginDrag(PointerEventData& e) {
    RectTransform* vp = viewport();
    if (e.button != PointerEventData::InputButton::Left || !vp || !m_Content) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*vp, e.position, e.pressEventCamera(), local)) return;
    m_PointerStart = local;
    m_ContentStart = m_Content->anchoredPosition();
    // Set only once both start points are recorded, because OnDrag computes from them and ignores
    // moves without this flag.
    m_Dragging = true;
}

void ScrollView::OnDrag(PointerEventData& e) {
    RectTransform* vp = viewport();
    RectTransform* c = m_Content.get();
    if (!m_Dragging || e.button != PointerEventData::InputButton::Left || !vp || !c) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*vp, e.position, e.pressEventCamera(), local)) return;
    // Measured from the drag's start rather than from the last event, so the edge corrections
    // below do not accumulate.
    Vector2 pos = m_ContentStart + (local - m_PointerStart);
    const Vector2 offset = Offset(pos - c->anchoredPosition());
    pos = pos + offset;
    if (m_MovementType == MovementType::Elastic) {
        const Rect view = vp->rect();
        // The full correction has already put the content on the edge; this gives part of it back.
        // An offset of -100 in a view of 200 leaves the content about 43 past the edge.
        if (offset.x != 0) pos.x -= RubberDelta(offset.x, view.width);
        if (offset.y != 0) pos.y -= RubberDelta(offset.y, view.height);
    }
    SetContentPosition(pos);
}

void ScrollView::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // The velocity is kept on purpose here, for LateUpdate to continue with inertia.
    m_Dragging = false;
}

void ScrollView::OnScroll(PointerEventData& e) {
    RectTransform* c = m_Content.get();
    if (!c || !isActiveAndEnabled()) return;
    Vector2 delta = e.scrollDelta;
    delta.y *= -1;  // the wheel turned up shows what lies above
    // One axis only: the wheel drives whichever exists.
    if (m_Vertical && !m_Horizontal) {
        // The stronger direction wins, so a scroll delta of (5, 2), flipped to (5, -2), becomes
        // (0, 5) on a vertical-only view.
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (m_Horizontal && !m_Vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 pos = c->anchoredPosition() + delta * m_ScrollSensitivity;
    // Only clamped movement is corrected at once; in elastic mode the wheel may push past the edge
    // and LateUpdate springs it back.
    if (m_MovementType == MovementType::Clamped) pos = pos + Offset(pos - c->anchoredPosition());
    SetContentPosition(pos);
    Changed();
}

void ScrollView::LateUpdate() {
    RectTransform* c = m_Content.get();
    if (!c) return;
    const float dt = engine::Time::unscaledDeltaTime();
    const Vector2 offset = Offset(Vector2());
    if (!m_Dragging && dt > 0 && (offset.x != 0 || offset.y != 0 || m_Velocity.x != 0 || m_Velocity.y != 0)) {
        Vector2 pos = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (m_MovementType == MovementType::Elastic && Get(offset, a) != 0) {
                float speed = Get(m_Velocity, a);
                // The current position plus its offset is the point where the content just meets
                // the edge, which is the spring's target.
                At(pos, a) = SmoothDamp(Get(pos, a), Get(pos, a) + Get(offset, a), speed, m_Elasticity, dt);
                if (std::abs(speed) < 1) speed = 0;
                At(m_Velocity, a) = speed;
            } else if (m_Inertia) {
                // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a
                // velocity of 1000 falls to 135 after one second. Speeds under 1 are cut to 0 so
                // that the motion ends.
                float v = Get(m_Velocity, a) * std::pow(m_DecelerationRate, dt);
                if (std::abs(v) < 1) v = 0;
                At(m_Velocity, a) = v;
                At(pos, a) += v * dt;
            } else {
                At(m_Velocity, a) = 0;
            }
        }
        if (m_MovementType == MovementType::Clamped) pos = pos + Offset(pos - c->anchoredPosition());
        SetContentPosition(pos);
    }
    if (m_Dragging && m_Inertia && dt > 0 && m_HasPrev) {
        const Vector2 now = c->anchoredPosition();
        const Vector2 fresh = (now - m_PrevPosition) / dt;
        // Blends towards the newest speed instead of taking it outright, which evens out jerky
        // pointer moves; at dt = 0.02 it goes a fifth of the way.
        m_Velocity = Vector2::Lerp(m_Velocity, fresh, dt * 10);
    }
    // Recorded on each pass, dragging or not, so a new drag's first sample spans one frame only.
    m_PrevPosition = c->anchoredPosition();
    m_HasPrev = true;
    // OnDrag does not report by itself, so its moves reach the bars and listeners here.
    Changed();
}

// Binds the settings and linked objects only; velocity, drag state and the hooked bars stay out as
// runtime state.
void ScrollView::BindType(engine::ComponentTypeBuilder<ScrollView>& b) {
    b.Name("ScrollView")
        .Base<engine::Behaviour>()
        .Field("m_Content", &ScrollView::m_Content)
        .Field("m_Viewport", &ScrollView::m_Viewport)
        .Field("m_Horizontal", &ScrollView::m_Horizontal)
        .Field("m_Vertical", &ScrollView::m_Vertical)
        .Field("m_MovementType", &ScrollView::m_MovementType)
        .Field("m_Elasticity", &ScrollView::m_Elasticity)
        .Field("m_Inertia", &ScrollView::m_Inertia)
        .Field("m_DecelerationRate", &ScrollView::m_DecelerationRate)
        .Field("m_ScrollSensitivity", &ScrollView::m_ScrollSensitivity)
        .Field("m_HorizontalScrollbar", &ScrollView::m_HorizontalScrollbar)
        .Field("m_VerticalScrollbar", &ScrollView::m_VerticalScrollbar);
}

}  // namespace vanta::ui
