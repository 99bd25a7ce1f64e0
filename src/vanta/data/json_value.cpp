/*
 * Implements JsonValue, a tagged value that holds scalars and short strings inline and keeps
 * containers and long strings in separate storage. Values built in code own blocks from a
 * per-thread pool; the nodes of a parsed tree lie in one reference-counted arena that is freed as
 * a whole. The mark in m_Aux and the arena pointer in a container tell Release which case applies.
 * Write access to a container calls Touch first, so that dropping it later visits its children.
 * Storage grows by moving raw bits, so a moved-from value must be forgotten, not destroyed.
 */
#include "vanta/data/json_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "vanta/data/json.h"
#include "vanta/data/json_internal.h"

namespace vanta {

using namespace json_detail;

// --- pooled allocation

namespace json_detail {

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxSmall = 1024;
// Class c holds blocks of c * 16 bytes: a request for 17 bytes goes to class 2, one for 1024 to
// class 64. Class 0 stays unused, hence the extra entry.
constexpr std::size_t kClasses = kMaxSmall / kGranule + 1;
constexpr std::size_t kChunk = 256 * 1024;

// Lies in the first bytes of a free block, so the lists need no memory of their own.
struct FreeNode {
    FreeNode* next;
};

// Plain data without a constructor: thread storage starts zeroed, so the lists are empty and
// `bump` equals `bumpEnd`, which sends the first request to Refill. Being plain, it can also be
// copied whole to the orphans.
struct Pool {
    FreeNode* heads[kClasses];
    char* bump;
    char* bumpEnd;
    char* chunks;  // every chunk this pool took, linked through each chunk's first word
};

// The initial-exec model reaches the pool at a fixed offset from the thread pointer, without a
// lookup call on each allocation.
__attribute__((tls_model("initial-exec"))) thread_local Pool t_Pool;

// Values outlive the thread that allocated them (a tree parsed on a worker and
// used on the main thread), so a finished thread cannot free its chunks. It
// hands its whole pool over instead, and the next thread to need one adopts it:
// memory stays bounded by the most threads alive at once.
struct Orphans {
    std::mutex lock;
    std::vector<Pool> pools;
};
Orphans& TheOrphans() {
    static Orphans* o = new Orphans;  // never destroyed: threads end after static destructors
    return *o;
}

// Holds nothing itself; it exists for its destructor, which runs at the end of the thread. Pool
// has none.
struct PoolHandOver {
    ~PoolHandOver() {
        if (!t_Pool.chunks) return;
        Orphans& o = TheOrphans();
        std::lock_guard<std::mutex> g(o.lock);
        o.pools.push_back(t_Pool);
        // Emptied, because the lists and chunks now belong to whichever thread adopts them.
        t_Pool = Pool{};
    }
};
thread_local PoolHandOver t_HandOver;

// Overwrites `pool` with one left by a finished thread, including its free lists and the rest of
// its current chunk.
bool AdoptOrphan(Pool& pool) {
    Orphans& o = TheOrphans();
    std::lock_guard<std::mutex> g(o.lock);
    if (o.pools.empty()) return false;
    pool = o.pools.back();
    o.pools.pop_back();
    return true;
}

void* PoolAllocFrom(Pool& pool, std::size_t c);

[[gnu::noinline]] void* Refill(Pool& pool, std::size_t c) {
    // A thread-local object with a destructor is set up, and that destructor registered, only once
    // the object is used; taking its address here is that use.
    if (!pool.chunks) {
        (void)&t_HandOver;  // this thread's pool goes to the orphans when it ends
        // Tries again with the adopted lists. This cannot go round in circles: an adopted pool has
        // chunks, so a second Refill goes on to malloc.
        if (AdoptOrphan(pool)) return PoolAllocFrom(pool, c);
    }
    const std::size_t bytes = c * kGranule;
    char* chunk = static_cast<char*>(std::malloc(kChunk));
    if (!chunk) throw std::bad_alloc();
    // The tail of the old chunk is too small for this request; keep it for smaller ones.
    while (pool.bump && std::size_t(pool.bumpEnd - pool.bump) >= kGranule) {
        const std::size_t left = std::size_t(pool.bumpEnd - pool.bump);
        // Sizes are multiples of 16, so nothing is left over: a tail of 48 bytes becomes one block
        // of class 3.
        const std::size_t k = std::min(left, kMaxSmall) / kGranule;
        auto* node = reinterpret_cast<FreeNode*>(pool.bump);
        node->next = pool.heads[k];
        pool.heads[k] = node;
        pool.bump += k * kGranule;
    }
    *reinterpret_cast<char**>(chunk) = pool.chunks;
    pool.chunks = chunk;
    // The first granule holds the link; blocks start after it.
    pool.bump = chunk + kGranule + bytes;
    pool.bumpEnd = chunk + kChunk;
    return chunk + kGranule;
}

// Takes a freed block of the same class first, then fresh space from the current chunk. Blocks on
// the lists are not split or joined to serve another class.
void* PoolAllocFrom(Pool& pool, std::size_t c) {
    if (FreeNode* f = pool.heads[c]) {
        pool.heads[c] = f->next;
        return f;
    }
    const std::size_t bytes = c * kGranule;
    if (std::size_t(pool.bumpEnd - pool.bump) < bytes) return Refill(pool, c);
    void* r = pool.bump;
    pool.bump += bytes;
    return r;
}

}  // namespace

// No size is stored with the block, so the same `n` must be given to PoolFree: it decides between
// malloc and the lists, and picks the list.
void* PoolAlloc(std::size_t n) {
    if (n > kMaxSmall) {
        void* p = std::malloc(n);
        if (!p) throw std::bad_alloc();
        return p;
    }
    const std::size_t c = n <= kGranule ? 1 : (n + kGranule - 1) / kGranule;
    return PoolAllocFrom(t_Pool, c);
}

// Needs no lock, as only the calling thread's lists change, wherever the block came from.
void PoolFree(void* p, std::size_t n) noexcept {
    if (n > kMaxSmall) {
        std::free(p);
        return;
    }
    const std::size_t c = n <= kGranule ? 1 : (n + kGranule - 1) / kGranule;
    Pool& pool = t_Pool;
    auto* node = static_cast<FreeNode*>(p);
    node->next = pool.heads[c];
    pool.heads[c] = node;
}

// --- parse arenas

namespace {

// Standard blocks are kept per thread for the next parse (up to kCachedBlocks),
// so parsing does not fault fresh pages in every time.
constexpr std::size_t kBlockSize = 256 * 1024;
// At 256 KiB a block, this holds back at most 8 MiB per thread.
constexpr std::size_t kCachedBlocks = 32;

// The list is linked through the first word of each block, which is free for that once the arena
// using the block is gone.
struct BlockCache {
    void* head = nullptr;
    std::size_t count = 0;
    bool dead = false;
    ~BlockCache() {
        while (head) {
            void* next = *static_cast<void**>(head);
            std::free(head);
            head = next;
        }
        dead = true;
    }
};

thread_local BlockCache t_Blocks;

// A cached block still has the bytes of an earlier tree in it, so its contents must not be taken
// for zeros.
void* TakeBlock() {
    BlockCache& c = t_Blocks;
    if (void* b = c.head) {
        c.head = *static_cast<void**>(b);
        --c.count;
        return b;
    }
    void* b = std::malloc(kBlockSize);
    if (!b) throw std::bad_alloc();
    return b;
}

void GiveBlock(void* b) noexcept {
    BlockCache& c = t_Blocks;
    if (c.dead || c.count >= kCachedBlocks) {
        std::free(b);
        return;
    }
    *static_cast<void**>(b) = c.head;
    c.head = b;
    ++c.count;
}

// Blocks below the standard size come straight from malloc.
char* NewBlock(std::size_t size) {
    // TakeBlock hands out cached blocks without checking their size, so only blocks of exactly
    // kBlockSize may enter the cache. Arena::Destroy makes the same comparison when it returns
    // them.
    if (size == kBlockSize) return static_cast<char*>(TakeBlock());
    char* mem = static_cast<char*>(std::malloc(size));
    if (!mem) throw std::bad_alloc();
    return mem;
}

}  // namespace

// Header at the start of each arena block; `size` includes the header.
struct Arena::Block {
    Block* next;
    std::size_t size;
};

Arena* Arena::Create(std::size_t hint) {
    // Alloc rounds sizes, not addresses, so the memory after the header has to start 8-aligned.
    static_assert(sizeof(Block) % 8 == 0);
    // A small text makes a small tree (at most about 16 bytes per byte of text):
    // its first block is sized to it, so small trees kept for long stay small.
    const std::size_t size = std::clamp<std::size_t>((hint * 4 + 512 + 7) & ~std::size_t(7), 1024, kBlockSize);
    // For example, 100 bytes of text give the minimum of 1024, 1000 give 4512, and 65408 or more
    // give a standard block.
    char* mem = NewBlock(size);
    auto* block = new (mem) Block{nullptr, size};
    // The arena is placed in its own first block, so a small tree needs a single allocation.
    auto* arena = new (mem + sizeof(Block)) Arena();
    arena->m_Blocks = block;
    arena->m_Bump = mem + sizeof(Block) + ((sizeof(Arena) + 7) & ~std::size_t(7));
    arena->m_End = mem + size;
    return arena;
}

void* Arena::Grow(std::size_t n) {
    if (n > kBlockSize / 4) {
        // A large piece gets a block of its own; the current block stays in use.
        char* mem = static_cast<char*>(std::malloc(sizeof(Block) + n));
        if (!mem) throw std::bad_alloc();
        // Linked in behind the head, so m_Blocks still names the block that m_Bump points into and
        // whose size the next one doubles.
        auto* block = new (mem) Block{m_Blocks->next, sizeof(Block) + n};
        m_Blocks->next = block;
        return mem + sizeof(Block);
    }
    // Each block doubles the last, up to the standard size.
    std::size_t size = std::min(m_Blocks->size * 2, kBlockSize);
    while (size < sizeof(Block) + n) size *= 2;
    // Pieces that get here are at most 64 KiB, so the capped size still has room for one. After a
    // 4512-byte block, a piece of 20000 bytes tries 9024 and 18048 and settles on 36096. What was
    // left in the old block stays unused.
    size = std::min(size, kBlockSize);
    char* mem = NewBlock(size);
    m_Blocks = new (mem) Block{m_Blocks, size};
    m_Bump = mem + sizeof(Block) + n;
    m_End = mem + size;
    return mem + sizeof(Block);
}

void* Arena::AllocShared(std::size_t n) {
    // Spins instead of sleeping, as the lock is held for a pointer bump or, now and then, a new
    // block.
    while (m_Lock.test_and_set(std::memory_order_acquire)) {
    }
    void* p;
    // Alloc can throw when it needs a new block. The lock must be cleared on that way out too, or
    // the next caller would spin forever.
    try {
        p = Alloc(n);
    } catch (...) {
        m_Lock.clear(std::memory_order_release);
        throw;
    }
    m_Lock.clear(std::memory_order_release);
    return p;
}

void Arena::Destroy() noexcept {
    // The arena itself lives in its first block: nothing of it is read once the
    // walk has started.
    Block* b = m_Blocks;
    this->~Arena();
    while (b) {
        // Read before the block is given up: GiveBlock writes its own link over the header.
        Block* next = b->next;
        if (b->size == kBlockSize) GiveBlock(b);
        else std::free(b);
        b = next;
    }
}

}  // namespace json_detail

