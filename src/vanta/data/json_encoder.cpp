/*
 * Turns a JsonValue tree into JSON text. Each Stringify overload reduces its space argument to an
 * indentation string and calls Encode, which runs one Encoding: it offers the root to the
 * replacer, walks the tree recursively and sends the text to a Writer. The Writer appends to a
 * growing raw buffer, normally the thread's own, and the finished text is copied out once at the
 * end. Longer pieces follow one order: reserve the worst case with Ensure, write through the raw
 * pointer, then Advance to where the writing stopped. An empty indentation string means compact
 * output.
 */
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/core/utf.h"
#include "vanta/data/json.h"
#include "vanta/data/json_internal.h"
#include "vanta/data/json_number.h"

namespace vanta {

using namespace json_detail;

const JsonValue JSON::undefined = JsonAccess::UndefinedValue();

namespace {

// Escape for each ASCII byte: 0 = written as is, 'u' = as a \u00XX escape (the
// control characters without a short form, which no JSON reader accepts raw).
struct EscapeTable {
    char e[128] = {};
    // The loop marks all 32 control characters, then the short forms overwrite five of them, so
    // the order matters: 0x0A ends as 'n' while 0x01 keeps 'u'. 0x7F stays 0 and is written as is.
    constexpr EscapeTable() {
        for (int c = 0; c < 0x20; ++c) e[c] = 'u';
        e[0x22] = '"';
        e[0x5C] = '\\';
        e[0x08] = 'b';
        e[0x0C] = 'f';
        e[0x0A] = 'n';
        e[0x0D] = 'r';
        e[0x09] = 't';
    }
};
constexpr EscapeTable kEscape;
constexpr char kHex[] = "0123456789abcdef";

// Output goes to a per-thread buffer that keeps its size between calls, so a
// Stringify costs one copy of its text instead of a chain of regrowths.
struct Scratch {
    char* data = nullptr;
    std::size_t size = 0;
    // Set while a Writer uses this buffer, so that a nested one on the same thread does not write
    // over it.
    bool busy = false;
    ~Scratch() { std::free(data); }
};
thread_local Scratch t_Scratch;

class Writer {
public:
    Writer() {
        if (!t_Scratch.busy) {
            m_Scratch = &t_Scratch;
        } else {
            m_Own = std::make_unique<Scratch>();  // a replacer that stringifies
            m_Scratch = m_Own.get();
        }
        m_Scratch->busy = true;
        // A new buffer, or one freed after a large text, has size 0 and is allocated here; a kept
        // one is reused as it is.
        if (m_Scratch->size < 4096) Resize(4096);
        m_Cur = m_Scratch->data;
        m_End = m_Cur + m_Scratch->size;
    }
    // Runs also when a replacer or the depth check throws, so the thread's buffer becomes
    // available again.
    ~Writer() {
        m_Scratch->busy = false;
        // Do not hold on to the memory of an unusually large text.
        if (m_Scratch->size > (8u << 20)) {
            std::free(m_Scratch->data);
            m_Scratch->data = nullptr;
            m_Scratch->size = 0;
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Returns the write position with at least `n` bytes free behind it. Growing may move the
    // buffer, so a pointer from an earlier call must not be used after this one; a position that
    // has to last is kept as an offset from pos().
    char* Ensure(std::size_t n) {
        if (std::size_t(m_End - m_Cur) < n) Grow(n);
        return m_Cur;
    }
    void Advance(char* p) { m_Cur = p; }
    void Put(char c) {
        Ensure(1);
        *m_Cur++ = c;
    }
    template <std::size_t N>
    void Lit(const char (&s)[N]) {
        // N counts the literal's terminating zero, so "null" writes 4 bytes.
        std::memcpy(Ensure(N - 1), s, N - 1);
        m_Cur += N - 1;
    }
    void Put(std::string_view s) {
        std::memcpy(Ensure(s.size()), s.data(), s.size());
        m_Cur += s.size();
    }
    std::string Take() const { return std::string(m_Scratch->data, pos()); }
    // Moves only the write position; later output overwrites the bytes behind it.
    void Truncate(std::size_t p) { m_Cur = m_Scratch->data + p; }
    std::size_t pos() const { return std::size_t(m_Cur - m_Scratch->data); }

    static char* Unit(char* p, std::uint32_t u) {
        p[0] = '\\';
        p[1] = 'u';
        p[2] = kHex[(u >> 12) & 15];
        p[3] = kHex[(u >> 8) & 15];
        p[4] = kHex[(u >> 4) & 15];
        p[5] = kHex[u & 15];
        return p + 6;
    }

    void Quoted(std::string_view s) {
        // Worst case: an invalid byte becomes a six-character escape.
        char* p = Ensure(s.size() * 6 + 2);
        const auto* b = reinterpret_cast<const unsigned char*>(s.data());
        const std::size_t n = s.size();
        *p++ = '"';
        std::size_t i = 0;
        while (i < n) {
            // Runs of printable ASCII without quotes or backslashes, eight at a time.
            if constexpr (std::endian::native == std::endian::little) {
                // Stops when fewer than eight bytes are left, so a load does not read past the end
                // of `s`.
                while (n - i >= 8) {
                    std::uint64_t w;
                    std::memcpy(&w, b + i, 8);
                    const std::uint64_t q = w ^ 0x2222222222222222ull;
                    const std::uint64_t bs = w ^ 0x5C5C5C5C5C5C5C5Cull;
                    // A quote or backslash becomes a zero byte after its XOR, and subtracting 1
                    // then sets its top bit; w - 0x20 does the same for control characters, and w
                    // itself shows non-ASCII bytes. A borrow can flag a harmless byte, but only
                    // above a real hit, so it costs no more than the detour through the
                    // single-byte path.
                    const std::uint64_t hit = (((q - 0x0101010101010101ull) & ~q) | ((bs - 0x0101010101010101ull) & ~bs) |
                                               (w - 0x2020202020202020ull) | w) &
                                              0x8080808080808080ull;
                    if (hit) break;
                    std::memcpy(p, b + i, 8);
                    p += 8;
                    i += 8;
                }
            }
            if (i >= n) break;
            const unsigned char c = b[i];
            if (c < 0x80) {
                const char e = kEscape.e[c];
                if (!e) {
                    *p++ = char(c);
                } else if (e == 'u') {
                    p = Unit(p, c);
                } else {
                    p[0] = '\\';
                    p[1] = e;
                    p += 2;
                }
                ++i;
                continue;
            }
            // Bad bytes and lone surrogates as their lone surrogate units.
            char32_t cp = utf::DecodeUtf8Lossless(s, i);
            if (cp >= 0x10000) {
                cp -= 0x10000;
                p = Unit(p, 0xD800 | (cp >> 10));
                p = Unit(p, 0xDC00 | (cp & 0x3FF));
            } else {
                p = Unit(p, cp);
            }
        }
        *p++ = '"';
        Advance(p);
    }

    // A Char is one UTF-16 unit and may be half of a pair, so it is written as it stands. Two
    // quotes and one escape take 8 bytes at most.
    void QuotedUnit(char16_t u) {
        char* p = Ensure(8);
        *p++ = '"';
        if (u < 0x80) {
            const char e = kEscape.e[u];
            if (!e) {
                *p++ = char(u);
            } else if (e == 'u') {
                p = Unit(p, u);
            } else {
                p[0] = '\\';
                p[1] = e;
                p += 2;
            }
        } else {
            p = Unit(p, u);
        }
        *p++ = '"';
        Advance(p);
    }

    template <class T>
    void Integer(T v) {
        // The longest 64-bit values take 20 characters, sign included, so to_chars has room.
        char* p = Ensure(24);
        Advance(std::to_chars(p, p + 24, v).ptr);
    }

    void Single(float v) {
        // JSON has no form for infinity or NaN, so they become null.
        if (!std::isfinite(v)) return Lit("null");
        m_Cur += FormatSingle(v, Ensure(32));
    }

    void Double(double v) {
        if (!std::isfinite(v)) return Lit("null");
        m_Cur += FormatDouble(v, Ensure(32));
    }

private:
    void Resize(std::size_t size) {
        // realloc carries the text written so far over to the new block; if it fails, the old
        // block is intact and still belongs to m_Scratch.
        char* p = static_cast<char*>(std::realloc(m_Scratch->data, size));
        if (!p) throw std::bad_alloc();
        m_Scratch->data = p;
        m_Scratch->size = size;
    }

    [[gnu::noinline]] void Grow(std::size_t n) {
        const std::size_t used = pos();
        // At least doubles, so many small appends stay cheap overall. A 4096-byte buffer holding
        // 4000 bytes that needs 6000 more goes to 10000.
        Resize(std::max(m_Scratch->size * 2, used + n));
        m_Cur = m_Scratch->data + used;
        m_End = m_Scratch->data + m_Scratch->size;
    }

    Scratch* m_Scratch;
    std::unique_ptr<Scratch> m_Own;
    char* m_Cur;
    char* m_End;
};

// One run over one value. The replacer, the filter and the indentation text are referred to, not
// copied, so they must outlive it.
class Encoding {
public:
    // A replacer that tests false counts as none, so the code below checks only for null.
    Encoding(const JSON::Replacer* replacer, const JSON::Filter* filter, std::string_view space)
        : m_Replacer(replacer && *replacer ? replacer : nullptr), m_Filter(filter), m_Space(space) {}

    std::string Run(const JsonValue& value) {
        const JsonValue* v = &value;
        JsonValue replaced;
        if (m_Replacer) {
            // The root is offered under an empty name, as JavaScript's JSON.stringify does.
            replaced = (*m_Replacer)(std::string(), value);
            v = &replaced;
        }
        if (v->IsUndefined()) return "null";
        Value(*v, 0);
        return m_W.Take();
    }

private:
    void Indent(int depth) {
        // With two spaces at depth 3 this reserves 7 bytes: the line break and six spaces.
        char* p = m_W.Ensure(1 + m_Space.size() * std::size_t(depth));
        *p++ = '\n';
        for (int i = 0; i < depth; ++i) {
            std::memcpy(p, m_Space.data(), m_Space.size());
            p += m_Space.size();
        }
        m_W.Advance(p);
    }

    // Writes one value that is not undefined.
    void Value(const JsonValue& v, int depth) {
        switch (v.kind()) {
        case JsonKind::Null:
        case JsonKind::Undefined: m_W.Lit("null"); return;
        case JsonKind::Boolean:
            if (JsonAccess::Get<bool>(v)) m_W.Lit("true");
            else m_W.Lit("false");
            return;
        case JsonKind::Int32: m_W.Integer(JsonAccess::Get<std::int32_t>(v)); return;
        case JsonKind::UInt32: m_W.Integer(JsonAccess::Get<std::uint32_t>(v)); return;
        case JsonKind::Int64: m_W.Integer(JsonAccess::Get<std::int64_t>(v)); return;
        case JsonKind::UInt64: m_W.Integer(JsonAccess::Get<std::uint64_t>(v)); return;
        case JsonKind::Single: m_W.Single(JsonAccess::Get<float>(v)); return;
        case JsonKind::Double: m_W.Double(JsonAccess::Get<double>(v)); return;
        // The stored digits go out unquoted and without a pass through double, so none are lost.
        case JsonKind::Decimal: m_W.Put(JsonAccess::Str(v)); return;
        case JsonKind::Char: m_W.QuotedUnit(JsonAccess::Get<char16_t>(v)); return;
        case JsonKind::String: m_W.Quoted(JsonAccess::Str(v)); return;
        case JsonKind::Array: Array(v, depth); return;
        case JsonKind::Object: Object(v, depth); return;
        }
    }

    void Enter(int depth) {
        // The outermost container has depth 0, so kMaxDepth nested ones still pass. The limit also
        // bounds the recursion through Value, Array and Member.
        if (depth >= JSON::kMaxDepth)
            throw FormatException("The value is nested deeper than " + std::to_string(JSON::kMaxDepth) + " levels.");
    }

    void Array(const JsonValue& v, int depth) {
        Enter(depth);
        ArrayRep* rep = JsonAccess::Arr(v);
        const std::span<const JsonValue> items = rep ? std::span<const JsonValue>(rep->items(), rep->size)
                                                     : std::span<const JsonValue>();
        if (items.empty()) return m_W.Lit("[]");
        const bool pretty = !m_Space.empty();
        m_W.Put('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) m_W.Put(',');
            if (pretty) Indent(depth + 1);
            if (m_Replacer) {
                // The name passed is the index as decimal text. The returned value is walked in
                // turn, so its own children are offered to the replacer too.
                const JsonValue r = (*m_Replacer)(std::to_string(i), items[i]);
                Value(r, depth + 1);  // undefined becomes null
            } else {
                Value(items[i], depth + 1);
            }
        }
        if (pretty) Indent(depth);
        m_W.Put(']');
    }

    // Writes one member unless its value encodes to undefined; returns whether it did.
    bool Member(std::string_view name, const JsonValue& raw, bool first, int depth) {
        const JsonValue* v = &raw;
        JsonValue replaced;
        // Asked before anything is written, so a dropped member leaves neither a comma nor a name
        // behind.
        if (m_Replacer) {
            replaced = (*m_Replacer)(std::string(name), raw);
            v = &replaced;
        }
        if (v->IsUndefined()) return false;
        if (!first) m_W.Put(',');
        if (!m_Space.empty()) Indent(depth + 1);
        m_W.Quoted(name);
        if (m_Space.empty()) m_W.Put(':');
        else m_W.Lit(": ");
        Value(*v, depth + 1);
        return true;
    }

    void Object(const JsonValue& v, int depth) {
        Enter(depth);
        const std::size_t start = m_W.pos();
        m_W.Put('{');
        bool any = false;
        // The filter applies at every level, and its order decides the order of the members in the
        // text; names the object lacks are skipped. `any` stays false until a member has been
        // written, which tells Member to leave out the comma.
        if (m_Filter) {
            for (const auto& name : *m_Filter)
                if (const JsonValue* m = v.Find(name)) any |= Member(name, *m, !any, depth);
        } else {
            if (ObjectRep* rep = JsonAccess::Obj(v)) {
                const JsonMember* m = rep->members();
                for (std::uint32_t i = 0; i < rep->size; ++i) any |= Member(JsonAccess::Str(m[i].key), m[i].value, !any, depth);
            }
        }
        if (!any) {
            // No member was written, so the brace is taken back and indented output shows {}
            // without a line break too.
            m_W.Truncate(start);
            return m_W.Lit("{}");
        }
        if (!m_Space.empty()) Indent(depth);
        m_W.Put('}');
    }

    Writer m_W;
    const JSON::Replacer* m_Replacer;
    const JSON::Filter* m_Filter;
    std::string_view m_Space;
};

// Counts outside 0 to 10 are clamped: -3 gives compact output, 50 gives ten spaces.
std::string SpaceFromCount(int n) { return std::string(std::size_t(std::clamp(n, 0, 10)), ' '); }

// At most 10 UTF-16 units of the indentation string.
std::string_view SpaceFromString(std::string_view s) {
    std::size_t units = 0, i = 0;
    while (i < s.size()) {
        std::size_t next = i;
        const char32_t cp = utf::DecodeUtf8Lossless(s, next);
        const std::size_t w = cp >= 0x10000 ? 2 : 1;
        // Stops before a character that would cross the limit instead of splitting it: nine
        // letters and an emoji make 11 units, so only the letters stay.
        if (units + w > 10) break;
        units += w;
        i = next;
    }
    return s.substr(0, i);
}

}  // namespace

std::string JSON::Encoder::Encode(const JsonValue& value, const Replacer* replacer, const Filter* filter,
                                  std::string_view space) {
    return Encoding(replacer, filter, space).Run(value);
}

std::string JSON::Stringify(const JsonValue& value) { return Encoder::Encode(value, nullptr, nullptr, {}); }

std::string JSON::Stringify(const JsonValue& value, int space) {
    // The temporary string lives until Encode has returned, which covers the view taken of it.
    return Encoder::Encode(value, nullptr, nullptr, SpaceFromCount(space));
}

std::string JSON::Stringify(const JsonValue& value, std::string_view space) {
    return Encoder::Encode(value, nullptr, nullptr, SpaceFromString(space));
}

std::string JSON::Stringify(const JsonValue& value, const Replacer& replacer) {
    return Encoder::Encode(value, &replacer, nullptr, {});
}

std::string JSON::Stringify(const JsonValue& value, const Filter& filter) {
    return Encoder::Encode(value, nullptr, &filter, {});
}

std::string JSON::Stringify(const JsonValue& value, const Replacer& replacer, int space) {
    return Encoder::Encode(value, &replacer, nullptr, SpaceFromCount(space));
}

std::string JSON::Stringify(const JsonValue& value, const Replacer& replacer, std::string_view space) {
    return Encoder::Encode(value, &replacer, nullptr, SpaceFromString(space));
}

std::string JSON::Stringify(const JsonValue& value, const Filter& filter, int space) {
    return Encoder::Encode(value, nullptr, &filter, SpaceFromCount(space));
}

std::string JSON::Stringify(const JsonValue& value, const Filter& filter, std::string_view space) {
    return Encoder::Encode(value, nullptr, &filter, SpaceFromString(space));
}

}  // namespace vanta
