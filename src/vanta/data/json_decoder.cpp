/*
 * Turns JSON text into a value tree in one recursive-descent pass over the bytes. The JSON::Parse
 * overloads lead to Decoder::Decode, which builds a Parser for the one call; Run starts Value at
 * the root, and Value hands over to Container, String, Word or Number by the first byte. Elements
 * and members under construction sit on two Scratch stacks shared by all nesting levels, and a
 * closing bracket moves the top part of a stack into its container in the arena. A syntax error
 * travels up as false and turns the whole result into null, while number, hex-digit and depth
 * errors leave as exceptions.
 */
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/core/utf.h"
#include "vanta/data/json.h"
#include "vanta/data/json_internal.h"

namespace vanta {

using namespace json_detail;

namespace {

// 1: ASCII white space; 2: lead byte of a multi-byte white-space character.
struct SpaceTable {
    unsigned char t[256] = {};
    constexpr SpaceTable() {
        t[9] = t[10] = t[11] = t[12] = t[13] = t[32] = 1;  // \t \n \v \f \r space
        // A 2 only marks a candidate: these lead bytes also begin ordinary characters, so
        // WideSpace has to check the bytes that follow.
        t[0xC2] = t[0xE1] = t[0xE2] = t[0xE3] = t[0xEF] = 2;
    }
};
constexpr SpaceTable kSpace;

// Length of the multi-byte white-space character at p, or 0.
inline int WideSpace(const unsigned char* p, const unsigned char* e) {
    // The caller guarantees at least one byte at p. The length tests come before the later bytes
    // are read, so a character cut off by the end of the text counts as no space.
    const std::ptrdiff_t n = e - p;
    if (p[0] == 0xC2) return n >= 2 && p[1] == 0xA0 ? 2 : 0;
    if (n < 3) return 0;
    const unsigned b = p[1], c = p[2];
    switch (p[0]) {
    case 0xE1: return (b == 0x9A && c == 0x80) || (b == 0xA0 && c == 0x8E) ? 3 : 0;          // U+1680, U+180E
    case 0xE2:
        if (b == 0x80) return (c >= 0x80 && c <= 0x8A) || c == 0xAF ? 3 : 0;                 // U+2000..200A, U+202F
        return b == 0x81 && c == 0x9F ? 3 : 0;                                               // U+205F
    case 0xE3: return b == 0x80 && c == 0x80 ? 3 : 0;                                        // U+3000
    case 0xEF: return b == 0xBB && c == 0xBF ? 3 : 0;                                        // U+FEFF
    default: return 0;
    }
}

inline bool IsDigit(unsigned char c) { return unsigned(c - '0') < 10; }

// The value of eight ASCII digits (little-endian load).
inline std::uint32_t EightDigitValue(std::uint64_t w) {
    // Worked on "12345678": subtracting '0' from each byte leaves 1..8, the first digit in the
    // lowest byte. The next step forms the pairs 12, 34, 56 and 78 in alternate bytes. The last
    // multiplies them by 1000000, 10000, 100 and 1 and collects the sum in the upper 32 bits,
    // giving 12345678.
    w -= 0x3030303030303030ull;
    w = (w * 10) + (w >> 8);
    w = (((w & 0x000000FF000000FFull) * 0x000F424000000064ull) + (((w >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >> 32;
    return static_cast<std::uint32_t>(w);
}

// Gathers a digit run up to eight at a time while it fits the 19-digit accumulator;
// the byte loop after it takes what is left.
inline void DigitRun(const unsigned char*& p, const unsigned char* e, std::uint64_t& acc, int& significant, int& digits,
                     int* scale) {
    static constexpr std::uint64_t kPow[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // The word tricks need the first character in the lowest byte. On other machines nothing is
    // consumed here, and the caller's byte loop reads the whole run.
    if constexpr (std::endian::native != std::endian::little) return;
    while (e - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t x = w ^ 0x3030303030303030ull;
        // After the XOR a digit byte is 0..9. Adding 0x76 (118) takes 9 to 127 and 10 to 128, so
        // the top bit marks a non-digit; OR-ing x back in also catches bytes of 128 and above.
        const std::uint64_t nondigit = (((x & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
        // The lowest marked byte is the first non-digit, so k is the number of leading digits. The
        // test for zero is needed because ctz of 0 is undefined.
        const int k = nondigit ? __builtin_ctzll(nondigit) >> 3 : 8;
        // Leaving at k == 0 also keeps the shift below under 64 bits. A group that would pass 19
        // digits is left whole to the byte loop, which can stop in the middle of it; 19 digits
        // cannot overflow 64 bits.
        if (k == 0 || significant + k > 19) return;
        // The k digits moved to the top, zeros ('0') below them.
        const std::uint64_t v = k == 8 ? w : (w << (8 * (8 - k))) | (0x3030303030303030ull >> (8 * k));
        acc = acc * kPow[k] + EightDigitValue(v);
        significant += k;
        digits += k;
        // Only the fraction part passes scale: each digit taken after the point lowers the power
        // of ten by one, so "1.25" ends as acc 125 and scale -2.
        if (scale) *scale -= k;
        p += k;
        if (k < 8) return;
    }
}

// Gives -1 for a byte that is not a hexadecimal digit, which callers test before they trust the
// accumulated number.
inline int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void ThrowFormat() { throw FormatException("Input string was not in a correct format."); }

// Values and members of the containers being read; moved bitwise into their
// container when it closes. Whatever is left on an error is destroyed here.
template <class T>
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        // Runs on success too, when the containers have been adopted and little or nothing is
        // left. After a failed or throwing parse this is what destroys the half-read values.
        Drop(0, true);
        std::free(m_Data);
    }
    std::size_t size() const { return m_Size; }
    T* at(std::size_t i) { return m_Data + i; }
    // The reference is good only until the next Push on the same stack, which may move the
    // storage. Code that pushes again in between keeps the index and calls at() afterwards.
    T& Push() {
        if (m_Size == m_Cap) Grow();
        return *new (m_Data + m_Size++) T();
    }
    // Forgets entries from `base` on (after their container adopted them), or
    // destroys them.
    void Drop(std::size_t base, bool destroy) {
        if (destroy)
            for (std::size_t i = base; i < m_Size; ++i) m_Data[i].~T();
        m_Size = base;
    }

private:
    void Grow() {
        const std::size_t cap = m_Cap ? m_Cap * 2 : 64;
        // The old block stays valid when realloc fails, and m_Data still points to it, so the
        // destructor can clean up after the bad_alloc. Moving entries without their constructors
        // demands that T hold no pointer into itself.
        void* p = std::realloc(static_cast<void*>(m_Data), cap * sizeof(T));  // values relocate bitwise
        if (!p) throw std::bad_alloc();
        m_Data = static_cast<T*>(p);
        m_Cap = cap;
    }
    T* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Cap = 0;
};

class Parser {
public:
    // An empty std::function is treated like a null pointer, so the later tests of m_Reviver are
    // enough before a call. The text is only borrowed, and strings are copied out of it, so it
    // need not outlive the parse.
    Parser(std::string_view text, const JSON::Reviver* reviver, std::string* error)
        : m_Arena(text.size()),
          m_P(reinterpret_cast<const unsigned char*>(text.data())),
          m_E(m_P + text.size()),
          m_Reviver(reviver && *reviver ? reviver : nullptr),
          m_Error(error) {
        // A reviver can put any value into the tree.
        if (m_Reviver) m_Arena.arena->Touch();
    }

    JsonValue Run() {
        JsonValue v;
        // After a failure v may already hold something, so it is reset to null explicitly.
        if (!Value(v, 0)) v = JsonValue();
        // Must come before this Parser is destroyed, because ArenaRef then gives up the parse's
        // own reference to the arena that the tree lives in.
        JsonAccess::Hold(v);
        // The root is revived last, under the empty key, once its children have been through the
        // reviver.
        if (m_Reviver) v = (*m_Reviver)(std::string(), v);
        return v;
    }

private:
    // --- diagnostics

    std::string CharText() const {
        // At the end of the text there is no character to show, so the message ends in got ''.
        if (m_P >= m_E) return {};
        std::size_t i = 0;
        const std::string_view rest(reinterpret_cast<const char*>(m_P), std::size_t(m_E - m_P));
        std::string s;
        utf::AppendUtf8(s, utf::DecodeUtf8(rest, i));
        return s;
    }
    // Each message passed in ends with an open quote, which is closed here after the offending
    // character. Recording a message does not stop the parse: callers that can carry on use Diag
    // alone, the others return through Fail.
    void Diag(const char* text) {
        if (m_Error) *m_Error = text + CharText() + "'";
    }
    bool Fail(const char* text) {
        Diag(text);
        return false;
    }

    // --- lexing

    // Compact text has no space between tokens: decide that inline.
    void SkipSpace() {
        // The end of the text takes the slow path as well, where the loop ends at once, so m_P is
        // not read past m_E.
        if (m_P < m_E && !kSpace.t[*m_P]) return;
        SkipSpaceRun();
    }

    [[gnu::noinline]] void SkipSpaceRun() {
        const unsigned char* p = m_P;
        const unsigned char* const e = m_E;
        while (p < e) {
            const unsigned char k = kSpace.t[*p];
            if (k == 1) {
                ++p;
                // Indentation: runs of spaces, eight at a time.
                if constexpr (std::endian::native == std::endian::little) {
                    while (e - p >= 8) {
                        std::uint64_t w;
                        std::memcpy(&w, p, 8);
                        // A space byte becomes 0 here, so the lowest non-zero byte is the first
                        // one that is not a space. The outer loop then looks at it again, as it
                        // may be a newline or a tab.
                        const std::uint64_t x = w ^ 0x2020202020202020ull;
                        if (x) {
                            p += __builtin_ctzll(x) >> 3;
                            break;
                        }
                        p += 8;
                    }
                }
            } else if (k == 2) {
                const int n = WideSpace(p, e);
                // The lead byte belonged to some other character. It stays unread, so the caller
                // reports it as an unexpected token.
                if (!n) break;
                p += n;
            } else {
                break;
            }
        }
        m_P = p;
    }

    // Expects out to be a fresh null value, since "null" succeeds without writing to it. On false,
    // m_P stays at the character the message quotes.
    bool Value(JsonValue& out, int depth) {
        SkipSpace();
        if (m_P >= m_E) return Fail("Expecting '{', '[', '\"', 'true', 'false', 'null', 'number', got '");
        switch (*m_P) {
        case '{':
        case '[': {
            // Only Run gets here, because Array and Object send nested containers straight to
            // Container. For them the slot lies in scratch storage that may move.
            JsonValue inner;
            if (!Container(inner, depth)) return false;
            Place(&out, inner);
            return true;
        }
        case '"':
            ++m_P;
            return String(out);
        case 't':
            if (!Word("true")) return false;
            JsonAccess::SetScalar(out, JsonKind::Boolean, true);
            return true;
        case 'f':
            if (!Word("false")) return false;
            JsonAccess::SetScalar(out, JsonKind::Boolean, false);
            return true;
        case 'n':
            if (!Word("null")) return false;
            return true;
        case '-':
        case '.':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            Number(out);
            return true;
        default: return Fail("Expecting '{', '[', '\"', 'true', 'false', 'null', 'number', got '");
        }
    }

    // Advances while it matches, so a failure names the first wrong character: "trux" reports 'x'.
    // What follows the word is left to the caller.
    bool Word(const char* w) {
        for (; *w; ++w, ++m_P)
            if (m_P >= m_E || *m_P != static_cast<unsigned char>(*w))
                return Fail("Expecting '{', '[', '\"', 'true', 'false', 'null', 'number', got '");
        return true;
    }

    void Enter(int depth) {
        // The root is at depth 0, so 1000 levels are accepted and the 1001st throws. The limit
        // bounds the recursion, and with it the use of the call stack.
        if (depth >= JSON::kMaxDepth)
            throw FormatException("The JSON text is nested deeper than " + std::to_string(JSON::kMaxDepth) + " levels.");
    }

    // Reads an array or object into a local value; the caller moves it into its slot
    // afterwards (Place), as the slot may move while the container is read.
    bool Container(JsonValue& out, int depth) { return *m_P == '[' ? Array(out, depth) : Object(out, depth); }
    static void Place(JsonValue* slot, JsonValue& inner) {
        // The old content of the slot is overwritten, not released, so the slot must still be the
        // null it was created as. Forget then keeps inner's destructor from releasing what the
        // slot now owns.
        JsonAccess::MoveBits(slot, &inner, 1);
        JsonAccess::Forget(inner);
    }

    // Scalars are read straight into their slot; containers (whose reading may move
    // the scratch storage) into a local first.
    bool Array(JsonValue& out, int depth) {
        Enter(depth);
        ++m_P;
        // Entries from base up belong to this array, those below to the arrays around it. In
        // [1,[2,3]] the outer base is 0 and slot 1 is reserved for the inner array, whose base is
        // 2; it adopts two entries, drops the stack back to 2 and is placed in slot 1.
        const std::size_t base = m_Values.size();
        for (;;) {
            SkipSpace();
            if (m_P >= m_E) return Fail("Expecting ']', got '");
            const unsigned char c = *m_P;
            // Commas are skipped like space, so they are neither required nor counted: "[1,,2,]"
            // and "[1 2]" both give two elements.
            if (c == ',') {
                ++m_P;
                continue;
            }
            if (c == ']') {
                ++m_P;
                break;
            }
            if (c == '[' || c == '{') {
                // The slot is reserved first to keep the element order, and remembered by index
                // because the nested array pushes onto the same stack.
                const std::size_t i = m_Values.size();
                m_Values.Push();
                JsonValue inner;
                if (!Container(inner, depth + 1)) return false;
                Place(m_Values.at(i), inner);
            } else {
                // The pushed reference stays good during the call: the next byte does not open a
                // container, so Value reads a scalar and pushes nothing.
                if (!Value(m_Values.Push(), depth + 1)) return false;
            }
            if (m_Reviver) {
                // The element is complete by now, its own children already revived, and the
                // reviver's answer replaces it. Subtracting base turns the stack position into the
                // index within this array.
                const std::size_t i = m_Values.size() - 1;
                *m_Values.at(i) = (*m_Reviver)(std::to_string(i - base), *m_Values.at(i));
            }
        }
        const std::size_t n = m_Values.size() - base;
        JsonAccess::AdoptArray(out, m_Values.at(base), std::uint32_t(n), m_Arena.arena);
        // The array owns the entries now. Destroying them here as well would release their
        // contents twice.
        m_Values.Drop(base, false);
        return true;
    }

    // Works like Array, but on the member stack. Each occurrence of a repeated key gets an entry
    // of its own, in text order; nothing in this loop merges them.
    bool Object(JsonValue& out, int depth) {
        Enter(depth);
        ++m_P;
        const std::size_t base = m_Members.size();
        for (;;) {
            SkipSpace();
            if (m_P >= m_E) return Fail("Expecting '}', got '");
            const unsigned char c = *m_P;
            if (c == ',') {
                ++m_P;
                continue;
            }
            if (c == '}') {
                ++m_P;
                break;
            }
            if (c != '"') return Fail("Expecting '\"' or '}', got '");
            ++m_P;
            const std::size_t i = m_Members.size();
            JsonMember* m = &m_Members.Push();
            // Reading the key pushes no member, so m is still valid here and for a scalar value
            // below.
            if (!String(m->key)) return false;
            SkipSpace();
            if (m_P >= m_E || *m_P != ':') return Fail("Expecting ':', got '");
            ++m_P;
            SkipSpace();
            if (m_P < m_E && (*m_P == '[' || *m_P == '{')) {
                JsonValue inner;
                if (!Container(inner, depth + 1)) return false;
                // The nested container may have grown the member stack and moved it, so the
                // pointer is fetched again from the index.
                m = m_Members.at(i);
                Place(&m->value, inner);
            } else {
                if (!Value(m->value, depth + 1)) return false;
            }
            if (m_Reviver) m->value = (*m_Reviver)(std::string(JsonAccess::Str(m->key)), m->value);
        }
        const std::size_t n = m_Members.size() - base;
        JsonAccess::AdoptObject(out, m_Members.at(base), std::uint32_t(n), m_Arena.arena);
        m_Members.Drop(base, false);
        return true;
    }

    // After the opening quote.
    bool String(JsonValue& out) {
        // Strings without escapes are copied once, straight from the text into the arena. The
        // first backslash hands what was read so far to m_Buf and the rest to StringSlow.
        const unsigned char* start = m_P;
        const unsigned char* p = m_P;
        // Plain runs: no quote, no backslash. Bytes pass as they are, well-formed
        // UTF-8 or not (text is kept byte for byte).
        for (;;) {
            while (m_E - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                // A quote becomes a zero byte in q and a backslash a zero byte in b. Subtracting 1
                // from a zero byte sets its top bit, which is how both are found in one test.
                const std::uint64_t q = w ^ 0x2222222222222222ull;
                const std::uint64_t b = w ^ 0x5C5C5C5C5C5C5C5Cull;
                const std::uint64_t hit =
                    (((q - 0x0101010101010101ull) & ~q) | ((b - 0x0101010101010101ull) & ~b)) & 0x8080808080808080ull;
                if (hit) {
                    // The lowest flagged byte is exact (borrows only run upwards).
                    if constexpr (std::endian::native == std::endian::little) p += __builtin_ctzll(hit) >> 3;
                    break;
                }
                p += 8;
            }
            // Reached with fewer than eight bytes left or with p at a hit. On big-endian machines
            // p may still lie before the hit, and the byte steps below walk up to it.
            if (p >= m_E) {
                m_P = p;
                return Fail("Unterminated string, got '");
            }
            const unsigned char c = *p;
            if (c == '"') {
                const std::size_t n = std::size_t(p - start);
                char* dst = JsonAccess::MakeString(out, n, m_Arena.arena);
                if (n) std::memcpy(dst, start, n);
                m_P = p + 1;
                return true;
            }
            if (c == '\\') break;
            ++p;
        }
        // assign discards the text of the previous escaped string but lets the buffer's storage be
        // used again.
        m_Buf.assign(reinterpret_cast<const char*>(start), std::size_t(p - start));
        m_P = p;
        if (!StringSlow()) return false;
        char* dst = JsonAccess::MakeString(out, m_Buf.size(), m_Arena.arena);
        if (!m_Buf.empty()) std::memcpy(dst, m_Buf.data(), m_Buf.size());
        return true;
    }

    // Reads \uXXXX at m_P (after the backslash and 'u'). Returns -1 when fewer than
    // four characters are left; raises FormatException for non-hexadecimal digits.
    long Hex4() {
        // m_P moves only after four good digits. For "0041" u runs through 0, 0, 4 and 65, the
        // letter A.
        long u = 0;
        for (int i = 0; i < 4; ++i) {
            if (m_P + i >= m_E) return -1;
            const int h = HexValue(m_P[i]);
            if (h < 0) {
                // Fewer than four characters left (counted in UTF-16 units) ends the
                // string; otherwise the digits are malformed.
                const std::string_view rest(reinterpret_cast<const char*>(m_P), std::size_t(m_E - m_P));
                std::size_t units = 0;
                for (std::size_t k = 0; k < rest.size() && units < 4;)
                    units += utf::DecodeUtf8Lossless(rest, k) >= 0x10000 ? 2 : 1;
                if (units < 4) return -1;
                ThrowFormat();
            }
            u = u * 16 + h;
        }
        m_P += 4;
        return u;
    }

    // Continues at m_P, appending to m_Buf until the closing quote, which it consumes.
    bool StringSlow() {
        for (;;) {
            // Copy the next plain run in one piece.
            const unsigned char* run = m_P;
            while (m_P < m_E && *m_P != '"' && *m_P != '\\') ++m_P;
            if (m_P > run) m_Buf.append(reinterpret_cast<const char*>(run), std::size_t(m_P - run));
            if (m_P >= m_E) return Fail("Unterminated string, got '");
            const unsigned char c = *m_P;
            if (c == '"') {
                ++m_P;
                return true;
            }
            // Escape.
            ++m_P;
            // A backslash at the very end gives 0, which falls to the default case; the next turn
            // of the loop then reports the unterminated string.
            const unsigned char x = m_P < m_E ? *m_P : 0;
            switch (x) {
            case '"': case '\\': case '/': m_Buf.push_back(char(x)); ++m_P; break;
            case 'b': m_Buf.push_back('\b'); ++m_P; break;
            case 'f': m_Buf.push_back('\f'); ++m_P; break;
            case 'n': m_Buf.push_back('\n'); ++m_P; break;
            case 'r': m_Buf.push_back('\r'); ++m_P; break;
            case 't': m_Buf.push_back('\t'); ++m_P; break;
            case 'u': {
                ++m_P;
                const long u = Hex4();
                if (u < 0) {
                    // Moving to the end makes the message end in got '' instead of quoting one of
                    // the leftover digits.
                    m_P = m_E;
                    return Fail("Unterminated string, got '");
                }
                char32_t cp = char32_t(u);
                // The length test covers the whole second escape, so m_P[2] to m_P[5] can be read
                // without further checks.
                if (cp >= 0xD800 && cp <= 0xDBFF && m_E - m_P >= 6 && m_P[0] == '\\' && m_P[1] == 'u') {
                    long lo = 0;
                    bool hex = true;
                    for (int i = 2; i < 6 && hex; ++i) {
                        const int h = HexValue(m_P[i]);
                        hex = h >= 0;
                        lo = lo * 16 + h;
                    }
                    // If the second escape is not a low surrogate, m_P stays at its backslash and
                    // it is decoded on its own in the next turn.
                    if (hex && lo >= 0xDC00 && lo <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + char32_t(lo - 0xDC00);
                        m_P += 6;
                    }
                }
                // An unpaired surrogate stays one (U+DC80..U+DCFF as the byte it stands for).
                utf::AppendUtf8Lossless(m_Buf, cp);
                break;
            }
            default: {
                // Unknown escape: the backslash and the character are both dropped.
                Diag("Expecting '\"', '\\', '/', 'b', 'f', 'n', 'r', 't', got '");
                if (m_P >= m_E) break;
                if (*m_P < 0x80) {
                    ++m_P;
                    break;
                }
                const std::string_view rest(reinterpret_cast<const char*>(m_P), std::size_t(m_E - m_P));
                std::size_t i = 0;
                const char32_t cp = utf::DecodeUtf8Lossless(rest, i);
                m_P += i;
                // Of a character outside the basic plane only the first UTF-16 unit
                // goes; the second is left unpaired.
                if (cp >= 0x10000) utf::AppendUtf8Lossless(m_Buf, 0xDC00 | ((cp - 0x10000) & 0x3FF));
                break;
            }
            }
        }
    }

    // Scans the longest number at m_P into acc and scale, then picks the type. Floating forms try
    // FastFloating and fall back to Floating on the text; integers come from acc directly. A
    // malformed number throws instead of returning false. The caller has checked that a first byte
    // exists.
    void Number(JsonValue& out) {
        const unsigned char* s = m_P;
        const unsigned char* p = m_P;
        const unsigned char* e = m_E;
        bool negative = false, fraction = false, exponent = false, truncated = false;
        // Up to 19 significant digits gathered while scanning; value = acc x 10^scale.
        std::uint64_t acc = 0;
        int digits = 0, significant = 0, scale = 0;
        if (*p == '-') {
            negative = true;
            ++p;
            if (!(p < e && (IsDigit(*p) || *p == '.'))) {
                m_P = p;
                Diag("Expecting '.' or 'digit', got '");
            }
        }
        if (p < e && *p == '0') {
            ++p;
            digits = 1;
            if (p < e && IsDigit(*p)) {
                m_P = p;
                Diag("Expecting '.' or 'bound char', got '");
            }
            // A leading zero is the whole integer part. Without a point after it the number ends
            // here, with acc still 0.
            if (!(p < e && *p == '.')) goto done;
        } else {
            DigitRun(p, e, acc, significant, digits, nullptr);
            while (p < e && IsDigit(*p)) {
                if (significant < 19) {
                    acc = acc * 10 + unsigned(*p - '0');
                    ++significant;
                } else {
                    // An integer digit past the nineteenth is dropped from acc, so the power of
                    // ten rises in its place. The flag makes the code below parse the text again
                    // instead of using the shortened acc.
                    ++scale;
                    truncated = true;
                }
                ++digits;
                ++p;
            }
        }
        if (p < e && *p == '.') {
            fraction = true;
            ++p;
            if (!(p < e && IsDigit(*p))) {
                m_P = p;
                Diag("Expecting 'digit', got '");
            }
            // Zeros right after the point only shift the scale and must not use up the 19 digits:
            // "0.0012" gives acc 12 and scale -4.
            if (!acc)
                while (p < e && *p == '0') {
                    ++p;
                    ++digits;
                    --scale;
                }
            DigitRun(p, e, acc, significant, digits, &scale);
            while (p < e && IsDigit(*p)) {
                if (significant < 19) {
                    acc = acc * 10 + unsigned(*p - '0');
                    if (acc) ++significant;
                    --scale;
                } else {
                    // A dropped fraction digit leaves scale alone, because it does not change the
                    // weight of the digits already in acc.
                    truncated = true;
                }
                ++digits;
                ++p;
            }
        }
        if (p < e && (*p == 'e' || *p == 'E')) {
            exponent = true;
            ++p;
            bool expNegative = false;
            if (p < e && (*p == '+' || *p == '-')) expNegative = *p++ == '-';
            if (!(p < e && IsDigit(*p))) {
                m_P = p;
                Diag("Expecting 'digit', got '");
                ThrowFormat();
            }
            int x = 0;
            while (p < e && IsDigit(*p)) {
                // Growth stops once x has six digits, which keeps a long exponent from overflowing
                // the int while staying far outside the range of a double.
                if (x < 100000) x = x * 10 + (*p - '0');
                ++p;
            }
            scale += expNegative ? -x : x;
        }
    done:
        m_P = p;
        // Catches "-", "." and "-." alike. Digits on one side of the point are enough: ".5" and
        // "1." are both accepted as single floats.
        if (digits == 0) ThrowFormat();
        const char* ts = reinterpret_cast<const char*>(s);
        const char* te = reinterpret_cast<const char*>(p);
        if (fraction || exponent) {
            if (!truncated && FastFloating(out, negative, acc, scale)) return;
            return Floating(out, ts, te);
        }
        if (truncated) {
            // Beyond the fast accumulator: parse exactly, with overflow.
            acc = 0;
            // An unsigned from_chars takes no minus sign, so a negative text starts one character
            // later. Twenty digits can still fit: 18446744073709551615 becomes a UInt64.
            const auto r = std::from_chars(ts + negative, te, acc);
            if (r.ec != std::errc()) {
                throw OverflowException(negative ? "Value was either too large or too small for an Int64."
                                                 : "Value was either too large or too small for a UInt64.");
            }
        }
        if (negative) {
            if (acc > 9223372036854775808ull) throw OverflowException("Value was either too large or too small for an Int64.");
            // Negating as unsigned avoids signed overflow at the limit: 9223372036854775808 maps
            // to the smallest Int64. "-2147483648" still becomes an Int32.
            const std::int64_t v = static_cast<std::int64_t>(0 - acc);
            if (v >= std::numeric_limits<std::int32_t>::min()) JsonAccess::SetScalar(out, JsonKind::Int32, std::int32_t(v));
            else JsonAccess::SetScalar(out, JsonKind::Int64, v);
            return;
        }
        if (acc <= 2147483647u) JsonAccess::SetScalar(out, JsonKind::Int32, std::int32_t(acc));
        else if (acc <= 9223372036854775807ull) JsonAccess::SetScalar(out, JsonKind::Int64, std::int64_t(acc));
        else JsonAccess::SetScalar(out, JsonKind::UInt64, acc);
    }

    static void Store(JsonValue& out, double d) {
        // The constant is the largest finite float. A number within it is narrowed to a single
        // whatever its digit count, so 1e38 is a Single and 1e39 a Double; infinity also ends up
        // as a Double.
        if (std::fabs(d) <= 3.4028234663852886e38) JsonAccess::SetScalar(out, JsonKind::Single, static_cast<float>(d));
        else JsonAccess::SetScalar(out, JsonKind::Double, d);
    }

    // The common cases without the general parser: an exact product (Clinger's
    // fast path), or a near-exact one whose single-float rounding cannot differ
    // from that of the exact double. False when undecided.
    static bool FastFloating(JsonValue& out, bool negative, std::uint64_t acc, int scale) {
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // Zero is settled first, whatever its exponent, and keeps its sign: "-0.0" is a negative
        // zero, while the integer "-0" is a plain Int32 0.
        if (acc == 0) {
            JsonAccess::SetScalar(out, JsonKind::Single, negative ? -0.0f : 0.0f);
            return true;
        }
        // Powers of ten up to 10^22 are exact in a double; beyond that neither method below is
        // reliable.
        if (scale < -22 || scale > 22) return false;
        static constexpr double kInvPow10[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                               1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                               1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
        const double m = static_cast<double>(acc);
        // A product within two units in the last place of the exact value (the
        // division of the exact form is slow). Rounding to a single looks only at the
        // 29 bits below the single's precision; unless they sit within a few units of
        // the halfway point, the product and the exact value round alike.
        const double approx = scale >= 0 ? m * kPow10[scale] : m * kInvPow10[-scale];
        // Stays within the normal single range. Smaller singles keep fewer bits, and the 29-bit
        // test below would look at the wrong place.
        if (approx > 1.2e-38 && approx < 3.4e38) {
            std::uint64_t bits;
            std::memcpy(&bits, &approx, 8);
            const std::uint64_t low = bits & ((1ull << 29) - 1);
            // One unsigned comparison for both sides: low values from 2^28 - 8 to 2^28 + 8 give 0
            // to 16, and smaller ones wrap to huge numbers. For "0.1" low is 0x1999999A, far from
            // the halfway 0x10000000, so the product is accepted.
            if (low - ((1ull << 28) - 8) > 16) {
                const float f = static_cast<float>(approx);
                JsonAccess::SetScalar(out, JsonKind::Single, negative ? -f : f);
                return true;
            }
        }
        // Near the halfway point the exact form decides, and only when acc converts to a double
        // without rounding. Otherwise false sends the caller to Floating.
        if (acc <= (1ull << 53)) {
            // Both operands exact: one correctly rounded operation.
            const double d = scale >= 0 ? m * kPow10[scale] : m / kPow10[-scale];
            Store(out, negative ? -d : d);
            return true;
        }
        return false;
    }

    static void Floating(JsonValue& out, const char* s, const char* e) {
        double d = 0;
        const auto r = std::from_chars(s, e, d);
        // from_chars leaves d unchanged here and does not say which end of the range was passed.
        if (r.ec == std::errc::result_out_of_range) {
            // Decide between overflow and underflow from the decimal magnitude.
            const char* q = s;
            if (*q == '-') ++q;
            // Becomes the power of ten of the first non-zero digit, before the exponent: 2 for
            // "123", and -3 or one above it for "0.001", close enough because out-of-range values
            // lie hundreds of powers away from zero.
            long magnitude = 0;
            bool seenPoint = false, nonZero = false;
            for (; q < e && *q != 'e' && *q != 'E'; ++q) {
                if (*q == '.') {
                    seenPoint = true;
                    continue;
                }
                if (!nonZero) {
                    if (*q != '0') nonZero = true;
                    else if (seenPoint) --magnitude;
                } else if (!seenPoint) {
                    ++magnitude;
                }
            }
            long x = 0;
            if (q < e) {
                const char* t = q + 1;
                const bool neg = *t == '-';
                if (*t == '+' || *t == '-') ++t;
                for (; t < e && x < 100000; ++t) x = x * 10 + (*t - '0');
                if (neg) x = -x;
            }
            // "1e400" gives 0 + 400 and so infinity, stored as a Double; "1e-400" gives -400 and
            // so zero, stored as a Single.
            d = magnitude + x > 0 ? std::numeric_limits<double>::infinity() : 0.0;
            if (*s == '-') d = -d;
        } else if (r.ec != std::errc() || r.ptr != e) {
            ThrowFormat();
        }
        Store(out, d);
    }

    // The parse's reference to its arena; the tree's root takes its own. Declared
    // first, so the scratch values go before it.
    struct ArenaRef {
        explicit ArenaRef(std::size_t hint) : arena(Arena::Create(hint)) {}
        ArenaRef(const ArenaRef&) = delete;
        ArenaRef& operator=(const ArenaRef&) = delete;
        ~ArenaRef() { arena->Drop(); }
        Arena* arena;
    };

    // Keep this order: members are destroyed in reverse, so the scratch stacks go while the arena
    // is still there, and m_E is initialized from m_P.
    ArenaRef m_Arena;
    const unsigned char* m_P;
    const unsigned char* m_E;
    const JSON::Reviver* m_Reviver;
    std::string* m_Error;
    std::string m_Buf;
    Scratch<JsonValue> m_Values;
    Scratch<JsonMember> m_Members;
};

}  // namespace

JsonValue JSON::Decoder::Decode(std::string_view text, const Reviver* reviver, std::string* syntaxError) {
    // Cleared up front, so text left by an earlier call cannot pass for an error of this one.
    if (syntaxError) syntaxError->clear();
    // The temporary Parser lives until the result has been made, and Run has by then taken the
    // root's hold on the arena.
    return Parser(text, reviver, syntaxError).Run();
}

JsonValue JSON::Parse(std::string_view text) { return Decoder::Decode(text, nullptr, nullptr); }

// The reviver is passed by address and used only during this call; an empty one acts as none.
JsonValue JSON::Parse(std::string_view text, const Reviver& reviver) { return Decoder::Decode(text, &reviver, nullptr); }

JsonValue JSON::Parse(std::string_view text, std::string* syntaxError) {
    return Decoder::Decode(text, nullptr, syntaxError);
}

JsonValue JSON::Parse(std::string_view text, const Reviver& reviver, std::string* syntaxError) {
    return Decoder::Decode(text, &reviver, syntaxError);
}

}  // namespace vanta