// --- representation helpers

namespace {

const char* KindName(JsonKind k) {
    switch (k) {
    case JsonKind::Null: return "null";
    case JsonKind::Undefined: return "undefined";
    case JsonKind::Boolean: return "boolean";
    case JsonKind::Int32: return "32-bit integer";
    case JsonKind::UInt32: return "unsigned 32-bit integer";
    case JsonKind::Int64: return "64-bit integer";
    case JsonKind::UInt64: return "unsigned 64-bit integer";
    case JsonKind::Single: return "single float";
    case JsonKind::Double: return "double float";
    case JsonKind::Decimal: return "decimal";
    case JsonKind::Char: return "character";
    case JsonKind::String: return "string";
    case JsonKind::Array: return "array";
    case JsonKind::Object: return "object";
    }
    return "value";
}

[[noreturn]] void ThrowKind(JsonKind have, const char* want) {
    throw InvalidOperationException(std::string("The JSON value is a ") + KindName(have) + ", not " + want + ".");
}

// Ends the elements but keeps the storage. Only the first `size` slots hold values; the rest, up
// to `cap`, is raw memory.
void DestroyItems(ArrayRep* rep) noexcept {
    JsonValue* items = rep->items();
    for (std::uint32_t i = 0; i < rep->size; ++i) items[i].~JsonValue();
}

void DestroyMembers(ObjectRep* rep) noexcept {
    JsonMember* m = rep->members();
    for (std::uint32_t i = 0; i < rep->size; ++i) m[i].~JsonMember();
}

// Pool storage only (arena storage goes with its arena).
void FreeArray(ArrayRep* rep) noexcept {
    if (!rep) return;
    DestroyItems(rep);
    PoolFree(rep, ArrayRep::Bytes(rep->cap));
}

// The byte count is worked out again from `cap` and `slots`, so both must still be what NewObject
// set.
void FreeObject(ObjectRep* rep) noexcept {
    if (!rep) return;
    DestroyMembers(rep);
    PoolFree(rep, ObjectRep::Bytes(rep->cap, rep->slots));
}

// From the pool, or from `arena` for a container of a parsed tree.
ArrayRep* NewArray(std::uint32_t cap, Arena* arena = nullptr, bool shared = true) {
    const std::size_t bytes = ArrayRep::Bytes(cap);
    // AdoptArray passes shared = false, as a tree still being parsed is known to one thread.
    // Growth after the parse keeps the default and takes the arena's lock.
    auto* rep = static_cast<ArrayRep*>(!arena ? PoolAlloc(bytes) : shared ? arena->AllocShared(bytes) : arena->Alloc(bytes));
    rep->size = 0;
    rep->cap = cap;
    rep->arena = arena;
    return rep;
}

ObjectRep* NewObject(std::uint32_t cap, Arena* arena = nullptr, bool shared = true) {
    // Up to 8 members there is no index; a capacity of 9 or of 16 gets 32 slots.
    const std::uint32_t slots = SlotsFor(cap);
    const std::size_t bytes = ObjectRep::Bytes(cap, slots);
    auto* rep = static_cast<ObjectRep*>(!arena ? PoolAlloc(bytes) : shared ? arena->AllocShared(bytes) : arena->Alloc(bytes));
    rep->size = 0;
    rep->cap = cap;
    rep->slots = slots;
    rep->pad = 0;
    rep->arena = arena;
    // A slot of 0 means free, so the index has to be cleared before the first search or insert.
    if (slots) std::memset(rep->index(), 0, std::size_t(slots) * 4);
    return rep;
}

// The arena of a value marked kArenaNode or kArenaHolder.
Arena* ArenaOf(JsonKind kind, const JsonValue& v) {
    // The pointer sits in the header of a container and just before the bytes of a string. An
    // empty container without storage has no header to read, so it must not get here.
    if (kind == JsonKind::Array) return JsonAccess::Arr(v)->arena;
    if (kind == JsonKind::Object) return JsonAccess::Obj(v)->arena;
    return StringArena(JsonAccess::Str(v).data());
}

// Has to agree with the hash that Find, Set and Remove take of a plain string_view, or indexed
// members would not be found.
std::uint32_t KeyHash(const JsonValue& key) {
    const std::string_view s = JsonAccess::Str(key);
    return HashKey(s.data(), s.size());
}

// Linear probing: a taken slot sends the entry to the next one, wrapping at the end. There are at
// least twice as many slots as members, so a free one turns up. The key is not compared here;
// callers must know that it is new.
void IndexInsert(ObjectRep* rep, std::uint32_t member, std::uint32_t hash) {
    const std::uint32_t mask = rep->slots - 1;
    std::uint32_t* index = rep->index();
    std::uint32_t s = hash & mask;
    while (index[s]) s = (s + 1) & mask;
    // Stored one higher, so that member 0 is not taken for a free slot.
    index[s] = member + 1;
}

// Starts over from the members, which is needed once their positions or the number of slots have
// changed.
void RebuildIndex(ObjectRep* rep) {
    if (!rep->slots) return;
    std::memset(rep->index(), 0, std::size_t(rep->slots) * 4);
    JsonMember* m = rep->members();
    for (std::uint32_t i = 0; i < rep->size; ++i) IndexInsert(rep, i, KeyHash(m[i].key));
}

// Member position of `key` or -1.
long FindMember(ObjectRep* rep, std::string_view key, std::uint32_t hash) {
    if (!rep) return -1;
    JsonMember* m = rep->members();
    // Without an index `hash` is not read, so callers pass 0 and skip the hashing.
    if (!rep->slots) {
        for (std::uint32_t i = 0; i < rep->size; ++i)
            if (JsonAccess::Str(m[i].key) == key) return long(i);
        return -1;
    }
    const std::uint32_t mask = rep->slots - 1;
    const std::uint32_t* index = rep->index();
    // The first free slot ends the search, because inserting the key would have filled it.
    for (std::uint32_t s = hash & mask; index[s]; s = (s + 1) & mask) {
        const std::uint32_t i = index[s] - 1;
        if (JsonAccess::Str(m[i].key) == key) return long(i);
    }
    return -1;
}

// Same, comparing against a key value (inline keys compare as 16 bytes).
long FindMember(ObjectRep* rep, const JsonValue& key, std::uint32_t hash) {
    // Unlike in the overload above, `rep` must not be null.
    JsonMember* m = rep->members();
    if (!rep->slots) {
        for (std::uint32_t i = 0; i < rep->size; ++i)
            if (JsonAccess::SameKey(m[i].key, key)) return long(i);
        return -1;
    }
    const std::uint32_t mask = rep->slots - 1;
    const std::uint32_t* index = rep->index();
    for (std::uint32_t s = hash & mask; index[s]; s = (s + 1) & mask) {
        const std::uint32_t i = index[s] - 1;
        if (JsonAccess::SameKey(m[i].key, key)) return long(i);
    }
    return -1;
}

// Allows an optional sign, digits and at most one point, with 1 to 29 digits in all, leading zeros
// included. "5." and ".5" pass; "-", "1e5" and " 1" do not.
bool IsDecimalText(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    return digits > 0 && digits <= 29 && i == s.size();
}

double DecimalToDouble(std::string_view s) {
    // from_chars does not accept a leading plus.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

}  // namespace

char* JsonAccess::MakeString(JsonValue& v, std::size_t n, Arena* arena) {
    // Releases what `v` held, so `v` must be a constructed value or have been through Forget, as
    // in InitString.
    v.~JsonValue();
    v.m_Kind = JsonKind::String;
    if (n <= kInlineMax) {
        // The unused bytes are zeroed because SameKey compares the whole inline area at once,
        // whatever the length.
        std::memset(v.m_Raw, 0, sizeof v.m_Raw);
        v.m_Aux = std::uint8_t(n);
        return reinterpret_cast<char*>(v.m_Raw);
    }
    if (n > 0xFFFFFFFFu) throw OverflowException("String too long for a JSON value.");
    char* p;
    if (arena) {
        // Laid out as the arena pointer, then the text. The value points at the text, and
        // StringArena looks back from there. Alloc takes no lock, so this branch is for the
        // parsing thread.
        p = static_cast<char*>(arena->Alloc(n + sizeof(Arena*))) + sizeof(Arena*);
        std::memcpy(p - sizeof(Arena*), &arena, sizeof arena);
        v.m_Aux = kArenaNode;
    } else {
        p = static_cast<char*>(PoolAlloc(n));
        v.m_Aux = kHeapString;
    }
    const std::uint32_t len = std::uint32_t(n);
    // Bytes 0 to 7 hold the pointer and 8 to 11 the length, as JsonAccess::Str reads them. Release
    // passes that length to PoolFree, so it has to be the allocated size.
    std::memcpy(v.m_Raw, &p, 8);
    std::memcpy(v.m_Raw + 8, &len, 4);
    return p;
}

void JsonAccess::AdoptArray(JsonValue& out, JsonValue* src, std::uint32_t n, Arena* arena) {
    if (!n) {
        out.SetScalar(JsonKind::Array, static_cast<ArrayRep*>(nullptr));
        return;
    }
    ArrayRep* rep = NewArray(n, arena, false);
    // From here on the values in `src` are bare bits that the caller must not destroy.
    MoveBits(rep->items(), src, n);
    rep->size = n;
    out.SetScalar(JsonKind::Array, rep);
    // A node counts no reference of its own; the root becomes a holder later, through Hold.
    out.m_Aux = kArenaNode;
}

// Keys a, b, a with values 1, 2, 3 give a: 3, b: 2. The size is then 2, while the capacity stays
// 3.
void JsonAccess::AdoptObject(JsonValue& out, JsonMember* src, std::uint32_t n, Arena* arena) {
    if (!n) {
        out.SetScalar(JsonKind::Object, static_cast<ObjectRep*>(nullptr));
        return;
    }
    ObjectRep* rep = NewObject(n, arena, false);
    JsonMember* m = rep->members();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t h = rep->slots ? KeyHash(src[i].key) : 0;
        const long at = rep->size ? FindMember(rep, src[i].key, h) : -1;
        if (at >= 0) {
            // The earlier value is ended and the later one takes its slot. The repeated key is
            // moved nowhere, so it has to be ended as well.
            m[at].value.~JsonValue();
            MoveBits(&m[at].value, &src[i].value, 1);
            src[i].key.~JsonValue();
            continue;
        }
        std::memcpy(static_cast<void*>(&m[rep->size]), &src[i], sizeof(JsonMember));
        if (rep->slots) IndexInsert(rep, rep->size, h);
        ++rep->size;
    }
    out.SetScalar(JsonKind::Object, rep);
    out.m_Aux = kArenaNode;
}

