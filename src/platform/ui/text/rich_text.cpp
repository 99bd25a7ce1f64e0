/*
 * Turns marked-up text into one style record per UTF-16 unit and a list of inline quads.
 * ParseRichText walks the text once; at each '<' it reaches it asks ParseTag for a complete, valid
 * tag, then updates the stacks of open styles and marks the units of the tag. ParseTag only
 * recognises and validates: it leaves the raw value in Parsed, and the caller converts it again
 * when it applies the tag.
 */
#include "platform/ui/text/rich_text.h"

#include <charconv>
#include <string>

namespace vanta::ui {

namespace {

// Gives -1 for a character that is no hex digit, which callers must test before doing arithmetic
// on it.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    const char* name;
    std::uint32_t rgba;
};

// Packed as 0xRRGGBBAA, the order FromRgba unpacks. The lookup compares exactly, so names match in
// lower case only.
constexpr NamedColor kNames[] = {
    {"aqua", 0x00ffffff},      {"black", 0x000000ff},   {"blue", 0x0000ffff},   {"brown", 0xa52a2aff},
    {"clear", 0x00000000},     {"cyan", 0x00ffffff},    {"darkblue", 0x0000a0ff}, {"fuchsia", 0xff00ffff},
    {"gray", 0x808080ff},      {"green", 0x008000ff},   {"grey", 0x808080ff},   {"lightblue", 0xadd8e6ff},
    {"lime", 0x00ff00ff},      {"magenta", 0xff00ffff}, {"maroon", 0x800000ff}, {"navy", 0x000080ff},
    {"olive", 0x808000ff},     {"orange", 0xffa500ff},  {"purple", 0x800080ff}, {"red", 0xff0000ff},
    {"silver", 0xc0c0c0ff},    {"teal", 0x008080ff},    {"white", 0xffffffff},  {"yellow", 0xffff00ff},
};

Color FromRgba(std::uint32_t v) {
    return Color32(static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

}  // namespace

// Digits are all checked before out is written, so a bad one such as in "#12g" leaves the caller's
// colour alone.
bool ParseHtmlColor(std::string_view s, Color& out) {
    if (s.empty()) return false;
    if (s[0] == '#') {
        s.remove_prefix(1);
        int d[8];
        // Must come before the digit loop: it also bounds the writes into d, which holds eight
        // entries.
        if (s.size() != 3 && s.size() != 4 && s.size() != 6 && s.size() != 8) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if ((d[i] = Hex(s[i])) < 0) return false;
        // Alpha starts at 255, so the forms with three or six digits come out opaque.
        std::uint8_t c[4] = {0, 0, 0, 255};
        if (s.size() <= 4) {
            // Multiplying by 17 repeats the digit: 'f' gives 15 * 17 = 255 and '8' gives 136, the
            // same as "88".
            for (std::size_t i = 0; i < s.size(); ++i) c[i] = static_cast<std::uint8_t>(d[i] * 17);
        } else {
            for (std::size_t i = 0; i < s.size() / 2; ++i) c[i] = static_cast<std::uint8_t>(d[2 * i] * 16 + d[2 * i + 1]);
        }
        out = Color32(c[0], c[1], c[2], c[3]);
        return true;
    }
    for (const NamedColor& n : kNames) {
        if (s == n.name) {
            out = FromRgba(n.rgba);
            return true;
        }
    }
    return false;
}

namespace {

enum class Kind { B, I, Color, Size, Material, Quad };

// Result of ParseTag. The caller reuses one instance for the whole text, so value and quad mean
// something only for a kind that has just filled them.
struct Parsed {
    Kind kind;
    bool closing = false;
    std::size_t length = 0;  // units of the tag, '<' to '>'
    std::string value;
    RichQuad quad;
};

bool StartsWith(std::u16string_view t, std::size_t at, std::string_view word) {
    if (at + word.size() > t.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (t[at + i] != static_cast<char16_t>(word[i])) return false;
    return true;
}

// The ASCII text from `at` up to the next '>' (exclusive); false when a '>'
// does not come or a unit on the way is not ASCII.
bool ValueUntilClose(std::u16string_view t, std::size_t at, std::string& value, std::size_t& close) {
    value.clear();
    for (std::size_t i = at; i < t.size(); ++i) {
        if (t[i] == u'>') {
            close = i;
            return true;
        }
        if (t[i] == u'<' || t[i] >= 0x80) return false;
        value.push_back(static_cast<char>(t[i]));
    }
    return false;
}

// Strips one pair of matching quotes. A lone or mismatched quote stays in the text and makes the
// later conversion fail.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// Reads a decimal number and rounds it to the nearest integer, so "12.5" gives 13. The whole
// string must be consumed: "12px" fails and leaves out untouched.
bool ParseInt(std::string_view v, int& out) {
    v = Unquote(v);
    double d = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return false;
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too. The
    // upper bound also keeps the cast to int in range.
    if (!(d >= 0 && d < 100000)) return false;
    out = static_cast<int>(d + 0.5);
    return true;
}

// Needs the whole string to be a number, but unlike ParseInt sets no range.
bool ParseFloat(std::string_view v, float& out) {
    v = Unquote(v);
    auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// Attributes of a quad tag: key=value pairs separated by spaces, an optional '/' at the end.
bool ParseQuadAttributes(std::string_view a, RichQuad& q, int baseSize) {
    // Starting from defaults keeps the attributes of an earlier quad out of this one. Without a
    // size attribute the quad takes the font size in force at the tag.
    q = RichQuad{};
    q.size = baseSize;
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    if (!a.empty() && a.back() == '/') a.remove_suffix(1);
    std::size_t i = 0;
    while (i < a.size()) {
        while (i < a.size() && a[i] == ' ') ++i;
        if (i >= a.size()) break;
        std::size_t eq = a.find('=', i);
        if (eq == std::string_view::npos) return false;
        std::string_view key = a.substr(i, eq - i);
        // A value ends at the next space even inside quotes, so a quoted value cannot contain one.
        std::size_t end = a.find(' ', eq + 1);
        if (end == std::string_view::npos) end = a.size();
        std::string_view value = a.substr(eq + 1, end - eq - 1);
        i = end;
        if (key == "material") {
            if (!ParseInt(value, q.material)) return false;
        } else if (key == "size") {
            if (!ParseInt(value, q.size) || q.size <= 0) return false;
        } else if (key == "x") {
            if (!ParseFloat(value, q.uv.x)) return false;
        } else if (key == "y") {
            if (!ParseFloat(value, q.uv.y)) return false;
        } else if (key == "width") {
            if (!ParseFloat(value, q.uv.width)) return false;
        } else if (key == "height") {
            if (!ParseFloat(value, q.uv.height)) return false;
        } else if (key != "name") {
            // One unknown key rejects the tag, which then shows as text. The key "name" is
            // accepted and its value ignored.
            return false;
        }
    }
    return true;
}

// The tag starting at t[at] == '<', or false when it is none.
bool ParseTag(std::u16string_view t, std::size_t at, int currentSize, Parsed& p) {
    std::size_t i = at + 1;
    p.closing = i < t.size() && t[i] == u'/';
    if (p.closing) ++i;
    struct Name {
        const char* word;
        Kind kind;
        bool hasValue;
    };
    static constexpr Name kTags[] = {{"b", Kind::B, false},          {"i", Kind::I, false},
                                     {"color", Kind::Color, true},   {"size", Kind::Size, true},
                                     {"material", Kind::Material, true}, {"quad", Kind::Quad, true}};
    for (const Name& n : kTags) {
        // A name matching as a prefix is not yet a tag. For "<big>" the entry "b" matches, the
        // next unit is not '>', and the search goes on until the table ends without a result.
        if (!StartsWith(t, i, n.word)) continue;
        std::size_t j = i + std::char_traits<char>::length(n.word);
        // The text ends right after the name, so no '>' can follow and no other entry can succeed.
        if (j >= t.size()) return false;
        p.kind = n.kind;
        if (p.closing || !n.hasValue) {
            // A closing tag allows nothing between its name and '>'. A quad has no content, so it
            // has no closing form.
            if (t[j] != u'>' || (p.closing && n.kind == Kind::Quad)) continue;
            p.length = j + 1 - at;
            return true;
        }
        std::size_t close = 0;
        if (n.kind == Kind::Quad) {
            if (t[j] != u' ' && t[j] != u'/' && t[j] != u'>') continue;
            if (!ValueUntilClose(t, j, p.value, close)) return false;
            if (!ParseQuadAttributes(p.value, p.quad, currentSize)) return false;
        } else {
            if (t[j] != u'=') continue;
            if (!ValueUntilClose(t, j + 1, p.value, close)) return false;
            Color c;
            int v = 0;
            // Values are checked here, before the caller marks any unit, because a tag with a bad
            // value must remain visible text.
            if (n.kind == Kind::Color && !ParseHtmlColor(Unquote(p.value), c)) return false;
            if (n.kind == Kind::Size && (!ParseInt(p.value, v) || v <= 0)) return false;
            if (n.kind == Kind::Material && !ParseInt(p.value, v)) return false;
        }
        p.length = close + 1 - at;
        return true;
    }
    return false;
}

}  // namespace

// Each kind has its own stack or counter, so tags of different kinds may overlap: in
// "<b><i></b></i>" both closing tags find their partner. Tags still open at the end of the text
// need no closing.
void ParseRichText(std::u16string_view text, Color baseColor, int baseSize, FontStyle baseStyle,
                   std::vector<RichUnit>& units, std::vector<RichQuad>& quads) {
    units.resize(text.size());
    quads.clear();
    std::vector<Color> colors;
    std::vector<int> sizes, materials;
    int bold = 0, italic = 0;
    auto current = [&](RichUnit& u) {
        u.color = colors.empty() ? baseColor : colors.back();
        u.size = sizes.empty() ? baseSize : sizes.back();
        u.material = materials.empty() ? 0 : materials.back();
        // Bit 1 is bold and bit 2 italic. Tags only add bits, so a base style that is already bold
        // stays bold after a closing b tag.
        int s = static_cast<int>(baseStyle);
        if (bold > 0) s |= 1;
        if (italic > 0) s |= 2;
        u.style = static_cast<FontStyle>(s);
        u.tag = false;
        u.quad = -1;
    };
    Parsed p;
    for (std::size_t i = 0; i < text.size();) {
        RichUnit& u = units[i];
        // Has to run before ParseTag, which receives u.size as the default size of a quad.
        current(u);
        if (text[i] != u'<' || !ParseTag(text, i, u.size, p)) {
            ++i;
            continue;
        }
        bool taken = true;
        if (p.closing) {
            switch (p.kind) {
                case Kind::B: taken = bold > 0; if (taken) --bold; break;
                case Kind::I: taken = italic > 0; if (taken) --italic; break;
                case Kind::Color: taken = !colors.empty(); if (taken) colors.pop_back(); break;
                case Kind::Size: taken = !sizes.empty(); if (taken) sizes.pop_back(); break;
                case Kind::Material: taken = !materials.empty(); if (taken) materials.pop_back(); break;
                case Kind::Quad: taken = false; break;
            }
        }
        // Steps over the '<' alone; the units after it are then styled one by one like other text.
        if (!taken) {
            ++i;
            continue;
        }
        // The tag's units carry the style in force before it.
        const RichUnit before = u;
        for (std::size_t k = 0; k < p.length; ++k) {
            units[i + k] = before;
            units[i + k].tag = true;
        }
        if (!p.closing) {
            switch (p.kind) {
                case Kind::B: ++bold; break;
                case Kind::I: ++italic; break;
                case Kind::Color: {
                    Color c;
                    // The result needs no test: ParseTag has already accepted this same value.
                    ParseHtmlColor(Unquote(p.value), c);
                    colors.push_back(c);
                    break;
                }
                case Kind::Size: {
                    int v = 0;
                    ParseInt(p.value, v);
                    sizes.push_back(v);
                    break;
                }
                case Kind::Material: {
                    int v = 0;
                    ParseInt(p.value, v);
                    materials.push_back(v);
                    break;
                }
                case Kind::Quad:
                    p.quad.unit = static_cast<int>(i);
                    // Set after the loop above, which copies quad = -1 over every unit of the tag.
                    // Only the first unit carries the index.
                    units[i].quad = static_cast<int>(quads.size());
                    quads.push_back(p.quad);
                    break;
            }
        }
        i += p.length;
    }
}

}  // namespace vanta::ui
