/*
 * Implements the checked operations of a growable integer list whose items, tracked capacity and
 * change counter sit in a store that read-only views can share. Public methods validate their
 * arguments first, and the short overloads forward to the fullest form. Writers pass CheckWritable
 * before touching the store and bump the counter through Touch after a change. Methods that call
 * back into a predicate, comparison or action note the counter beforehand and compare it after
 * each call, so a callback that alters the list ends the operation with an exception. Sorting and
 * bulk removal build their result aside and write it back last.
 */
#include "platform/lua/general/list_int.h"

#include <algorithm>

#include "platform/core/exceptions.h"

namespace vanta::game {

namespace {

const char* const kIndexOutOfRange = "Index was out of range. Must be non-negative and less than the size of the collection.";
const char* const kNeedNonNeg = "Non-negative number required.";
const char* const kInvalidOffLen =
    "Offset and length were out of bounds for the array or count is greater than the number of elements from index "
    "to the end of the source collection.";
const char* const kCountRange = "Count must be positive and count must refer to a location within the string/array/collection.";
const char* const kBiggerThanCollection = "Larger than collection size.";
const char* const kInsertIndex = "Index must be within the bounds of the List.";
const char* const kSmallCapacity = "capacity was less than the current size.";
const char* const kReadOnly = "Collection is read-only.";
const char* const kModified = "Collection was modified; enumeration operation may not execute.";

// The last test is written as a subtraction so that a huge index plus count cannot overflow. With
// size 5, index 3 and count 3 it finds 2 < 3 and throws; index 6 with count 0 also throws, since
// -1 < 0.
void CheckRange(int size, int index, int count) {
    if (index < 0) throw ArgumentOutOfRangeException("index", kNeedNonNeg);
    if (count < 0) throw ArgumentOutOfRangeException("count", kNeedNonNeg);
    if (size - index < count) throw ArgumentException(kInvalidOffLen);
}

void CheckMatch(const ListInt::Predicate& match) {
    if (!match) throw ArgumentNullException("match");
}

// Bottom-up merge sort. Unlike std::sort it stays in bounds whatever the
// comparison answers (script comparisons need not be consistent).
template <class Less>
void MergeSort(std::vector<int>& a, Less less) {
    // Runs of length width are merged pairwise into buf, then the width doubles. For [3,1,2],
    // width 1 gives [1,3] and [2], and width 2 gives [1,2,3]. The right-hand item wins only when
    // it is strictly before the left one, so equal items keep their order.
    const std::size_t n = a.size();
    if (n < 2) return;
    std::vector<int> buf(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Clamping to n lets a leftover run without a partner be copied through unchanged. It
            // has to reach buf, because the swap below makes buf the whole array.
            std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buf[k++] = less(a[j], a[i]) ? a[j++] : a[i++];
            while (i < mid) buf[k++] = a[i++];
            while (j < hi) buf[k++] = a[j++];
        }
        a.swap(buf);
    }
}

}  // namespace

ListInt::ListInt() : m_Store(std::make_shared<Store>()) {}

// Delegating to the default constructor makes m_Store exist before the body uses it. The requested
// capacity is stored separately because the vector may reserve more than it was asked for, and
// Capacity() must report the requested number.
ListInt::ListInt(int capacity) : ListInt() {
    if (capacity < 0) throw ArgumentOutOfRangeException("capacity", kNeedNonNeg);
    m_Store->items.reserve(static_cast<std::size_t>(capacity));
    m_Store->capacity = capacity;
}

ListInt::ListInt(const std::vector<int>& items) : ListInt() {
    m_Store->items = items;
    m_Store->capacity = static_cast<int>(items.size());
}

void ListInt::CheckWritable() const {
    if (m_ReadOnly) throw NotSupportedException(kReadOnly);
}

// The caller passes the counter value it read before running a callback. The counter lives in the
// shared store, so a change made through the original list is noticed by an operation running on
// its read-only view too.
void ListInt::CheckUnchanged(std::uint64_t version) const {
    if (m_Store->version != version) throw InvalidOperationException(kModified);
}

