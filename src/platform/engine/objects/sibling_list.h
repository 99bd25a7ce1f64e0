// An ordered list of sibling transforms: a transform's children or a scene's roots.
// Each transform keeps its index in the list, so finding and removing one is O(1):
// removal leaves a null slot, and the next read closes the gaps (from the first one
// on), so readers always see a compact list in sibling order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vanta::engine {

class Transform;

class SiblingList {
public:
    int size() const noexcept { return static_cast<int>(m_Items.size()) - m_Holes; }
    bool empty() const noexcept { return size() == 0; }
    const std::vector<Transform*>& items() const {
        Close();
        return m_Items;
    }
    // The slots as they are, null where a sibling left (no closing of gaps).
    const std::vector<Transform*>& slots() const noexcept { return m_Items; }
    // Sibling index of t, -1 when t is not in this list.
    int IndexOf(const Transform* t) const;
    void Add(Transform* t);
    void Remove(Transform* t);
    // Moves t (in this list) to index, clamped to the valid range.
    void Move(Transform* t, int index);
    // `fresh` takes the place of `old`.
    void Replace(Transform* old, Transform* fresh);
    void Clear() noexcept;

private:
    void Close() const;

    mutable std::vector<Transform*> m_Items;
    mutable std::size_t m_FirstHole = SIZE_MAX;
    mutable int m_Holes = 0;
};

}  // namespace vanta::engine
