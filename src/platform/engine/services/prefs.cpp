/*
 * Keeps typed preferences in a sorted map that is filled from disk on first access and written
 * back only by Save. Getters, setters and deletes reach the map through Loaded, while changes
 * merely set a dirty flag that Save checks. Parse and Serialise are the two halves of the text
 * format, and ParseText and FormatText offer that format without touching the shared state. Save
 * builds the whole file under a temporary name and then renames it into place.
 */
#include "platform/engine/services/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include "platform/engine/services/application.h"
#include "platform/engine/services/log.h"

namespace vanta::engine {

namespace {

constexpr const char* kFileName = "prefs.txt";
constexpr const char* kHeader = "VANTA-PREFS 1";

using Value = std::variant<int, float, std::string>;

struct PrefsState {
    bool loaded = false;
    bool dirty = false;
    // Set when the file was found but failed to parse. It makes Save move that file aside first,
    // and lets DeleteAll mark an already empty store as changed.
    bool corruptOnDisk = false;
    std::string path;
    // std::less<> allows lookups by string_view without building a string. The ordering also makes
    // the saved file come out sorted by key.
    std::map<std::string, Value, std::less<>> values;
};

PrefsState& S() {
    static PrefsState* s = new PrefsState;
    return *s;
}

// Leaves no raw tab or line break in a field, which is what lets Parse split on those characters.
// The backslash is escaped too, so a literal backslash followed by n stays distinct from a
// newline.
std::string Escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Rejects unknown escapes and a lone backslash at the end. On false, out holds whatever was
// decoded up to that point.
bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

// Parses the whole file; false with a reason on the first fault.
bool Parse(const std::string& text, std::map<std::string, Value, std::less<>>& out, std::string& why) {
    std::size_t pos = 0;
    int lineNo = 0;
    // Accepts a last line without a line end, and a final '\n' does not produce an extra empty
    // line. An empty line elsewhere is returned as such and then fails the field check.
    auto nextLine = [&](std::string_view& line) {
        if (pos >= text.size()) return false;
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            line = std::string_view(text).substr(pos);
            pos = text.size();
        } else {
            line = std::string_view(text).substr(pos, nl - pos);
            pos = nl + 1;
        }
        ++lineNo;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) {
        why = "missing header";
        return false;
    }
    while (nextLine(line)) {
        auto fail = [&](const char* reason) {
            why = "line " + std::to_string(lineNo) + ": " + reason;
            return false;
        };
        // For "i\tscore\t10" the tabs are at 1 and 7, so the key is the 5 characters from 2 and
        // the value starts at 8. A further raw tab is an error, since a tab inside a field would
        // have been escaped.
        std::size_t t1 = line.find('\t');
        std::size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos || line.find('\t', t2 + 1) != std::string_view::npos)
            return fail("expected three tab-separated fields");
        std::string_view type = line.substr(0, t1);
        std::string key, raw;
        if (!Unescape(line.substr(t1 + 1, t2 - t1 - 1), key)) return fail("bad escape in key");
        if (!Unescape(line.substr(t2 + 1), raw)) return fail("bad escape in value");
        if (type == "i") {
            int v = 0;
            auto r = std::from_chars(raw.data(), raw.data() + raw.size(), v);
            // from_chars stops at the first character it cannot use, so comparing the end pointer
            // is what rejects "12x". A number too large for an int is caught through ec.
            if (raw.empty() || r.ec != std::errc() || r.ptr != raw.data() + raw.size()) return fail("bad integer");
            out[key] = v;
        } else if (type == "f") {
            float v = 0;
            auto r = std::from_chars(raw.data(), raw.data() + raw.size(), v);
            if (raw.empty() || r.ec != std::errc() || r.ptr != raw.data() + raw.size()) return fail("bad float");
            out[key] = v;
        } else if (type == "s") {
            out[key] = raw;
        } else {
            return fail("unknown entry type");
        }
    }
    return true;
}

std::string CurrentPath() {
    const std::string& dir = Application::persistentDataPath();
    if (dir.empty()) return {};
    return (std::filesystem::path(dir) / kFileName).string();
}

// The loaded flag is set before any reading, so a missing or corrupt file is not tried again on
// each access. It also means a log handler that reads a preference during the warning below finds
// an empty store instead of starting a second load.
PrefsState& Loaded() {
    PrefsState& s = S();
    if (s.loaded) return s;
    s.loaded = true;
    s.path = CurrentPath();
    if (s.path.empty()) return s;
    std::ifstream in(s.path, std::ios::binary);
    if (!in) return s;  // no store yet
    std::ostringstream buf;
    buf << in.rdbuf();
    // Parsing goes into a local map, so entries read before a fault never reach the store.
    std::map<std::string, Value, std::less<>> values;
    std::string why;
    if (Parse(buf.str(), values, why)) {
        s.values = std::move(values);
    } else {
        s.corruptOnDisk = true;
        Log::Warning("Prefs: '" + s.path + "' is corrupt (" + why + "); starting with an empty store.");
    }
    return s;
}

// Returns null both for a missing key and for a value of another type. The pointer refers into the
// map, so use it before the store changes.
template <class T>
const T* Get(std::string_view key) {
    auto& v = Loaded().values;
    auto it = v.find(key);
    if (it == v.end()) return nullptr;
    return std::get_if<T>(&it->second);
}