// Grows the reported capacity to 4 from zero and otherwise doubles it, so single adds give 4, 8,
// 16. A bulk insert that needs more gets exactly what it needs: 10 items into an empty list give
// capacity 10. The arithmetic is in size_t, so doubling cannot overflow an int.
void ListInt::EnsureCapacity(std::size_t min) {
    if (static_cast<std::size_t>(m_Store->capacity) >= min) return;
    std::size_t cap = m_Store->capacity == 0 ? 4 : static_cast<std::size_t>(m_Store->capacity) * 2;
    if (cap > 0x7FFFFFC7) cap = 0x7FFFFFC7;
    if (cap < min) cap = min;
    m_Store->items.reserve(cap);
    m_Store->capacity = static_cast<int>(cap);
}

// Capacity may not drop below Count(), so items are never cut off here. Setting the present value
// returns early and leaves running enumerations valid, while a real change bumps the counter
// although no item moved.
void ListInt::set_Capacity(int value) {
    CheckWritable();
    if (value < Count()) throw ArgumentOutOfRangeException("value", kSmallCapacity);
    if (value == m_Store->capacity) return;
    if (value < m_Store->capacity) m_Store->items.shrink_to_fit();
    m_Store->items.reserve(static_cast<std::size_t>(value));
    m_Store->capacity = value;
    Touch();
}

int ListInt::Get(int index) const {
    if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index", kIndexOutOfRange);
    return m_Store->items[static_cast<std::size_t>(index)];
}

// Overwriting an item counts as a change even when the value stays the same, so doing it inside a
// pairs loop makes the next step throw.
void ListInt::Set(int index, int value) {
    CheckWritable();
    if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index", kIndexOutOfRange);
    m_Store->items[static_cast<std::size_t>(index)] = value;
    Touch();
}

void ListInt::Add(int item) {
    CheckWritable();
    EnsureCapacity(m_Store->items.size() + 1);
    m_Store->items.push_back(item);
    Touch();
}

void ListInt::AddRange(const std::vector<int>& items) { InsertRange(Count(), items); }
void ListInt::AddRange(const ListInt& items) { InsertRange(Count(), items.items()); }

// The view drops its own fresh store and points at this list's store, so later writes to this list
// show through it. The flag belongs to the view object, which leaves the original writable, and a
// view taken from a view is read-only as well.
std::shared_ptr<ListInt> ListInt::AsReadOnly() {
    auto view = std::make_shared<ListInt>();
    view->m_Store = m_Store;
    view->m_ReadOnly = true;
    return view;
}

int ListInt::BinarySearch(int item) const { return BinarySearch(0, Count(), item, nullptr); }
int ListInt::BinarySearch(int item, const Comparison& comparer) const { return BinarySearch(0, Count(), item, comparer); }

