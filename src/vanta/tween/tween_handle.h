// Handles of namespace Vanta.Tweening: what scripts hold instead of the tween
// engine's own tweens. Tweener wraps one tween, Sequence a sequence. Handles
// are pooled per class: when the engine kills the wrapped tween, the handle
// runs the script's kill callback, forgets the tween and goes back to its pool,
// ready to wrap the next one.
//
// Because a pooled handle is reused, scripts never get the handle itself but a
// TweenRef to it that remembers which wrap it was made for: once that tween is
// gone, a call through the reference does nothing, returns the reference and
// logs one warning (per reference), so a kept reference can never steer the
// next tween its handle wraps.
#pragma once

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/tween/tween.h"

namespace vanta::tweening {

class Tween : public std::enable_shared_from_this<Tween> {
public:
    Tween() = default;
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // The wrapped engine tween, or null while in the pool.
    tween::Tween* tween() const noexcept { return m_Tween; }
    // Counts the wraps: a reference made for an earlier wrap is stale.
    std::uint32_t wrap() const noexcept { return m_Wrap; }
    bool hasOnKill() const noexcept { return static_cast<bool>(m_OnKill); }
    // Replaces an earlier kill callback.
    void OnKill(Action a) { m_OnKill = std::move(a); }

    // Wraps t in a handle of class T from T's pool (a new one when it is empty).
    template <class T>
    static std::shared_ptr<T> Get(tween::Tween* t) {
        Pool& pool = m_TweenPool()[std::type_index(typeid(T))];
        std::shared_ptr<T> h;
        if (!pool.empty()) {
            h = std::static_pointer_cast<T>(pool.back());
            pool.pop_back();
        } else {
            h = std::make_shared<T>();
        }
        h->Init(t);
        return h;
    }
    // Free handles of class T.
    template <class T>
    static std::size_t PoolSize() {
        auto& pools = m_TweenPool();
        auto it = pools.find(std::type_index(typeid(T)));
        return it == pools.end() ? 0 : it->second.size();
    }
    static void ResetForTests();

protected:
    using Pool = std::vector<std::shared_ptr<Tween>>;
    // The handle class -> free handles map, created on first use.
    static std::unordered_map<std::type_index, Pool>& m_TweenPool();

    void Init(tween::Tween* t);
    // Back to the pool of this handle's own class.
    void Release();
    static void KillStep(void* self, tween::Tween& t);

    tween::Tween* m_Tween = nullptr;
    Action m_OnKill;
    std::uint32_t m_Wrap = 0;
    // Script values kept alive while the tween uses them as id or target
    // (their identity is the key); dropped when the tween ends.
    std::shared_ptr<void> m_KeepId, m_KeepTarget;
    std::shared_ptr<Tween> m_Self;  // while bound

public:
    void KeepId(std::shared_ptr<void> v) { m_KeepId = std::move(v); }
    void KeepTarget(std::shared_ptr<void> v) { m_KeepTarget = std::move(v); }
};

class Tweener final : public Tween {};
class Sequence final : public Tween {};

// A script's reference to one wrap of a handle.
class TweenRef : public std::enable_shared_from_this<TweenRef> {
public:
    TweenRef(std::shared_ptr<Tween> h) : m_Handle(std::move(h)), m_Wrap(m_Handle ? m_Handle->wrap() : 0) {}
    virtual ~TweenRef() = default;
    const std::shared_ptr<Tween>& handle() const noexcept { return m_Handle; }
    // The wrapped tween while this reference's wrap is alive, else null.
    tween::Tween* tween() const noexcept {
        return m_Handle && m_Handle->wrap() == m_Wrap ? m_Handle->tween() : nullptr;
    }
    bool stale() const noexcept { return tween() == nullptr; }
    // tween(), or null after one warning naming `what` (the first stale call only).
    tween::Tween* Live(const char* what);

private:
    std::shared_ptr<Tween> m_Handle;
    std::uint32_t m_Wrap;
    bool m_Warned = false;
};

class TweenerRef final : public TweenRef {
public:
    using TweenRef::TweenRef;
};
class SequenceRef final : public TweenRef {
public:
    using TweenRef::TweenRef;
};

}  // namespace vanta::tweening