void Set(std::string_view key, Value v) {
    auto& s = Loaded();
    auto it = s.values.find(key);
    // Equality covers the type as well as the value: int 1 over float 1 is a change. Storing what
    // is already there leaves the store unmarked and spares the next Save a write.
    if (it != s.values.end() && it->second == v) return;
    s.values.insert_or_assign(std::string(key), std::move(v));
    s.dirty = true;
}

void AppendLine(std::string& out, char type, std::string_view key, std::string_view value) {
    out += type;
    out += '\t';
    out += Escape(key);
    out += '\t';
    out += Escape(value);
    out += '\n';
}

std::string Serialise(const PrefsState& s) {
    std::string out = kHeader;
    out += '\n';
    for (const auto& [k, v] : s.values) {
        char buf[64];
        if (auto* i = std::get_if<int>(&v)) {
            // to_chars ignores the locale, so the decimal separator is the one from_chars expects.
            // It adds no terminator, hence the length taken from r.ptr.
            auto r = std::to_chars(buf, buf + sizeof buf, *i);
            AppendLine(out, 'i', k, std::string_view(buf, r.ptr - buf));
        } else if (auto* f = std::get_if<float>(&v)) {
            auto r = std::to_chars(buf, buf + sizeof buf, *f);
            AppendLine(out, 'f', k, std::string_view(buf, r.ptr - buf));
        } else {
            AppendLine(out, 's', k, std::get<std::string>(v));
        }
    }
    return out;
}

// write may accept only part of the data: if 60 of 100 bytes go out, the next round sends 40 from
// offset 60. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int Prefs::GetInt(std::string_view key, int def) {
    const int* v = Get<int>(key);
    return v ? *v : def;
}
void Prefs::SetInt(std::string_view key, int value) { Set(key, value); }
float Prefs::GetFloat(std::string_view key, float def) {
    const float* v = Get<float>(key);
    return v ? *v : def;
}
void Prefs::SetFloat(std::string_view key, float value) { Set(key, value); }
std::string Prefs::GetString(std::string_view key, std::string_view def) {
    const std::string* v = Get<std::string>(key);
    return v ? *v : std::string(def);
}
// The explicit std::string is needed because a string_view does not convert implicitly to one of
// the variant's types.
void Prefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool Prefs::HasKey(std::string_view key) {
    auto& v = Loaded().values;
    return v.find(key) != v.end();
}

void Prefs::DeleteKey(std::string_view key) {
    auto& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void Prefs::DeleteAll() {
    auto& s = Loaded();
    if (s.values.empty() && !s.corruptOnDisk) return;
    s.values.clear();
    s.dirty = true;
}

// Numbers are formatted again from their parsed values, so "007" comes back as "7". On failure
// entries is left empty.
bool Prefs::ParseText(std::string_view text, std::vector<Entry>& entries, std::string& why) {
    std::map<std::string, Value, std::less<>> values;
    entries.clear();
    if (!Parse(std::string(text), values, why)) return false;
    for (const auto& [key, v] : values) {
        if (const int* i = std::get_if<int>(&v)) {
            entries.push_back({'i', key, std::to_string(*i)});
        } else if (const float* f = std::get_if<float>(&v)) {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, *f);
            entries.push_back({'f', key, std::string(buf, r.ptr)});
        } else {
            entries.push_back({'s', key, std::get<std::string>(v)});
        }
    }
    return true;
}

// Does not trigger a load. Once loaded, the path stays the one chosen then, even if the data
// folder changes later.
std::string Prefs::filePath() { return S().loaded ? S().path : CurrentPath(); }

bool Prefs::Save() {
    PrefsState& s = S();
    // Looks at the state directly instead of through Loaded: a store nobody has used has nothing
    // to write and need not be read.
    if (!s.loaded || !s.dirty) return true;
    if (s.path.empty()) {
        Log::Error("Prefs: no persistent data folder is set; the store cannot be saved.");
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(s.path);
    fs::create_directories(target.parent_path(), ec);
    std::string tmp = s.path + ".tmp";
    std::string data = Serialise(s);
    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces the name in one step. O_TRUNC discards leftovers from an interrupted save.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("Prefs: cannot write '" + tmp + "': " + std::strerror(errno));
        return false;
    }
    // The data is flushed before the rename, otherwise a power loss could leave the new name
    // pointing at incomplete contents. errno is copied before later calls can overwrite it, and
    // close comes first in its condition so that the descriptor is released even after a failed
    // write.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        Log::Error("Prefs: cannot write '" + tmp + "': " + std::strerror(err));
        return false;
    }
    if (s.corruptOnDisk) {
        // Keep the unreadable file for inspection instead of overwriting it.
        fs::rename(target, fs::path(s.path + ".corrupt"), ec);
        s.corruptOnDisk = false;
    }
    if (::rename(tmp.c_str(), s.path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        Log::Error("Prefs: cannot replace '" + s.path + "': " + std::strerror(err));
        return false;
    }
    // Cleared only after the rename succeeded, so a failed Save is attempted again by the next
    // call.
    s.dirty = false;
    return true;
}

// Nothing is written here; changes made since the last Save are dropped.
void Prefs::Reset() { S() = PrefsState(); }

std::string Prefs::FormatText(const std::vector<Entry>& entries) {
    std::string out = kHeader;
    out += '\n';
    for (const Entry& e : entries) AppendLine(out, e.type, e.key, e.value);
    return out;
}

}  // namespace vanta::engine
