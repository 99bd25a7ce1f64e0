/*
 * Lays child tweens and callbacks out on one timeline and plays it in either direction. The items
 * stay sorted by start time and then by order number, and they can be added only until the
 * sequence starts. A child taken in gets this sequence as its parent and stops playing on its own;
 * from then on ApplyAt moves it, called by Tween::MoveTo for each stretch of a loop. The
 * sequence's duration grows as items are added, and Append and AppendCallback use it as their
 * insertion point.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/services/log.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_manager.h"

namespace vanta::tween {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A child's length on the sequence's timeline: its delay and every loop (an
// endless child counts once).
double SpanOf(const Tween& t) {
    return static_cast<double>(t.delay()) + static_cast<double>(t.duration()) * std::max(t.loops(), 1);
}

// A sequence lays its children out by their durations before they start, so a
// speed (known only once a child reads its start) cannot place one.
void NoSpeedBased(Tween* t) {
    if (!t->isSpeedBased()) return;
    t->SetSpeedBased(false);
    engine::Log::Warning("Sequence: a speed-based tween plays its duration in seconds inside a sequence.");
}

}  // namespace

void Sequence::ResetFields() noexcept {
    Tween::ResetFields();
    m_Items.clear();
    m_LastAppendAt = 0;
    m_NextOrder = 0;
}

std::size_t Sequence::childCount() const noexcept {
    std::size_t n = 0;
    for (const Item& i : m_Items)
        if (i.tween) ++n;
    return n;
}

bool Sequence::CanAdd(Tween* t, const char* what) const {
    const char* problem = nullptr;
    if (!m_Active)
        problem = "the sequence was killed";
    else if (m_Started)
        problem = "the sequence has started";
    else if (!t)
        problem = "no tween was given (it may have been killed)";
    else if (!t->active())
        problem = "the tween was killed";
    else if (t == this)
        problem = "a sequence cannot hold itself";
    else if (t->inSequence())
        problem = "the tween is in a sequence already";
    else if (t->m_Started)
        problem = "the tween has started playing";
    if (!problem) return true;
    engine::Log::Warning(std::string("Sequence.") + what + ": ignored, " + problem + ".");
    return false;
}

// An endless child is cut to one loop, since the layout needs a finite end. A child with delay
// 0.5, duration 1 and 2 loops placed at 3 has a span of 2.5, so Grow receives 5.5.
void Sequence::Place(float at, Tween* t) {
    NoSpeedBased(t);
    t->m_Parent = this;
    t->m_Playing = false;
    if (t->m_Loops < 0) t->m_Loops = 1;
    Item it;
    it.at = std::max(0.0f, at);
    it.order = m_NextOrder++;
    it.tween = t;
    auto pos = std::upper_bound(m_Items.begin(), m_Items.end(), it,
                                [](const Item& a, const Item& b) { return a.at < b.at || (a.at == b.at && a.order < b.order); });
    m_Items.insert(pos, std::move(it));
    Grow(static_cast<float>(it.at + SpanOf(*t)));
}

void Sequence::Shift(float by) {
    for (Item& i : m_Items) i.at += by;
    m_LastAppendAt += by;
    m_Duration += by;
}

Sequence& Sequence::Append(Tween* t) {
    if (!CanAdd(t, "Append")) return *this;
    // Taken before Place lengthens the sequence, so that a later Join starts together with this
    // tween: after appending 2 s and 3 s, Join lands at 2, not 5.
    m_LastAppendAt = m_Duration;
    Place(m_Duration, t);
    return *this;
}
Sequence& Sequence::Join(Tween* t) {
    if (!CanAdd(t, "Join")) return *this;
    Place(m_LastAppendAt, t);
    return *this;
}
Sequence& Sequence::Insert(float at, Tween* t) {
    if (!CanAdd(t, "Insert")) return *this;
    if (!std::isfinite(at)) at = 0;
    Place(at, t);
    return *this;
}
Sequence& Sequence::Prepend(Tween* t) {
    if (!CanAdd(t, "Prepend")) return *this;
    Shift(static_cast<float>(SpanOf(*t)));
    // A following Join plays alongside the prepended tween.
    m_LastAppendAt = 0;
    // First among what sits at 0.
    NoSpeedBased(t);
    t->m_Parent = this;
    t->m_Playing = false;
    if (t->m_Loops < 0) t->m_Loops = 1;
    Item it;
    it.at = 0;
    it.order = 0;
    it.tween = t;
    // Moving the others up leaves order 0 to the new item, so it stays first among those at time
    // 0.
    for (Item& i : m_Items) ++i.order;
    ++m_NextOrder;
    m_Items.insert(m_Items.begin(), std::move(it));
    return *this;
}

Sequence& Sequence::InsertCallback(float at, Action a) {
    if (!m_Active || m_Started || !a) return *this;
    Item it;
    it.at = std::isfinite(at) ? std::max(0.0f, at) : 0.0f;
    it.order = m_NextOrder++;
    it.callback = std::move(a);
    auto pos = std::upper_bound(m_Items.begin(), m_Items.end(), it,
                                [](const Item& x, const Item& y) { return x.at < y.at || (x.at == y.at && x.order < y.order); });
    float at2 = it.at;
    m_Items.insert(pos, std::move(it));
    Grow(at2);
    return *this;
}
Sequence& Sequence::AppendCallback(Action a) { return InsertCallback(m_Duration, std::move(a)); }
Sequence& Sequence::PrependCallback(Action a) {
    if (!m_Active || m_Started || !a) return *this;
    Item it;
    it.callback = std::move(a);
    for (Item& i : m_Items) ++i.order;
    ++m_NextOrder;
    m_Items.insert(m_Items.begin(), std::move(it));
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (m_Active && !m_Started && std::isfinite(seconds) && seconds > 0) m_Duration += seconds;
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    if (m_Active && !m_Started && std::isfinite(seconds) && seconds > 0) Shift(seconds);
    return *this;
}

// Nothing to prepare here: each child starts in ApplyAt when the timeline reaches it.
void Sequence::Startup() {}

// Goes to the manager directly, because Tween::Kill refuses a tween that has a parent.
void Sequence::KillChildren() {
    for (Item& i : m_Items)
        if (i.tween && i.tween->m_Active) TweenManager::KillTween(i.tween);
}

// A forward move runs callbacks after from and up to local, so going from 1 to 2 skips one at 1
// and runs one at 2. A negative from marks an entry at the start and includes a callback at 0; an
// infinite one marks an entry from the end.
void Sequence::ApplyAt(int, double from, double local, bool callbacks) {
    // A child at `t` seconds of its span: inside its delay it sits at its start.
    auto move = [callbacks](Tween& c, double t, bool forward) {
        if (t < c.m_Delay || (t <= 0 && !forward)) {
            if (c.m_Started && c.m_Position > 0) c.MoveTo(0, callbacks);
            return;
        }
        // A child not yet started has nothing to undo on the way back.
        if (!forward && !c.m_Started) return;
        c.m_DelayComplete = true;
        c.m_ElapsedDelay = c.m_Delay;
        c.EnsureStarted(callbacks);
        if (c.m_Active) c.MoveTo(t - c.m_Delay, callbacks);
    };
    if (local >= from) {
        for (std::size_t i = 0; i < m_Items.size() && m_Active; ++i) {
            Item& it = m_Items[i];
            if (!it.tween) {
                if (callbacks && it.at <= local && (it.at > from || (from < 0 && it.at >= 0))) {
                    // The copy keeps the function alive if the callback makes the item list go
                    // away.
                    Action keep = it.callback;
                    TweenManager::RunCallback(keep);
                }
                continue;
            }
            if (local < it.at) continue;  // not reached
            double span = SpanOf(*it.tween);
            if (from >= 0 && from - it.at >= span) continue;  // passed already
            // A long step still lands on the child's exact end: a child at 1 with span 2 gets 2
            // when the sequence jumps to 5.
            move(*it.tween, std::min(local - it.at, span), true);
        }
    } else {
        // Goes from last to first, so where children share a property the earliest one writes last
        // and its value stands.
        for (std::size_t i = m_Items.size(); i-- > 0 && m_Active;) {
            Item& it = m_Items[i];
            if (!it.tween) {
                if (callbacks && it.at >= local && (it.at < from || (from == kInf && it.at <= m_Duration))) {
                    Action keep = it.callback;
                    TweenManager::RunCallback(keep);
                }
                continue;
            }
            if (from != kInf && from <= it.at) continue;  // still before it
            double span = SpanOf(*it.tween);
            if (local - it.at >= span) continue;  // not reached from above
            move(*it.tween, std::max(0.0, local - it.at), false);
        }
    }
}

}  // namespace vanta::tween
