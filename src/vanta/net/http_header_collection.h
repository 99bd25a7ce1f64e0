// Headers of one request or response. Lookups ignore the case of the name; a
// name added more than once keeps every value, joined with commas in arrival
// order. Names must be HTTP tokens and values free of control characters, so a
// header can never smuggle a line break into a request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vanta {

class HttpHeaderCollection {
public:
    struct Entry {
        std::string name;
        std::vector<std::string> values;
    };

    // Raises ArgumentException for a name that is not a token or a value with
    // control characters (message "Specified value has invalid HTTP Header characters.").
    void Add(std::string_view name, std::string_view value);
    // Replaces every value of `name`.
    void Set(std::string_view name, std::string_view value);
    bool Remove(std::string_view name);
    void Clear() noexcept { m_Entries.clear(); }

    // Every value of `name` joined with ","; nothing when the name is absent.
    std::optional<std::string> Get(std::string_view name) const;
    const std::vector<std::string>* GetValues(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }

    int count() const noexcept { return static_cast<int>(m_Entries.size()); }
    bool empty() const noexcept { return m_Entries.empty(); }
    const std::vector<Entry>& entries() const noexcept { return m_Entries; }

    // "name: value\r\n" per entry, then one more "\r\n".
    std::string ToString() const;

    static bool IsValidName(std::string_view name) noexcept;
    static bool IsValidValue(std::string_view value) noexcept;

private:
    const Entry* Find(std::string_view name) const;
    Entry* Find(std::string_view name);

    std::vector<Entry> m_Entries;
};

}  // namespace vanta
