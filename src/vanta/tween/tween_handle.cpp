#include "vanta/tween/tween_handle.h"

#include <string>

#include "platform/core/test_resets.h"
#include "platform/engine/services/log.h"
#include "platform/tween/tween_manager.h"

namespace vanta::tweening {

std::unordered_map<std::type_index, Tween::Pool>& Tween::m_TweenPool() {
    static std::unordered_map<std::type_index, Pool> pools;
    return pools;
}

void Tween::Init(tween::Tween* t) {
    ++m_Wrap;
    m_Tween = t;
    if (t) {
        // The engine knows the handle only by pointer: bound, it owns itself.
        m_Self = shared_from_this();
        t->SetKillHook({&Tween::KillStep, this});
    }
}

void Tween::KillStep(void* self, tween::Tween&) {
    auto* h = static_cast<Tween*>(self);
    // Keeps the handle alive through the script's callback and the release.
    std::shared_ptr<Tween> keep = std::move(h->m_Self);
    if (h->m_OnKill) {
        Action a = std::move(h->m_OnKill);
        h->m_OnKill = nullptr;
        try {
            a();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("A tween's kill callback failed: ") + e.what());
        }
    }
    h->m_Tween = nullptr;
    h->m_KeepId.reset();
    h->m_KeepTarget.reset();
    h->Release();
}

void Tween::Release() {
    auto& pools = m_TweenPool();
    auto it = pools.find(std::type_index(typeid(*this)));
    if (it != pools.end()) it->second.push_back(shared_from_this());
}

void Tween::ResetForTests() {
    // Killing every tween releases every bound handle.
    tween::TweenManager::Clear();
    m_TweenPool().clear();
}

tween::Tween* TweenRef::Live(const char* what) {
    tween::Tween* t = tween();
    if (!t && !m_Warned) {
        m_Warned = true;
        engine::Log::Warning(std::string("Tween.") + what +
                             ": this tween was killed; its handle may already animate another tween, so the call does "
                             "nothing. Drop tween references when the tween ends.");
    }
    return t;
}

namespace {
// Before the tween engine (95) and the script host (100): kill callbacks may be
// script functions, which need the Lua state.
[[maybe_unused]] const bool kReset = TestResets::Add("Tweening", 90, &Tween::ResetForTests);
}  // namespace

}  // namespace vanta::tweening