// --- JsonValue

void JsonValue::InitString(JsonKind k, std::string_view s) {
    // MakeString runs the destructor, so the value must hold nothing by then. Anything it owned
    // before this call would be lost, not freed.
    Forget();
    char* p = JsonAccess::MakeString(*this, s.size());
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    // MakeString marks the value as String; a Decimal is stored the same way and differs only in
    // its kind.
    m_Kind = k;
}

void JsonValue::Release() noexcept {
    switch (m_Kind) {
    case JsonKind::String:
    case JsonKind::Decimal:
        // Inline strings need no work, nor do those marked kArenaNode, whose bytes go with the
        // arena.
        if (m_Aux == kHeapString) {
            const std::string_view s = JsonAccess::Str(*this);
            PoolFree(const_cast<char*>(s.data()), s.size());
        } else if (m_Aux == kArenaHolder) {
            StringArena(JsonAccess::Str(*this).data())->Drop();
        }
        break;
    case JsonKind::Array: {
        ArrayRep* rep = Scalar<ArrayRep*>();
        if (!rep) break;
        Arena* arena = rep->arena;
        if (!arena) {
            FreeArray(rep);
            break;
        }
        // An arena tree that was written to may hold values from elsewhere.
        if (arena->touched()) DestroyItems(rep);
        // Comes last, since dropping the final reference frees the memory that `rep` lies in.
        if (m_Aux == kArenaHolder) arena->Drop();
        break;
    }
    case JsonKind::Object: {
        ObjectRep* rep = Scalar<ObjectRep*>();
        if (!rep) break;
        Arena* arena = rep->arena;
        if (!arena) {
            FreeObject(rep);
            break;
        }
        if (arena->touched()) DestroyMembers(rep);
        if (m_Aux == kArenaHolder) arena->Drop();
        break;
    }
    default: break;
    }
    Forget();
}

