/*
 * Turns the text of an input script into timed input events and hands them to the engine's input
 * source. ParseInputScript cuts the text into lines, reads a text event with QuotedText and the
 * other devices from whitespace-separated words, and stops at the first bad line by throwing
 * through Fail. QueueInputScript then queues the parsed events by frame, which is where a key
 * press becomes two events. The word views point into the script text, so that text must outlive
 * the parse.
 */
#include "input_script.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/utf.h"

namespace vanta::player {

const char* const kInputScriptHelp =
    "Input script (--input FILE): one event per line, '#' starts a comment.\n"
    "  <frame> key down|up|press <KEY>        KEY: Escape, Return, Space, Backspace, Tab,\n"
    "                                         Delete, Menu, A..Z, Alpha0..Alpha9, UpArrow,\n"
    "                                         DownArrow, LeftArrow, RightArrow, or a key code\n"
    "  <frame> touch down|move|up|cancel <FINGER> <X> <Y>\n"
    "  <frame> mouse move <X> <Y>\n"
    "  <frame> mouse down|up <BUTTON> <X> <Y> BUTTON: 0 left, 1 right, 2 middle\n"
    "  <frame> wheel <DX> <DY>\n"
    "  <frame> text \"...\"                     typed text; escapes \\\" \\\\ \\n \\t \\uXXXX \\UXXXXXXXX\n"
    "Frames count from 1 (the first frame the player runs). Positions are pixels with\n"
    "the origin at the bottom left. 'press' is down at <frame> and up one frame later.\n"
    "Events of one frame apply in file order; frames need not be sorted.\n";

namespace {

using engine::InputEvent;
using engine::KeyCode;

// Keys that need a spelled-out name; letters, digits and mouse buttons are computed in
// ParseKeyCode instead.
struct NamedKey {
    std::string_view name;
    KeyCode code;
};

constexpr NamedKey kNamedKeys[] = {
    {"None", KeyCode::None},          {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
    {"Return", KeyCode::Return},      {"Escape", KeyCode::Escape},       {"Space", KeyCode::Space},
    {"Delete", KeyCode::Delete},      {"UpArrow", KeyCode::UpArrow},     {"DownArrow", KeyCode::DownArrow},
    {"RightArrow", KeyCode::RightArrow}, {"LeftArrow", KeyCode::LeftArrow}, {"Menu", KeyCode::Menu},
};

// Succeeds only when the number uses up the whole word, so "12px" and an empty word both fail.
// Floating-point input must also be finite, because from_chars accepts "inf" and "nan". A leading
// '+' is refused by from_chars.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars for floats is in libstdc++ 11+, clang's libstdc++ build too.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
    } else {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
}

// Splits on spaces, tabs and carriage returns, so a file with CRLF line ends parses like one with
// LF. Runs of separators give no empty words. The views point into the line, and ParseInputScript
// relies on that to find where a word ended.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Does not return, so callers may go on as if their check had passed.
[[noreturn]] void Fail(int line, const std::string& what) {
    throw FormatException("line " + std::to_string(line) + ": " + what);
}

float Coord(std::string_view w, int line, const char* what) {
    float v = 0;
    if (!ParseNumber(w, v)) Fail(line, std::string(what) + " must be a number, got '" + std::string(w) + "'");
    return v;
}

// Both bounds are inclusive. A word that overflows int fails in ParseNumber and gets the same
// message as one out of range.
int Int(std::string_view w, int line, const char* what, int min, int max) {
    int v = 0;
    if (!ParseNumber(w, v) || v < min || v > max)
        Fail(line, std::string(what) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                       ", got '" + std::string(w) + "'");
    return v;
}

// The count n includes the frame and the device, so "5 wheel 0 1" has 4 words.
void Arity(const std::vector<std::string_view>& w, std::size_t n, int line, const char* form) {
    if (w.size() != n) Fail(line, std::string("expected '") + form + "'");
}

}  // namespace

// Tries the fixed names, then single capital letters, Alpha and Mouse names, and last a plain
// number. Names are case-sensitive. A lone digit is a key code and not the digit key: "1" means
// code 1, while the key is "Alpha1". On failure out keeps its value.
bool ParseKeyCode(std::string_view name, KeyCode& out) {
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return out = k.code, true;
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        // Counts on the letter codes being consecutive in KeyCode: "C" gives the code of A plus 2.
        // The digit and mouse branches below use the same arithmetic.
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'A'));
        return true;
    }
    if (name.size() == 6 && name.substr(0, 5) == "Alpha" && name[5] >= '0' && name[5] <= '9') {
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[5] - '0'));
        return true;
    }
    if (name.size() == 6 && name.substr(0, 5) == "Mouse" && name[5] >= '0' && name[5] <= '6') {
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + (name[5] - '0'));
        return true;
    }
    int code = 0;
    // kKeyCodeLimit is exclusive, and negative numbers are refused before the cast.
    if (ParseNumber(name, code) && code >= 0 && code < engine::kKeyCodeLimit) {
        out = static_cast<KeyCode>(code);
        return true;
    }
    return false;
}

