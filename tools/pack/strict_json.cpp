/*
 * Turns JSON text into a tree of JNode values by recursive descent, and throws PackError at the
 * first departure from the grammar, so a caller gets a complete tree or none. ParseStrictJson
 * drops a byte order mark and hands the rest to StrictJsonParser, whose Document reads one value
 * and insists that nothing but white space follows. Value looks at the next byte and passes
 * control to the reader for that kind; Object and Array call Value again for their contents. The
 * readers share one cursor and its line bookkeeping, from which both node positions and error
 * positions are computed. The lookup functions at the top walk the finished tree.
 */
#include "strict_json.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "pack.h"

namespace vanta::pack {

namespace {
// One immutable null node serves every failed lookup. It is static, so the reference handed out
// does not depend on the tree's lifetime.
const JNode& NullNode() {
    static const JNode n;
    return n;
}
constexpr int kMaxDepth = 512;
}  // namespace

// A linear scan in source order; a node that is not an object has no members and gives nullptr.
// The pointer leads into m_Members, so it lasts only as long as this node is unchanged.
const JNode* JNode::Find(std::string_view key) const noexcept {
    for (const Member& m : m_Members)
        if (m.key == key) return &m.value;
    return nullptr;
}

// Since a miss gives a null node and not an error, lookups can be chained: root["a"]["b"] is null
// when "a" is absent.
const JNode& JNode::operator[](std::string_view key) const noexcept {
    const JNode* n = Find(key);
    return n ? *n : NullNode();
}

const JNode& JNode::operator[](std::size_t i) const noexcept { return i < m_Items.size() ? m_Items[i] : NullNode(); }

std::string JNode::Position() const { return "line " + std::to_string(m_Line) + ", column " + std::to_string(m_Column); }

// Good for one text: the cursor starts at the beginning and Document is called once. It keeps a
// view of the text and a reference to the shown name, so both must outlive it.
class StrictJsonParser {
public:
    StrictJsonParser(std::string_view text, const std::string& shown) : m_Text(text), m_Shown(shown) {}

    JNode Document() {
        SkipSpace();
        if (AtEnd()) Fail("the file holds no JSON value");
        JNode root = Value(0);
        SkipSpace();
        if (!AtEnd()) Fail("text after the end of the JSON value");
        return root;
    }

private:
    // Reports the cursor's place, so callers move m_Pos first when the fault lies elsewhere.
    // Columns are 1-based and count bytes, not characters.
    [[noreturn]] void Fail(const std::string& why) const { FailAt(m_Line, m_Pos - m_LineStart + 1, why); }
    [[noreturn]] void FailAt(std::size_t line, std::size_t col, const std::string& why) const {
        throw PackError(m_Shown + ": line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + why + ".");
    }
    bool AtEnd() const noexcept { return m_Pos >= m_Text.size(); }
    // The '\0' at the end matches no token, so callers can compare without a bounds check of their
    // own.
    char Peek() const noexcept { return AtEnd() ? '\0' : m_Text[m_Pos]; }
    std::string Shown(char c) const {
        // Peek gives '\0' both at the end and for a real zero byte; testing the position tells
        // them apart, and the real one is shown as "byte 0x00".
        if (AtEnd()) return "the end of the file";
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(c));
            return std::string("byte ") + buf;
        }
        return std::string("'") + c + "'";
    }

    // The only place that counts lines. That is enough because String refuses raw control
    // characters, so a newline can never be consumed anywhere else.
    void SkipSpace() {
        while (!AtEnd()) {
            char c = m_Text[m_Pos];
            if (c == '\n') {
                ++m_Pos;
                ++m_Line;
                m_LineStart = m_Pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_Pos;
            } else {
                break;
            }
        }
    }

    void Mark(JNode& n) const {
        n.m_Line = static_cast<std::uint32_t>(m_Line);
        n.m_Column = static_cast<std::uint32_t>(m_Pos - m_LineStart + 1);
    }