void JsonValue::Hold() noexcept {
    // The value must be a plain node. On one that is already a holder this would count twice, and
    // the arena would outlive its last user.
    ArenaOf(m_Kind, *this)->Retain();
    m_Aux = kArenaHolder;
}

void JsonValue::Touch() const noexcept {
    // Strings contain no other values, so only containers count. The flag covers the whole arena
    // rather than this node, and nothing here takes it back.
    if (m_Kind >= JsonKind::Array && (m_Aux == kArenaNode || m_Aux == kArenaHolder)) ArenaOf(m_Kind, *this)->Touch();
}

// Copies deeply into pool storage, even from a parsed tree, so the copy keeps no arena alive.
// Capacities shrink to the sizes, and an empty container is copied without storage.
JsonValue::JsonValue(const JsonValue& other) {
    Forget();
    switch (other.m_Kind) {
    case JsonKind::String:
    case JsonKind::Decimal:
        // Long strings get bytes of their own; inline ones are complete in the copied bits.
        if (other.m_Aux > kInlineMax) {
            InitString(other.m_Kind, JsonAccess::Str(other));
            return;
        }
        CopyBits(other);
        return;
    case JsonKind::Array: {
        ArrayRep* src = other.Scalar<ArrayRep*>();
        ArrayRep* rep = nullptr;
        if (src && src->size) {
            rep = NewArray(src->size);
            try {
                for (std::uint32_t i = 0; i < src->size; ++i) {
                    new (&rep->items()[i]) JsonValue(src->items()[i]);
                    // Raised after each element, so that FreeArray ends just the finished ones if
                    // the next copy throws.
                    rep->size = i + 1;
                }
            } catch (...) {
                FreeArray(rep);
                throw;
            }
        }
        SetScalar(JsonKind::Array, rep);
        return;
    }
    case JsonKind::Object: {
        ObjectRep* src = other.Scalar<ObjectRep*>();
        ObjectRep* rep = nullptr;
        if (src && src->size) {
            rep = NewObject(src->size);
            try {
                for (std::uint32_t i = 0; i < src->size; ++i) {
                    new (&rep->members()[i]) JsonMember(src->members()[i]);
                    rep->size = i + 1;
                }
            } catch (...) {
                FreeObject(rep);
                throw;
            }
            // The copy may have fewer slots than the source, so its index is built from the keys
            // and not copied.
            RebuildIndex(rep);
        }
        SetScalar(JsonKind::Object, rep);
        return;
    }
    default: CopyBits(other); return;
    }
}

JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) {
        // With the copy made first, a failed allocation leaves this value unchanged, and `other`
        // may be a part of it.
        JsonValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this != &other) {
        // `other` may live inside this value's tree: take it out before releasing.
        JsonValue tmp(std::move(other));
        if (Owns()) Release();
        CopyBits(tmp);
        // Ownership went along with the bits, so `tmp` must not release it.
        tmp.Forget();
    }
    return *this;
}

JsonValue JsonValue::Decimal(std::string_view text) {
    // Also ensures at least one digit, so text[0] below exists.
    if (!IsDecimalText(text)) throw FormatException("Input string was not in a correct format.");
    // Kept as a decimal prints: no '+', no leading zeros, no sign on zero; the
    // scale (trailing fraction zeros) stays.
    bool negative = false;
    // For example, "+007.50" is kept as 7.50, "-0.00" as 0.00, ".5" as 0.5 and "5." as 5.
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view frac = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
    if (whole.empty()) whole = "0";
    // An empty `frac` gives npos just like a run of zeros, so it needs no test of its own.
    const bool zero = whole.find_first_not_of('0') == std::string_view::npos &&
                      frac.find_first_not_of('0') == std::string_view::npos;
    std::string norm;
    if (negative && !zero) norm += '-';
    norm += whole;
    if (!frac.empty()) {
        norm += '.';
        norm += frac;
    }
    JsonValue v;
    v.InitString(JsonKind::Decimal, norm);
    return v;
}