namespace {
// Returns -1 for anything that is not a hex digit; both cases are accepted.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The quoted text of a `text` line, from its opening quote; what follows the
// closing quote may only be a comment. \uXXXX is one UTF-16 unit (a lone
// surrogate stays one, so edge cases of typed text can be scripted).
std::string QuotedText(std::string_view rest, int lineNo) {
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    if (i >= rest.size() || rest[i] != '"') Fail(lineNo, "expected '<frame> text \"...\"'");
    ++i;
    // Units, so that two \u escapes of a pair join into one character.
    std::u16string units;
    std::string plain;
    auto flush = [&] {
        units += utf::Utf8ToUtf16(plain);
        plain.clear();
    };
    for (;;) {
        if (i >= rest.size()) Fail(lineNo, "the text has no closing quote");
        const char c = rest[i++];
        if (c == '"') break;
        if (c != '\\') {
            plain.push_back(c);
            continue;
        }
        if (i >= rest.size()) Fail(lineNo, "the text ends inside an escape");
        const char e = rest[i++];
        if (e == '"' || e == '\\') plain.push_back(e);
        else if (e == 'n') plain.push_back('\n');
        else if (e == 't') plain.push_back('\t');
        else if (e == 'u' || e == 'U') {
            const std::size_t digits = e == 'u' ? 4 : 8;
            // i never passes rest.size() here, so the subtraction cannot wrap around.
            if (rest.size() - i < digits) Fail(lineNo, "\\u takes 4 hex digits and \\U 8");
            char32_t cp = 0;
            for (std::size_t k = 0; k < digits; ++k) {
                const int h = HexValue(rest[i + k]);
                if (h < 0) Fail(lineNo, "\\u takes 4 hex digits and \\U 8");
                // Eight hex digits fill exactly 32 bits, so this cannot overflow before the range
                // check below.
                cp = cp * 16 + static_cast<char32_t>(h);
            }
            i += digits;
            if (cp > 0x10FFFF) Fail(lineNo, "no character beyond U+10FFFF");
            // The plain text read so far must go in first, or the escaped character would land
            // ahead of it.
            flush();
            if (cp >= 0x10000) {
                // Splits the code point into a surrogate pair. For U+1F600 the offset is 0xF600:
                // its upper part 0x3D gives 0xD83D and its low ten bits 0x200 give 0xDE00.
                units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<char16_t>(cp));
            }
        } else {
            Fail(lineNo, std::string("unknown escape '\\") + e + "'");
        }
    }
    flush();
    std::string_view tail = rest.substr(i);
    if (std::size_t hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
    if (!Words(tail).empty()) Fail(lineNo, "nothing may follow the text but a comment");
    return utf::Utf16ToUtf8(units);
}
}  // namespace

