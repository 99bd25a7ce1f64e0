/*
 * Keeps headers as a list of entries in the order their names first arrived, each with its values
 * stored apart. Add and Set check the name and value before touching the list, then look for an
 * existing entry with Find, so a name has at most one entry whatever its case. Values are joined
 * only when Get or ToString builds its text.
 */
#include "vanta/net/http_header_collection.h"

#include "platform/core/exceptions.h"

namespace vanta {

namespace {

// Folds A to Z only, by adding 32 ('A' 65 becomes 'a' 97), so the result does not depend on the
// locale. Other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

constexpr const char* kInvalidChars = "Specified value has invalid HTTP Header characters.";

}  // namespace

// An empty name, a space, a colon and bytes above 0x7E are refused.
bool HttpHeaderCollection::IsValidName(std::string_view name) noexcept {
    if (name.empty()) return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) {
            switch (c) {
                case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
                case '-': case '.': case '^': case '_': case '`': case '|': case '~':
                    ok = true;
                    break;
                default:
                    break;
            }
        }
        if (!ok) return false;
    }
    return true;
}

bool HttpHeaderCollection::IsValidValue(std::string_view value) noexcept {
    for (char ch : value) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fail as control characters. They are accepted, as are tabs and an empty value.
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

// The spelling that came first stays: adding "Accept" and then "ACCEPT" leaves one entry "Accept"
// with two values.
void HttpHeaderCollection::Add(std::string_view name, std::string_view value) {
    if (!IsValidName(name)) throw ArgumentException(kInvalidChars, "name");
    if (!IsValidValue(value)) throw ArgumentException(kInvalidChars, "value");
    if (Entry* e = Find(name)) {
        e->values.emplace_back(value);
        return;
    }
    m_Entries.push_back(Entry{std::string(name), {std::string(value)}});
}

void HttpHeaderCollection::Set(std::string_view name, std::string_view value) {
    if (!IsValidName(name)) throw ArgumentException(kInvalidChars, "name");
    if (!IsValidValue(value)) throw ArgumentException(kInvalidChars, "value");
    if (Entry* e = Find(name)) {
        // The entry keeps its place in the list and its first spelling; only the values change.
        e->values.assign(1, std::string(value));
        return;
    }
    m_Entries.push_back(Entry{std::string(name), {std::string(value)}});
}

bool HttpHeaderCollection::Remove(std::string_view name) {
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
        if (EqualsIgnoreCase(it->name, name)) {
            // Erasing invalidates the iterator, so the loop must end here; no second match can
            // exist.
            m_Entries.erase(it);
            return true;
        }
    }
    return false;
}

// An entry has at least one value, so an empty string means a header that is present but blank,
// and nullopt means no header. Values "a" and "b" give "a,b".
std::optional<std::string> HttpHeaderCollection::Get(std::string_view name) const {
    const Entry* e = Find(name);
    if (!e) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < e->values.size(); ++i) {
        if (i) out += ',';
        out += e->values[i];
    }
    return out;
}

// The pointer leads into the collection itself, so use it before the next change to the headers.
// It serves callers that must not have the values joined.
const std::vector<std::string>* HttpHeaderCollection::GetValues(std::string_view name) const {
    const Entry* e = Find(name);
    return e ? &e->values : nullptr;
}

// An empty collection gives just "\r\n", the blank line that ends a header block.
std::string HttpHeaderCollection::ToString() const {
    std::string out;
    for (const Entry& e : m_Entries) {
        out += e.name;
        out += ": ";
        for (std::size_t i = 0; i < e.values.size(); ++i) {
            if (i) out += ',';
            out += e.values[i];
        }
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

const HttpHeaderCollection::Entry* HttpHeaderCollection::Find(std::string_view name) const {
    for (const Entry& e : m_Entries)
        if (EqualsIgnoreCase(e.name, name)) return &e;
    return nullptr;
}

// The entry may move when m_Entries grows or shrinks, so the pointer must not be kept across a
// change.
HttpHeaderCollection::Entry* HttpHeaderCollection::Find(std::string_view name) {
    for (Entry& e : m_Entries)
        if (EqualsIgnoreCase(e.name, name)) return &e;
    return nullptr;
}

}  // namespace vanta