JsonValue JsonValue::Array() {
    JsonValue v;
    // An empty array has no storage; the first Add makes room for four.
    v.SetScalar(JsonKind::Array, static_cast<ArrayRep*>(nullptr));
    return v;
}

JsonValue JsonValue::Array(std::initializer_list<JsonValue> items) {
    JsonValue v = Array();
    // The elements of an initializer_list are const, so each is copied, not moved.
    for (const auto& item : items) v.Add(item);
    return v;
}

JsonValue JsonValue::Object() {
    JsonValue v;
    v.SetScalar(JsonKind::Object, static_cast<ObjectRep*>(nullptr));
    return v;
}

JsonValue JsonValue::Object(std::initializer_list<std::pair<std::string_view, JsonValue>> members) {
    JsonValue v = Object();
    // Going through Set, a repeated key keeps its first position and takes the last value.
    for (const auto& [k, val] : members) v.Set(k, val);
    return v;
}

void JsonValue::RequireKind(JsonKind k) const {
    if (m_Kind != k) ThrowKind(m_Kind, k == JsonKind::Array ? "an array" : k == JsonKind::Object ? "an object" : KindName(k));
}

bool JsonValue::AsBoolean() const {
    if (m_Kind != JsonKind::Boolean) ThrowKind(m_Kind, "a boolean");
    return Scalar<bool>();
}

double JsonValue::AsDouble() const {
    switch (m_Kind) {
    case JsonKind::Int32: return Scalar<std::int32_t>();
    case JsonKind::UInt32: return Scalar<std::uint32_t>();
    // Beyond 2^53 not every integer has a double of its own, so large values are rounded.
    case JsonKind::Int64: return double(Scalar<std::int64_t>());
    case JsonKind::UInt64: return double(Scalar<std::uint64_t>());
    case JsonKind::Single: return Scalar<float>();
    case JsonKind::Double: return Scalar<double>();
    case JsonKind::Decimal: return DecimalToDouble(JsonAccess::Str(*this));
    default: ThrowKind(m_Kind, "a number");
    }
}

float JsonValue::AsSingle() const {
    if (m_Kind == JsonKind::Single) return Scalar<float>();
    return static_cast<float>(AsDouble());
}

std::int64_t JsonValue::AsInt64() const {
    switch (m_Kind) {
    case JsonKind::Int32: return Scalar<std::int32_t>();
    case JsonKind::UInt32: return Scalar<std::uint32_t>();
    case JsonKind::Int64: return Scalar<std::int64_t>();
    case JsonKind::UInt64: {
        const auto u = Scalar<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw OverflowException("Value was either too large or too small for an Int64.");
        return std::int64_t(u);
    }
    default: {
        const double d = AsDouble();
        // The upper bound is exclusive because 2^63 is a double while the largest Int64 is not.
        // Written as a negation, the test refuses NaN too. Fractions are cut toward zero: -1.9
        // gives -1.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            throw OverflowException("Value was either too large or too small for an Int64.");
        return static_cast<std::int64_t>(d);
    }
    }
}

std::int32_t JsonValue::AsInt32() const {
    if (m_Kind == JsonKind::Int32) return Scalar<std::int32_t>();
    // Goes through the wider type first, so 3000000000 held as UInt32 is read in full and then
    // refused instead of wrapping.
    const std::int64_t v = AsInt64();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw OverflowException("Value was either too large or too small for an Int32.");
    return std::int32_t(v);
}

