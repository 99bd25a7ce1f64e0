/*
 * Gives each engine object an instance number and a slot in the handle table, and retires the slot
 * when the object is marked destroyed. Retired slots form a linked list through nextFree and are
 * reused, newest first, before a fresh index is taken. The counters and the list are plain
 * variables without locks, so creation and destruction must not overlap between threads.
 */
#include "platform/engine/objects/object.h"

#include <memory>

namespace vanta::engine {

namespace {
int s_NextInstanceId = 0;

using detail::g_HandleChunks;
using detail::HandleSlot;
using detail::kHandleChunkBits;
using detail::kHandleChunkSize;
using detail::kHandleMaxChunks;

constexpr std::uint32_t kNoFree = UINT32_MAX;
std::uint32_t s_FirstFree = kNoFree;
std::uint32_t s_SlotCount = 0;
int s_LiveCount = 0;

HandleSlot& SlotAt(std::uint32_t index) noexcept {
    // Index 5000 lands in chunk 1 at position 904 (5000 - 4096).
    return g_HandleChunks[index >> kHandleChunkBits][index & (kHandleChunkSize - 1)];
}

std::uint32_t TakeSlot() {
    if (s_FirstFree != kNoFree) {
        std::uint32_t i = s_FirstFree;
        s_FirstFree = SlotAt(i).nextFree;
        return i;
    }
    std::uint32_t i = s_SlotCount;
    std::uint32_t chunk = i >> kHandleChunkBits;
    if (chunk >= kHandleMaxChunks) throw InvalidOperationException("Too many engine objects alive at once.");
    // Never freed: handles may read a slot for as long as the process runs.
    if (!g_HandleChunks[chunk]) g_HandleChunks[chunk] = new HandleSlot[kHandleChunkSize]();
    ++s_SlotCount;
    return i;
}
}  // namespace

Object::Object() : m_InstanceId(++s_NextInstanceId), m_HandleIndex(TakeSlot()) {
    m_HandleGeneration = SlotAt(m_HandleIndex).generation;
    ++s_LiveCount;
}

Object::~Object() {
    MarkDestroyed();
    --s_LiveCount;
}

int Object::liveCount() noexcept { return s_LiveCount; }

const std::string& Object::name() const noexcept {
    static const std::string kNone;
    return m_Name ? *m_Name : kNone;
}

void Object::set_name(std::string name) {
    if (m_Name) *m_Name = std::move(name);
    else m_Name = std::make_unique<std::string>(std::move(name));
}

void Object::MarkDestroyed() noexcept {
    // A second call, such as the destructor's after an explicit destroy, must stop here, or the
    // slot would be listed twice and handed to two objects.
    if (m_Destroyed) return;
    m_Destroyed = true;
    // Every handle to this object reads null from here on; the slot is free for reuse.
    HandleSlot& s = SlotAt(m_HandleIndex);
    ++s.generation;
    s.nextFree = s_FirstFree;
    s_FirstFree = m_HandleIndex;
}

}  // namespace vanta::engine
