// The process-wide text table: one key -> text table per language, the current
// language, lookups with composite formatting, and the language-change events.
//
// There is no fallback language: a key missing from the current table reads as
// the key itself. Every language change, and every Set or Load of the current
// language, raises onInternalLocalized (open views, localizing components) and
// then onLocalized (the scripts). Tables are kept for the life of the process.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/format.h"

namespace vanta {

class Locale {
public:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    using Table = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

    // The current language code; none until a script sets one.
    static const std::optional<std::string>& language() noexcept;
    // A new code switches to its table when one is registered (otherwise the
    // previous texts stay until Set or Load registers it) and raises both events.
    // The current code again does nothing. Clearing a set language throws
    // ArgumentNullException and changes nothing.
    static void set_language(std::optional<std::string_view> code);

    // Builds a table from `files` in order and registers it with Set: paths ending
    // in ".lang.asset" are Localizable assets, any other path a text asset of
    // key=value lines (ParseText). Missing assets are skipped.
    static void Load(std::string_view language, const std::vector<std::string>& files);
    // Registers `data` as the table of `language`, replacing an earlier one; for the
    // current language it becomes the lookup table and both events are raised.
    static void Set(std::string_view language, Table data = {});

    // The key's text; the key itself when the current table lacks it. With
    // arguments the text is a composite format ("{0}", "{1,-6:F2}", "{{"), and a
    // placeholder without an argument throws FormatException.
    static std::string GetText(std::string_view key);
    static std::string GetText(std::string_view key, std::span<const FormatArg> args);
    template <class... A>
        requires(sizeof...(A) > 0 && (std::is_constructible_v<FormatArg, A> && ...))
    static std::string GetText(std::string_view key, A&&... args) {
        const FormatArg list[] = {FormatArg(std::forward<A>(args))...};
        return GetText(key, std::span<const FormatArg>(list));
    }

    // Adds the key=value lines of a language text file to `table`: lines end at a
    // line feed (a carriage return stays in the line), empty lines and lines
    // without "=" are skipped, the first "=" ends the key, "\n" (backslash, n) in
    // a value is a line break, and a later key replaces an earlier one.
    static void ParseText(std::string_view text, Table& table);

    // Whether a table is registered for `language`.
    static bool HasTable(std::string_view language);

    // The scripts' language-change event.
    static inline vanta::Event<> onLocalized;
    // The framework's own, raised first.
    static inline vanta::Event<> onInternalLocalized;

    // No language, no tables, no handlers.
    static void ResetForTests();
};

}  // namespace vanta