std::vector<ScriptedInput> ParseInputScript(std::string_view text) {
    std::vector<ScriptedInput> out;
    int lineNo = 0;
    std::size_t pos = 0;
    // The comparison includes the end, so the last line is read even without a newline, and empty
    // text makes one pass over an empty line. At the last line pos becomes size + 1, which ends
    // the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // A text line's quotes may hold '#': it is read before comments are cut.
        if (std::vector<std::string_view> raw = Words(line); raw.size() >= 2 && raw[1] == "text") {
            ScriptedInput e;
            e.frame = Int(raw[0], lineNo, "the frame", 1, 1'000'000'000);
            e.event.type = InputEvent::Type::Text;
            // The offset just past the word "text", found from the view's position inside the
            // line. QuotedText needs the untouched rest, since splitting into words would lose the
            // spaces between the quotes.
            const std::size_t at = static_cast<std::size_t>(raw[1].data() - line.data()) + raw[1].size();
            e.event.text = QuotedText(line.substr(at), lineNo);
            out.push_back(std::move(e));
            continue;
        }
        // Text lines have left the loop by now, so a '#' here can only start a comment.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        if (w.size() < 2) Fail(lineNo, "expected '<frame> <device> ...'");
        ScriptedInput e;
        e.frame = Int(w[0], lineNo, "the frame", 1, 1'000'000'000);
        std::string_view device = w[1];
        std::string_view action = w.size() > 2 ? w[2] : std::string_view();
        if (device == "key") {
            // The word count is checked before the action, so "5 key" reports the expected form
            // and w[3] exists below.
            Arity(w, 4, lineNo, "<frame> key down|up|press <KEY>");
            if (action == "down") e.event.type = InputEvent::Type::KeyDown;
            else if (action == "up") e.event.type = InputEvent::Type::KeyUp;
            else if (action == "press") e.event.type = InputEvent::Type::KeyDown, e.press = true;
            else Fail(lineNo, "a key action is down, up or press, got '" + std::string(action) + "'");
            if (!ParseKeyCode(w[3], e.event.key)) Fail(lineNo, "unknown key '" + std::string(w[3]) + "'");
        } else if (device == "touch") {
            Arity(w, 6, lineNo, "<frame> touch down|move|up|cancel <FINGER> <X> <Y>");
            if (action == "down") e.event.type = InputEvent::Type::TouchDown;
            else if (action == "move") e.event.type = InputEvent::Type::TouchMove;
            else if (action == "up") e.event.type = InputEvent::Type::TouchUp;
            else if (action == "cancel") e.event.type = InputEvent::Type::TouchCancel;
            else Fail(lineNo, "a touch action is down, move, up or cancel, got '" + std::string(action) + "'");
            e.event.id = Int(w[3], lineNo, "the finger", 0, 31);
            e.event.position = {Coord(w[4], lineNo, "x"), Coord(w[5], lineNo, "y")};
        } else if (device == "mouse") {
            // Move takes no button and so has one word less than down and up; the action must be
            // known before the words can be counted.
            if (action == "move") {
                Arity(w, 5, lineNo, "<frame> mouse move <X> <Y>");
                e.event.type = InputEvent::Type::MouseMove;
                e.event.position = {Coord(w[3], lineNo, "x"), Coord(w[4], lineNo, "y")};
            } else if (action == "down" || action == "up") {
                Arity(w, 6, lineNo, "<frame> mouse down|up <BUTTON> <X> <Y>");
                e.event.type = action == "down" ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
                e.event.id = Int(w[3], lineNo, "the button", 0, 6);
                e.event.position = {Coord(w[4], lineNo, "x"), Coord(w[5], lineNo, "y")};
            } else {
                Fail(lineNo, "a mouse action is move, down or up, got '" + std::string(action) + "'");
            }
        } else if (device == "wheel") {
            Arity(w, 4, lineNo, "<frame> wheel <DX> <DY>");
            e.event.type = InputEvent::Type::Scroll;
            e.event.position = {Coord(w[2], lineNo, "dx"), Coord(w[3], lineNo, "dy")};
        } else {
            Fail(lineNo, "unknown device '" + std::string(device) + "' (key, touch, mouse, wheel or text)");
        }
        out.push_back(e);
    }
    return out;
}

// Events go to the source in file order, with the release of a press queued straight after its
// press.
void QueueInputScript(const std::vector<ScriptedInput>& events) {
    engine::InputSource& src = engine::Input::source();
    for (const ScriptedInput& e : events) {
        src.QueueAt(e.frame, e.event);
        if (e.press) {
            InputEvent up = e.event;
            up.type = InputEvent::Type::KeyUp;
            // The parser caps frames at 1,000,000,000, so adding 1 stays within int.
            src.QueueAt(e.frame + 1, up);
        }
    }
}

}  // namespace vanta::player