std::uint64_t JsonValue::AsUInt64() const {
    switch (m_Kind) {
    case JsonKind::UInt64: return Scalar<std::uint64_t>();
    case JsonKind::UInt32: return Scalar<std::uint32_t>();
    case JsonKind::Int32:
    case JsonKind::Int64: {
        const std::int64_t v = AsInt64();
        if (v < 0) throw OverflowException("Value was either too large or too small for a UInt64.");
        return std::uint64_t(v);
    }
    default: {
        const double d = AsDouble();
        // Anything above -1 will do, since the cast cuts toward zero: -0.5 gives 0.
        if (!(d > -1.0 && d < 18446744073709551616.0))
            throw OverflowException("Value was either too large or too small for a UInt64.");
        return static_cast<std::uint64_t>(d);
    }
    }
}

char16_t JsonValue::AsChar() const {
    if (m_Kind != JsonKind::Char) ThrowKind(m_Kind, "a character");
    return Scalar<char16_t>();
}

// A Decimal gives its stored text. The view points into the value's storage; for text of up to 14
// bytes that is the value itself, so moving or changing the value invalidates the view.
std::string_view JsonValue::AsString() const {
    if (m_Kind != JsonKind::String && m_Kind != JsonKind::Decimal) ThrowKind(m_Kind, "a string");
    return JsonAccess::Str(*this);
}

std::size_t JsonValue::size() const noexcept {
    if (m_Kind == JsonKind::Array) {
        const auto* rep = Scalar<ArrayRep*>();
        return rep ? rep->size : 0;
    }
    if (m_Kind == JsonKind::Object) {
        const auto* rep = Scalar<ObjectRep*>();
        return rep ? rep->size : 0;
    }
    // Other kinds count as empty and raise no error.
    return 0;
}

std::span<const JsonValue> JsonValue::items() const {
    RequireKind(JsonKind::Array);
    ArrayRep* rep = Scalar<ArrayRep*>();
    if (!rep) return {};
    return {rep->items(), rep->size};
}

std::span<JsonValue> JsonValue::items() {
    RequireKind(JsonKind::Array);
    // The caller may store pool-owned values through this span, so the arena has to be marked
    // before the span is given out.
    Touch();
    ArrayRep* rep = Scalar<ArrayRep*>();
    if (!rep) return {};
    return {rep->items(), rep->size};
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
    const auto all = items();
    if (index >= all.size()) throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    return all[index];
}

JsonValue& JsonValue::operator[](std::size_t index) {
    // Picks the non-const items(), which also marks the arena for writing.
    const auto all = items();
    if (index >= all.size()) throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    return all[index];
}

// `value` is an object of its own, so adding a copy of one of this array's elements works even
// when the storage moves.
void JsonValue::Add(JsonValue value) {
    RequireKind(JsonKind::Array);
    Touch();
    ArrayRep* rep = Scalar<ArrayRep*>();
    if (!rep || rep->size == rep->cap) {
        // Storage is not created with capacity 0, so doubling does make room: 4, 8, 16.
        const std::uint32_t cap = rep ? rep->cap * 2 : 4;
        // A parsed tree's container grows in its arena (what it holds stays there).
        ArrayRep* grown = NewArray(cap, rep ? rep->arena : nullptr);
        if (rep) {
            JsonAccess::MoveBits(grown->items(), rep->items(), rep->size);
            grown->size = rep->size;
            // The elements live on in the new storage, so the old block is freed without ending
            // them. Old arena storage stays where it is until the arena goes.
            if (!rep->arena) PoolFree(rep, ArrayRep::Bytes(rep->cap));
        }
        rep = grown;
        // The mark is carried across SetScalar: a holder must stay one, or its reference to the
        // arena would not be dropped.
        const std::uint8_t mark = m_Aux;
        SetScalar(JsonKind::Array, rep);
        m_Aux = mark;
    }
    JsonAccess::MoveBits(&rep->items()[rep->size], &value, 1);
    // Otherwise `value` would release the same storage when it goes out of scope.
    JsonAccess::Forget(value);
    ++rep->size;
}

void JsonValue::RemoveAt(std::size_t index) {
    RequireKind(JsonKind::Array);
    Touch();
    ArrayRep* rep = Scalar<ArrayRep*>();
    if (!rep || index >= rep->size) throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    JsonValue* items = rep->items();
    items[index].~JsonValue();
    JsonAccess::MoveBits(items + index, items + index + 1, rep->size - index - 1);
    --rep->size;
}

std::span<const JsonMember> JsonValue::members() const {
    RequireKind(JsonKind::Object);
    ObjectRep* rep = Scalar<ObjectRep*>();
    if (!rep) return {};
    // Given out as const here, since a key changed in place would no longer match its slot in the
    // index.
    return {rep->members(), rep->size};
}

// Gives nullptr for a missing key and for values that are not objects. The pointer holds until a
// member is added or removed.
const JsonValue* JsonValue::Find(std::string_view key) const {
    if (m_Kind != JsonKind::Object) return nullptr;
    ObjectRep* rep = Scalar<ObjectRep*>();
    if (!rep) return nullptr;
    const long at = FindMember(rep, key, rep->slots ? HashKey(key.data(), key.size()) : 0);
    return at < 0 ? nullptr : &rep->members()[at].value;
}

JsonValue* JsonValue::Find(std::string_view key) {
    // Marked before the search, whether or not the key exists, because the caller may write
    // through the pointer.
    Touch();
    return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->Find(key));
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
    // One shared null answers each miss, so lookups can be chained through absent keys and values
    // that are not objects.
    static const JsonValue kNull;
    const JsonValue* v = Find(key);
    return v ? *v : kNull;
}

