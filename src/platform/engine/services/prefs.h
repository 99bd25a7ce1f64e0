// Persistent key-value store (integers, floats, strings), kept in the file
// "prefs.txt" under Application::persistentDataPath(). Loaded on first use; Save
// writes "prefs.txt.tmp" and renames it over the old file, so a crash never leaves
// a half-written store.
//
// File format (UTF-8 text, one entry per line, '\n' line ends):
//   VANTA-PREFS 1
//   <type>\t<key>\t<value>
// where <type> is "i" (32-bit integer, decimal), "f" (float, shortest decimal form
// that reads back exactly) or "s" (string), and <key> and <value> escape '\\' as
// "\\\\", tab as "\\t", newline as "\\n" and carriage return as "\\r". A file that
// does not follow this is reported by a warning and treated as empty; it is moved
// aside to "prefs.txt.corrupt" by the next Save rather than lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vanta::engine {

class Prefs {
public:
    // A key of another type reads as the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the store when it changed since the last save. False (with an error
    // log) when the file cannot be written; the old file then stays as it was.
    static bool Save();

    // The file in use (empty without a persistent folder: the store then lives in
    // memory and Save reports an error).
    static std::string filePath();

    // One entry of a prefs file: type 'i', 'f' or 's', the key and the value's
    // text, both unescaped.
    struct Entry {
        char type;
        std::string key;
        std::string value;
    };
    // The entries of a prefs file's text, in key order (a later line for a key
    // replaces an earlier one); false with the reason when the text does not
    // follow the format. Reads no file and leaves the store alone.
    static bool ParseText(std::string_view text, std::vector<Entry>& entries, std::string& why);
    // The file's text for entries, as Save writes it: ParseText's inverse.
    static std::string FormatText(const std::vector<Entry>& entries);

private:
    friend class Engine;
    // Drops the cache; the next use loads the file again.
    static void Reset();
};

}  // namespace vanta::engine
