#include "vanta/locale/locale.h"

#include <memory>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/text_asset.h"
#include "vanta/assets/assets.h"
#include "vanta/locale/localizable.h"
#include "platform/core/test_resets.h"

namespace vanta {

namespace {

constexpr std::string_view kLangAssetExtension = ".lang.asset";

// Registered as soon as Locale is part of a program, so a script's
// LoadAsset(path, "Localizable") finds the type before Locale is first used.
const bool kLocalizableRegistered = (Localizable::RegisterAssetType(), true);

struct State {
    std::optional<std::string> m_Language;
    std::unordered_map<std::string, std::shared_ptr<const Locale::Table>, Locale::TextHash, std::equal_to<>> m_LangDict;
    std::shared_ptr<const Locale::Table> m_LangKeyDict = std::make_shared<const Locale::Table>();
};

State& S() {
    static State* s = new State;
    return *s;
}

void RaiseLocalized() {
    Locale::onInternalLocalized.Invoke();
    Locale::onLocalized.Invoke();
}

}  // namespace

const std::optional<std::string>& Locale::language() noexcept { return S().m_Language; }

void Locale::set_language(std::optional<std::string_view> code) {
    State& s = S();
    if (code.has_value() == s.m_Language.has_value() && (!code || *code == *s.m_Language)) return;
    if (!code) throw ArgumentNullException("value");
    s.m_Language = std::string(*code);
    auto it = s.m_LangDict.find(*code);
    if (it != s.m_LangDict.end()) s.m_LangKeyDict = it->second;
    RaiseLocalized();
}

void Locale::Load(std::string_view language, const std::vector<std::string>& files) {
    (void)kLocalizableRegistered;
    Localizable::RegisterAssetType();
    Table table;
    for (const std::string& path : files) {
        if (path.ends_with(kLangAssetExtension)) {
            if (auto* asset = Assets::LoadAsset<Localizable>(path))
                for (const Localizable::KeyValue& kv : asset->strings) table.insert_or_assign(kv.key, kv.value);
        } else if (auto* text = Assets::LoadAsset<engine::TextAsset>(path)) {
            ParseText(text->text(), table);
        }
    }
    Set(language, std::move(table));
}

void Locale::Set(std::string_view language, Table data) {
    State& s = S();
    auto table = std::make_shared<const Table>(std::move(data));
    auto it = s.m_LangDict.find(language);
    if (it == s.m_LangDict.end())
        s.m_LangDict.emplace(std::string(language), table);
    else
        it->second = table;
    if (s.m_Language && *s.m_Language == language) {
        s.m_LangKeyDict = std::move(table);
        RaiseLocalized();
    }
}

std::string Locale::GetText(std::string_view key) { return GetText(key, {}); }

std::string Locale::GetText(std::string_view key, std::span<const FormatArg> args) {
    const Table& table = *S().m_LangKeyDict;
    auto it = table.find(key);
    if (it == table.end()) return std::string(key);
    if (args.empty()) return it->second;
    return FormatComposite(it->second, args);
}

void Locale::ParseText(std::string_view text, Table& table) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;  // empty lines included
        std::string_view raw = line.substr(eq + 1);
        std::string value;
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
                value.push_back('\n');
                ++i;
            } else {
                value.push_back(raw[i]);
            }
        }
        table.insert_or_assign(std::string(line.substr(0, eq)), std::move(value));
    }
}

bool Locale::HasTable(std::string_view language) { return S().m_LangDict.find(language) != S().m_LangDict.end(); }

void Locale::ResetForTests() {
    State& s = S();
    s.m_Language.reset();
    s.m_LangDict.clear();
    s.m_LangKeyDict = std::make_shared<const Table>();
    onLocalized.Clear();
    onInternalLocalized.Clear();
}

namespace {
[[maybe_unused]] const bool kTestReset = TestResets::Add("Locale", 500, &Locale::ResetForTests);
}  // namespace

}  // namespace vanta