    JNode Value(int depth) {
        // Each level of nesting uses stack through Value and Object or Array, so the limit bounds
        // the recursion. The root has depth 0: a value at depth 512 passes, one at 513 fails.
        if (depth > kMaxDepth) Fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        JNode n;
        // Must come before the switch, while the cursor is still on the value's first byte.
        Mark(n);
        char c = Peek();
        switch (c) {
            case '{': Object(n, depth); break;
            case '[': Array(n, depth); break;
            case '"':
                n.m_Type = JNode::Type::String;
                n.m_String = String();
                break;
            case 't': Word("true"), n.m_Type = JNode::Type::Bool, n.m_Bool = true; break;
            // m_Bool is already false in a fresh node, just as "null" below needs no type set.
            case 'f': Word("false"), n.m_Type = JNode::Type::Bool; break;
            case 'n': Word("null"); break;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    Number(n);
                    break;
                }
                Fail("expected a value, found " + Shown(c));
        }
        return n;
    }

    void Word(std::string_view w) {
        if (m_Text.substr(m_Pos, w.size()) != w) Fail("expected '" + std::string(w) + "'");
        m_Pos += w.size();
        // Catches a word that runs on, such as "true1", here at its extra character. Punctuation
        // is left for the caller to judge.
        char c = Peek();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            Fail("unexpected " + Shown(c) + " after '" + std::string(w) + "'");
    }

    void Object(JNode& n, int depth) {
        n.m_Type = JNode::Type::Object;
        ++m_Pos;  // {
        SkipSpace();
        if (Peek() == '}') {
            ++m_Pos;
            return;
        }
        std::unordered_map<std::string, std::size_t> seen;
        for (;;) {
            SkipSpace();
            // An empty object has returned above, so a '}' at this point can only follow a comma.
            if (Peek() != '"') Fail(Peek() == '}' ? "a comma before '}'" : "expected a member name in quotes, found " + Shown(Peek()));
            // A throwaway node that remembers where the key began, since String moves the cursor
            // past it before the duplicate check.
            JNode keyPos;
            Mark(keyPos);
            std::string key = String();
            if (auto it = seen.find(key); it != seen.end()) {
                const JNode& first = n.m_Members[it->second].value;
                FailAt(keyPos.m_Line, keyPos.m_Column,
                       "duplicate key \"" + key + "\" (first given at " + first.Position() + ")");
            }
            SkipSpace();
            if (Peek() != ':') Fail("expected ':' after the member name, found " + Shown(Peek()));
            ++m_Pos;
            SkipSpace();
            // Has to precede the push: the key is moved from in the next statement, and the
            // current size is the index the new member will get.
            seen.emplace(key, n.m_Members.size());
            n.m_Members.push_back(JMember{std::move(key), Value(depth + 1)});
            SkipSpace();
            char c = Peek();
            if (c == ',') {
                ++m_Pos;
                continue;
            }
            if (c == '}') {
                ++m_Pos;
                return;
            }
            Fail(c == '"' ? "a missing comma between members" : "expected ',' or '}', found " + Shown(c));
        }
    }

    void Array(JNode& n, int depth) {
        n.m_Type = JNode::Type::Array;
        ++m_Pos;  // [
        SkipSpace();
        if (Peek() == ']') {
            ++m_Pos;
            return;
        }
        for (;;) {
            SkipSpace();
            if (Peek() == ']') Fail("a comma before ']'");
            n.m_Items.push_back(Value(depth + 1));
            SkipSpace();
            char c = Peek();
            if (c == ',') {
                ++m_Pos;
                continue;
            }
            if (c == ']') {
                ++m_Pos;
                return;
            }
            // A byte that could begin another element suggests a forgotten comma; the rest get the
            // general message.
            Fail(c == '"' || c == '{' || c == '[' || (c >= '0' && c <= '9') ? "a missing comma between elements"
                                                                           : "expected ',' or ']', found " + Shown(c));
        }
    }

    unsigned Hex4() {
        // The subtraction is unsigned and cannot wrap, because m_Pos never passes the end of the
        // text.
        if (m_Text.size() - m_Pos < 4) Fail("a \\u escape needs four hexadecimal digits");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_Text[m_Pos++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else Fail("a \\u escape needs four hexadecimal digits");
        }
        return v;
    }

    // Splits the code point into six-bit groups behind a length-marking lead byte: 0xE9 becomes C3
    // A9, and 0x1F600 becomes F0 9F 98 80. String has ruled out lone surrogates before calling.
    static void PutUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Returns the decoded text, leaving the cursor after the closing quote. Bytes from 0x20 up
    // that are neither quote nor backslash are copied unchanged.
    std::string String() {
        ++m_Pos;  // "
        std::string out;
        for (;;) {
            if (AtEnd()) Fail("a string without its closing quote");
            char c = m_Text[m_Pos];
            if (c == '"') {
                ++m_Pos;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) Fail("a control character (" + Shown(c) + ") inside a string");
            if (c != '\\') {
                out += c;
                ++m_Pos;
                continue;
            }
            ++m_Pos;
            if (AtEnd()) Fail("a string without its closing quote");
            char e = m_Text[m_Pos++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = Hex4();
                    if (cp >= 0xDC00 && cp <= 0xDFFF) Fail("a lone low surrogate escape");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (m_Text.substr(m_Pos, 2) != "\\u") Fail("a high surrogate escape without its low half");
                        m_Pos += 2;
                        unsigned lo = Hex4();
                        if (lo < 0xDC00 || lo > 0xDFFF) Fail("a high surrogate escape without its low half");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    PutUtf8(out, cp);
                    break;
                }
                // Steps back so that the reported column is that of the unknown letter.
                default: --m_Pos, Fail("an unknown escape \\" + std::string(1, e));
            }
        }
    }

    // Checks the JSON grammar by hand first, since from_chars is laxer and would take leading
    // zeros. A fraction or exponent makes the value a Number even when it is whole, so 1e3 is not
    // an Integer.
    void Number(JNode& n) {
        const std::size_t start = m_Pos;
        auto digits = [&] {
            std::size_t s = m_Pos;
            while (!AtEnd() && m_Text[m_Pos] >= '0' && m_Text[m_Pos] <= '9') ++m_Pos;
            return m_Pos - s;
        };
        bool integer = true;
        if (Peek() == '-') ++m_Pos;
        if (Peek() == '0') {
            // After a leading zero only '.', an exponent or the end of the number may follow:
            // "0.5" passes, "05" fails.
            ++m_Pos;
            if (Peek() >= '0' && Peek() <= '9') Fail("a number with a leading zero");
        } else if (digits() == 0) {
            Fail("a '-' without digits");
        }
        if (Peek() == '.') {
            integer = false;
            ++m_Pos;
            if (digits() == 0) Fail("a number without digits after its '.'");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            integer = false;
            ++m_Pos;
            if (Peek() == '+' || Peek() == '-') ++m_Pos;
            if (digits() == 0) Fail("a number without digits in its exponent");
        }
        const char* first = m_Text.data() + start;
        const char* last = m_Text.data() + m_Pos;
        if (integer) {
            std::int64_t v = 0;
            auto [p, ec] = std::from_chars(first, last, v);
            if (ec != std::errc() || p != last) {
                // Puts the cursor back so the message points at the number's first character and
                // not past its last.
                m_Pos = start;
                Fail("an integer beyond the 64-bit range");
            }
            n.m_Type = JNode::Type::Integer;
            n.m_Int = v;
            return;
        }
        double d = 0;
        auto [p, ec] = std::from_chars(first, last, d);
        if (ec != std::errc() || p != last || !std::isfinite(d)) {
            m_Pos = start;
            Fail("a number out of range");
        }
        n.m_Type = JNode::Type::Number;
        n.m_Number = d;
    }

    std::string_view m_Text;
    const std::string& m_Shown;
    std::size_t m_Pos = 0;
    std::size_t m_Line = 1;
    // Offset of the current line's first byte; m_Pos - m_LineStart + 1 is the column.
    std::size_t m_LineStart = 0;
};

JNode ParseStrictJson(std::string_view text, const std::string& shown) {
    std::size_t skip = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    StrictJsonParser p(text.substr(skip), shown);
    return p.Document();
}

}  // namespace vanta::pack