// Needs the range to be sorted ascending by the same order as the comparer; otherwise the answer
// is meaningless. A miss returns the complement of the insertion point: searching 25 in [10,20,30]
// ends with lo = 2 and returns -3, and ~(-3) gives back 2. With duplicates, whichever match is
// probed first is returned.
int ListInt::BinarySearch(int index, int count, int item, const Comparison& comparer) const {
    CheckRange(Count(), index, count);
    const std::uint64_t v = version();
    int lo = index, hi = index + count - 1;
    while (lo <= hi) {
        int mid = lo + ((hi - lo) >> 1);
        int x = m_Store->items[static_cast<std::size_t>(mid)];
        int c = comparer ? Order(comparer, x, item, v) : (x < item ? -1 : x > item ? 1 : 0);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return ~lo;
}

// The counter is checked after both calls, because the second question to a boolean comparer can
// change the list just as the first can. Integer answers are passed on unscaled, since the caller
// looks only at their sign.
int ListInt::Order(const Comparison& comparer, int a, int b, std::uint64_t version) const {
    CompareResult r = comparer(a, b);
    CheckUnchanged(version);
    if (!r.isBoolean) return r.order;
    if (r.before) return -1;
    // "a before b" is false: b before a makes it greater, neither makes them equal.
    bool after = comparer(b, a).Before();
    CheckUnchanged(version);
    return after ? 1 : 0;
}

// Leaves the tracked capacity as it was, and bumps the counter even if the list was already empty.
void ListInt::Clear() {
    CheckWritable();
    m_Store->items.clear();
    Touch();
}

bool ListInt::Contains(int item) const { return IndexOf(item) >= 0; }

bool ListInt::Exists(const Predicate& match) const { return FindIndex(match) >= 0; }

// Returns 0 when nothing matches, which looks the same as finding a stored 0. Callers that must
// tell the two apart need Exists or FindIndex.
int ListInt::Find(const Predicate& match) const {
    int i = FindIndex(match);
    return i >= 0 ? m_Store->items[static_cast<std::size_t>(i)] : 0;
}

std::shared_ptr<ListInt> ListInt::FindAll(const Predicate& match) const {
    CheckMatch(match);
    auto out = std::make_shared<ListInt>();
    const std::uint64_t v = version();
    for (std::size_t i = 0; i < m_Store->items.size(); ++i) {
        int x = m_Store->items[i];
        // The change check comes before the hit is used, so a predicate that alters the list fails
        // the call even when it answers false.
        bool hit = match(x);
        CheckUnchanged(v);
        if (hit) out->Add(x);
    }
    return out;
}

int ListInt::FindIndex(const Predicate& match) const { return FindIndex(0, Count(), match); }
int ListInt::FindIndex(int startIndex, const Predicate& match) const { return FindIndex(startIndex, Count() - startIndex, match); }

int ListInt::FindIndex(int startIndex, int count, const Predicate& match) const {
    // The unsigned cast turns a negative index into a very large number, so one comparison covers
    // both ends. An index equal to Count() is allowed and leaves room for a count of 0 only.
    if (static_cast<unsigned>(startIndex) > static_cast<unsigned>(Count()))
        throw ArgumentOutOfRangeException("startIndex", kIndexOutOfRange);
    if (count < 0 || startIndex > Count() - count) throw ArgumentOutOfRangeException("count", kCountRange);
    CheckMatch(match);
    const std::uint64_t v = version();
    for (int i = startIndex; i < startIndex + count; ++i) {
        bool hit = match(m_Store->items[static_cast<std::size_t>(i)]);
        CheckUnchanged(v);
        if (hit) return i;
    }
    return -1;
}

int ListInt::FindLast(const Predicate& match) const {
    int i = FindLastIndex(match);
    return i >= 0 ? m_Store->items[static_cast<std::size_t>(i)] : 0;
}

// On an empty list this passes -1 and 0, the one start index the full form accepts for an empty
// list.
int ListInt::FindLastIndex(const Predicate& match) const { return FindLastIndex(Count() - 1, Count(), match); }
int ListInt::FindLastIndex(int startIndex, const Predicate& match) const { return FindLastIndex(startIndex, startIndex + 1, match); }

// Searches downwards over startIndex - count + 1 to startIndex. With startIndex 4 and count 3 it
// tests 4, 3 and 2. A count of 6 would reach below zero (4 - 6 + 1 = -1) and throws.
int ListInt::FindLastIndex(int startIndex, int count, const Predicate& match) const {
    CheckMatch(match);
    if (Count() == 0) {
        if (startIndex != -1) throw ArgumentOutOfRangeException("startIndex", kIndexOutOfRange);
    } else if (static_cast<unsigned>(startIndex) >= static_cast<unsigned>(Count())) {
        throw ArgumentOutOfRangeException("startIndex", kIndexOutOfRange);
    }
    if (count < 0 || startIndex - count + 1 < 0) throw ArgumentOutOfRangeException("count", kCountRange);
    const std::uint64_t v = version();
    for (int i = startIndex; i > startIndex - count; --i) {
        bool hit = match(m_Store->items[static_cast<std::size_t>(i)]);
        CheckUnchanged(v);
        if (hit) return i;
    }
    return -1;
}

void ListInt::ForEach(const Action& action) const {
    if (!action) throw ArgumentNullException("action");
    const std::uint64_t v = version();
    for (std::size_t i = 0; i < m_Store->items.size(); ++i) {
        // The check follows the action, so the effects of the actions already run, including the
        // one that changed the list, remain when the exception is thrown.
        action(m_Store->items[i]);
        CheckUnchanged(v);
    }
}

std::shared_ptr<ListInt> ListInt::GetRange(int index, int count) const {
    CheckRange(Count(), index, count);
    auto out = std::make_shared<ListInt>(count);
    out->m_Store->items.assign(m_Store->items.begin() + index, m_Store->items.begin() + index + count);
    return out;
}

int ListInt::IndexOf(int item) const { return IndexOf(item, 0, Count()); }

int ListInt::IndexOf(int item, int index) const {
    if (index < 0 || index > Count()) throw ArgumentOutOfRangeException("index", kIndexOutOfRange);
    return IndexOf(item, index, Count() - index);
}

// The count test subtracts from Count() to avoid overflow in index + count. The returned position
// is measured from the start of the list, not from index.
int ListInt::IndexOf(int item, int index, int count) const {
    if (index < 0 || index > Count()) throw ArgumentOutOfRangeException("index", kIndexOutOfRange);
    if (count < 0 || index > Count() - count) throw ArgumentOutOfRangeException("count", kCountRange);
    const auto& a = m_Store->items;
    auto it = std::find(a.begin() + index, a.begin() + index + count, item);
    return it == a.begin() + index + count ? -1 : static_cast<int>(it - a.begin());
}

void ListInt::Insert(int index, int item) {
    CheckWritable();
    if (index < 0 || index > Count()) throw ArgumentOutOfRangeException("index", kInsertIndex);
    EnsureCapacity(m_Store->items.size() + 1);
    m_Store->items.insert(m_Store->items.begin() + index, item);
    Touch();
}

// An index equal to Count() appends, which is how AddRange uses it. Writability and index are
// checked before the empty case, so inserting nothing into a read-only list still throws, while on
// a writable list it leaves the counter alone.
void ListInt::InsertRange(int index, const std::vector<int>& items) {
    CheckWritable();
    if (index < 0 || index > Count()) throw ArgumentOutOfRangeException("index", kIndexOutOfRange);
    if (items.empty()) return;
    const std::vector<int> copy = items;  // the source may be this list
    EnsureCapacity(m_Store->items.size() + copy.size());
    m_Store->items.insert(m_Store->items.begin() + index, copy.begin(), copy.end());
    Touch();
}

void ListInt::InsertRange(int index, const ListInt& items) { InsertRange(index, items.items()); }

int ListInt::LastIndexOf(int item) const {
    if (Count() == 0) return -1;
    return LastIndexOf(item, Count() - 1, Count());
}

int ListInt::LastIndexOf(int item, int index) const {
    if (index >= Count()) throw ArgumentOutOfRangeException("index", kBiggerThanCollection);
    return LastIndexOf(item, index, index + 1);
}

int ListInt::LastIndexOf(int item, int index, int count) const {
    if (Count() != 0 && index < 0) throw ArgumentOutOfRangeException("index", kNeedNonNeg);
    if (Count() != 0 && count < 0) throw ArgumentOutOfRangeException("count", kNeedNonNeg);
    // An empty list answers -1 whatever index and count are, which is why the tests above are
    // skipped for it and the upper bounds are tested only afterwards.
    if (Count() == 0) return -1;
    if (index >= Count()) throw ArgumentOutOfRangeException("index", kBiggerThanCollection);
    if (count > index + 1) throw ArgumentOutOfRangeException("count", kBiggerThanCollection);
    for (int i = index; i > index - count; --i)
        if (m_Store->items[static_cast<std::size_t>(i)] == item) return i;
    return -1;
}

// The writable check comes first so that a read-only list throws even when the item is absent.
// Only the first occurrence is removed.
bool ListInt::Remove(int item) {
    CheckWritable();
    int i = IndexOf(item);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
}

// Survivors are collected aside, so a predicate that throws midway leaves the list as it was.
// Dropping the even numbers from [1,2,3,4] keeps [1,3], copies them over the front and shrinks the
// size to 2. Capacity stays the same, and the counter moves only if something was removed.
int ListInt::RemoveAll(const Predicate& match) {
    CheckWritable();
    CheckMatch(match);
    const std::uint64_t v = version();
    std::vector<int> kept;
    kept.reserve(m_Store->items.size());
    for (std::size_t i = 0; i < m_Store->items.size(); ++i) {
        int x = m_Store->items[i];
        bool hit = match(x);
        CheckUnchanged(v);
        if (!hit) kept.push_back(x);
    }
    int removed = static_cast<int>(m_Store->items.size() - kept.size());
    if (removed > 0) {
        std::copy(kept.begin(), kept.end(), m_Store->items.begin());
        m_Store->items.resize(kept.size());
        Touch();
    }
    return removed;
}

void ListInt::RemoveAt(int index) {
    CheckWritable();
    if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index", kIndexOutOfRange);
    m_Store->items.erase(m_Store->items.begin() + index);
    Touch();
}

void ListInt::RemoveRange(int index, int count) {
    CheckWritable();
    CheckRange(Count(), index, count);
    if (count == 0) return;
    m_Store->items.erase(m_Store->items.begin() + index, m_Store->items.begin() + index + count);
    Touch();
}

void ListInt::Reverse() { Reverse(0, Count()); }

void ListInt::Reverse(int index, int count) {
    CheckWritable();
    CheckRange(Count(), index, count);
    std::reverse(m_Store->items.begin() + index, m_Store->items.begin() + index + count);
    Touch();
}

void ListInt::Sort() { Sort(0, Count(), nullptr); }

void ListInt::Sort(const Comparison& comparison) {
    if (!comparison) throw ArgumentNullException("comparison");
    SortRange(0, Count(), &comparison);
}

// A null comparer means natural ascending order here, unlike the overload above, which rejects
// null.
void ListInt::Sort(int index, int count, const Comparison& comparer) {
    CheckRange(Count(), index, count);
    SortRange(index, count, comparer ? &comparer : nullptr);
}

// Ranges of fewer than two items return before the counter is bumped. Without a comparison
// std::sort works in place, as no script code can interfere.
void ListInt::SortRange(int index, int count, const Comparison* comparison) {
    CheckWritable();
    CheckRange(Count(), index, count);
    if (count < 2) return;
    auto& a = m_Store->items;
    if (!comparison) {
        std::sort(a.begin() + index, a.begin() + index + count);
        Touch();
        return;
    }
    // Sort a copy: the comparison may fail or change the list halfway.
    const std::uint64_t v = version();
    std::vector<int> part(a.begin() + index, a.begin() + index + count);
    MergeSort(part, [&](int x, int y) {
        bool before = (*comparison)(x, y).Before();
        CheckUnchanged(v);
        return before;
    });
    // Reaching this point means that no comparison changed the list, so the range still has the
    // size it had when it was copied out.
    std::copy(part.begin(), part.end(), a.begin() + index);
    Touch();
}

// The counter is read when the loop starts, and the captured pointer keeps the list alive while
// the closure exists. The change check precedes the end test, so an alteration made in the last
// pass is reported too. An empty first value ends the loop.
ListInt::Iterator ListInt::Iterate(std::shared_ptr<ListInt> l) {
    std::uint64_t version = l->version();
    int next = 0;
    // The generic for passes (state, control); the closure keeps its own position.
    return [l, version, next](const lua::LuaVarArgs&) mutable -> std::tuple<std::optional<int>, int> {
        l->CheckUnchanged(version);
        if (next >= l->Count()) return {std::nullopt, 0};
        int i = next++;
        return {i, l->Get(i)};
    };
}

void ListInt::TrimExcess() {
    CheckWritable();
    // Shrinks only when enough room is unused. For capacity 16 the threshold is 14, so 13 items
    // trim to capacity 13 while 14 items leave it alone.
    int threshold = static_cast<int>(static_cast<double>(m_Store->capacity) * 0.9);
    if (Count() < threshold) set_Capacity(Count());
}

// An empty list gives true, since no item can fail the test.
bool ListInt::TrueForAll(const Predicate& match) const {
    CheckMatch(match);
    const std::uint64_t v = version();
    for (std::size_t i = 0; i < m_Store->items.size(); ++i) {
        bool ok = match(m_Store->items[i]);
        CheckUnchanged(v);
        if (!ok) return false;
    }
    return true;
}

}  // namespace vanta::game