JsonValue& JsonValue::Set(std::string_view key, JsonValue value) {
    RequireKind(JsonKind::Object);
    Touch();
    ObjectRep* rep = Scalar<ObjectRep*>();
    // Needed even when there is no index yet, as growth may create one: the ninth member of an
    // object that started at 4 brings capacity 16 and 32 slots.
    const std::uint32_t h = HashKey(key.data(), key.size());
    if (rep) {
        const long at = FindMember(rep, key, rep->slots ? h : 0);
        // An existing key keeps its place in the order, and the index and the size stay as they
        // are.
        if (at >= 0) return rep->members()[at].value = std::move(value);
    }
    // Built before the storage moves, because `key` may view short text lying in the old members.
    // If this throws, the object is unchanged.
    JsonValue k(key);
    if (!rep || rep->size == rep->cap) {
        const std::uint32_t cap = rep ? rep->cap * 2 : 4;
        ObjectRep* grown = NewObject(cap, rep ? rep->arena : nullptr);
        if (rep) {
            // Keys and values move as raw bits, so the old block is freed below without ending
            // them.
            std::memcpy(static_cast<void*>(grown->members()), rep->members(), std::size_t(rep->size) * sizeof(JsonMember));
            grown->size = rep->size;
            if (!rep->arena) PoolFree(rep, ObjectRep::Bytes(rep->cap, rep->slots));
        }
        rep = grown;
        // Covers the moved members only; the new one is entered further down, once it is in place.
        RebuildIndex(rep);
        const std::uint8_t mark = m_Aux;
        SetScalar(JsonKind::Object, rep);
        m_Aux = mark;
    }
    JsonMember* m = &rep->members()[rep->size];
    JsonAccess::MoveBits(&m->key, &k, 1);
    JsonAccess::Forget(k);
    JsonAccess::MoveBits(&m->value, &value, 1);
    JsonAccess::Forget(value);
    if (rep->slots) IndexInsert(rep, rep->size, h);
    ++rep->size;
    // The reference holds until the object grows again or loses a member.
    return m->value;
}

bool JsonValue::Remove(std::string_view key) {
    RequireKind(JsonKind::Object);
    Touch();
    ObjectRep* rep = Scalar<ObjectRep*>();
    if (!rep) return false;
    const long at = FindMember(rep, key, rep->slots ? HashKey(key.data(), key.size()) : 0);
    if (at < 0) return false;
    JsonMember* m = rep->members();
    m[at].~JsonMember();
    // Closing the gap keeps the order of the rest. The two ranges overlap, hence memmove.
    std::memmove(static_cast<void*>(m + at), m + at + 1, std::size_t(rep->size - std::uint32_t(at) - 1) * sizeof(JsonMember));
    --rep->size;
    // Members behind the removed one now sit one position lower, so their old entries are wrong.
    // Removing from an indexed object thus takes time in proportion to its size.
    RebuildIndex(rep);
    return true;
}

void JsonValue::Clear() {
    // Assigning an empty container releases the contents and any arena reference; the capacity is
    // not kept.
    if (m_Kind == JsonKind::Array) *this = Array();
    else if (m_Kind == JsonKind::Object) *this = Object();
    else ThrowKind(m_Kind, "an array or an object");
}

std::string JsonValue::ToString() const {
    // Stringify would write null for this kind.
    if (m_Kind == JsonKind::Undefined) return "undefined";
    return JSON::Stringify(*this);
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    // Kinds are not converted: Int32 1 and Double 1.0 are unequal.
    if (a.m_Kind != b.m_Kind) return false;
    switch (a.m_Kind) {
    case JsonKind::Null:
    case JsonKind::Undefined: return true;
    case JsonKind::Boolean: return a.Scalar<bool>() == b.Scalar<bool>();
    case JsonKind::Int32: return a.Scalar<std::int32_t>() == b.Scalar<std::int32_t>();
    case JsonKind::UInt32: return a.Scalar<std::uint32_t>() == b.Scalar<std::uint32_t>();
    case JsonKind::Int64: return a.Scalar<std::int64_t>() == b.Scalar<std::int64_t>();
    case JsonKind::UInt64: return a.Scalar<std::uint64_t>() == b.Scalar<std::uint64_t>();
    case JsonKind::Single: return a.Scalar<float>() == b.Scalar<float>();
    // NaN is unequal to itself, so a tree holding one does not equal its own copy.
    case JsonKind::Double: return a.Scalar<double>() == b.Scalar<double>();
    case JsonKind::Char: return a.Scalar<char16_t>() == b.Scalar<char16_t>();
    // Compared as text, so the decimals 1.0 and 1.00 differ.
    case JsonKind::Decimal:
    case JsonKind::String: return JsonAccess::Str(a) == JsonAccess::Str(b);
    case JsonKind::Array: {
        const auto x = a.items(), y = b.items();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i])) return false;
        return true;
    }
    case JsonKind::Object: {
        // Order does not matter. Keys are unique within an object, so with equal sizes it is
        // enough to find each member of `a` in `b`.
        if (a.size() != b.size()) return false;
        for (const auto& m : a.members()) {
            const JsonValue* other = b.Find(m.name());
            if (!other || !(m.value == *other)) return false;
        }
        return true;
    }
    }
    return false;
}

}  // namespace vanta
