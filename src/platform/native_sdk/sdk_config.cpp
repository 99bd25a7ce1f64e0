/*
 * Turns configuration text into a JSON tree whose known keys have been checked, or throws
 * ConfigError at the first problem. ParseConfig parses the text, walks the top-level keys and
 * hands each value to the checks for its name, which descend with a key path built by Join. A bad
 * value ends the walk through Fail, while an unfamiliar key, outside loginMethods, is only
 * appended to the caller's list. The tree is returned as parsed, with no defaults filled in, so
 * its users must expect absent keys.
 */
#include "platform/native_sdk/sdk_config.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace vanta::native_sdk::internal {

namespace {

using Keys = std::initializer_list<std::string_view>;

// An empty path stands for the top level and gives the bare key; otherwise "login" and "result"
// give "login.result". Dots inside a key are not escaped, so the result is for messages, not for
// lookup.
std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Callers rely on this not returning: code after a check reads the value as the type just proven.
// `what` continues a sentence that starts with the quoted path.
[[noreturn]] void Fail(const std::string& path, std::string_view what) {
    throw ConfigError("\"" + path + "\" " + std::string(what));
}

bool In(Keys keys, std::string_view k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); }

void RequireObject(const Json& j, const std::string& path) {
    if (!j.is_object()) Fail(path, "must be an object");
}

void ListUnknown(const Json& obj, const std::string& path, Keys known, std::vector<std::string>& unknown) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!In(known, it.key())) unknown.push_back(Join(path, it.key()));
}

void RequireString(const Json& j, const std::string& path) {
    if (!j.is_string()) Fail(path, "must be a string");
}

void RequireStringOrNull(const Json& j, const std::string& path) {
    if (!j.is_string() && !j.is_null()) Fail(path, "must be a string or null");
}

void RequireBool(const Json& j, const std::string& path) {
    if (!j.is_boolean()) Fail(path, "must be true or false");
}

// Non-negative integers from the parser are stored unsigned and are compared as such:
// 18446744073709551615 read as signed would become -1 and pass. A float such as 1.0 matches
// neither branch and is refused.
void RequireInt32(const Json& j, const std::string& path) {
    bool ok = false;
    if (j.is_number_unsigned()) ok = j.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max());
    else if (j.is_number_integer())
        ok = j.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
             j.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!ok) Fail(path, "must be a 32-bit integer");
}

// is_number_integer also holds for unsigned values. One above the signed 64-bit range turns
// negative when read as signed and so fails the lower bound.
void RequireFrames(const Json& j, const std::string& path) {
    // A frame count of at least 1: answers never arrive inside the call.
    bool ok = j.is_number_integer() && j.get<std::int64_t>() >= 1 && j.get<std::int64_t>() <= 1'000'000'000;
    if (!ok) Fail(path, "must be a whole number of frames, 1 or more");
}

std::string ResultList(Keys results) {
    std::string s;
    for (auto r : results) {
        if (!s.empty()) s += ", ";
        s += "\"" + std::string(r) + "\"";
    }
    return s;
}

// An answer outcome: {"result": one of `results`, "delayFrames": n, and the
// message fields in `fields` (any JSON value: they are sent as given)}.
void CheckOutcome(const Json& j, const std::string& path, Keys results, Keys fields, std::vector<std::string>& unknown,
                  bool resultMayBeList = false) {
    // No key is required, so {} passes and a missing result or delay is left to whoever reads the
    // tree.
    RequireObject(j, path);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const std::string p = Join(path, k);
        if (k == "result") {
            // The type test must come first: get<std::string>() on a non-string throws the
            // library's own exception, which would leave here without a key path instead of as a
            // ConfigError.
            auto one = [&](const Json& r, const std::string& rp) {
                if (!r.is_string() || !In(results, r.get<std::string>()))
                    Fail(rp, "must be one of " + ResultList(results));
            };
            if (resultMayBeList && it->is_array()) {
                if (it->empty()) Fail(p, "must not be an empty list");
                for (std::size_t i = 0; i < it->size(); ++i) {
                    one((*it)[i], p + "[" + std::to_string(i) + "]");
                    // "none" is a valid single result and so passes one(); only this test keeps it
                    // out of lists. ["error", "complete"] is accepted, ["error", "none"] is not.
                    if ((*it)[i] == "none") Fail(p, "cannot list \"none\"");
                }
            } else {
                one(*it, p);
            }
        } else if (k == "delayFrames") {
            RequireFrames(*it, p);
        } else if (!In(fields, k)) {
            unknown.push_back(p);
        }
    }
}

// Each constant is initialised straight from braces, so its backing array lasts as long as the
// constant. Copying a list does not copy or extend that array.
const Keys kLoginFields = {"userId", "userName", "pxsso", "pxperson", "retCode", "retMsg"};
const Keys kLoginResults = {"success", "error", "none"};
const Keys kPurchaseResults = {"complete", "success", "error", "none"};
const Keys kPurchaseFields = {"money", "retCode", "retMsg"};

void CheckPurchase(const Json& j, const std::string& path, std::vector<std::string>& unknown) {
    CheckOutcome(j, path, kPurchaseResults, kPurchaseFields, unknown, true);
}

// CheckOutcome runs first and proves that j is an object. The contains tests are then needed
// because operator[] on a const Json must not be given an absent key. Both fields may be present
// together, and the content of a server object is not examined.
void CheckServerList(const Json& j, const std::string& path, std::vector<std::string>& unknown) {
    CheckOutcome(j, path, {"success", "none"}, {"servers", "text"}, unknown);
    if (j.contains("servers")) {
        const Json& s = j["servers"];
        const std::string p = Join(path, "servers");
        if (!s.is_array()) Fail(p, "must be an array of server objects");
        for (std::size_t i = 0; i < s.size(); ++i)
            if (!s[i].is_object()) Fail(p + "[" + std::to_string(i) + "]", "must be an object");
    }
    if (j.contains("text")) RequireString(j["text"], Join(path, "text"));
}

void CheckDevice(const Json& j, const std::string& path, std::vector<std::string>& unknown) {
    RequireObject(j, path);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const std::string p = Join(path, k);
        if (In({"openUUID", "systemLocation", "systemLang", "sdkLocation", "sdkLang"}, k))
            RequireString(*it, p);
        else if (In({"googlePlayUserName", "facebookUserName"}, k))
            RequireStringOrNull(*it, p);
        else if (In({"indulgeTime", "simCardType"}, k))
            RequireInt32(*it, p);
        else if (k == "hasSimCard")
            RequireBool(*it, p);
        else
            unknown.push_back(p);
    }
}

void CheckPackage(const Json& j, const std::string& path, std::vector<std::string>& unknown) {
    RequireObject(j, path);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const std::string p = Join(path, k);
        if (In({"name", "version", "path", "signature", "persistentDataPath", "internalDataPath", "obbPath"}, k)) {
            RequireStringOrNull(*it, p);
        } else if (k == "metaData") {
            RequireObject(*it, p);
            // Keys under metaData are free, so none is listed as unknown; only nested objects and
            // arrays are refused.
            for (auto m = it->begin(); m != it->end(); ++m)
                if (m->is_object() || m->is_array()) Fail(Join(p, m.key()), "must be a string, number, boolean or null");
        } else {
            unknown.push_back(p);
        }
    }
}

void CheckMessages(const Json& j, const std::string& path, std::vector<std::string>& unknown) {
    if (!j.is_array()) Fail(path, "must be an array");
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string p = path + "[" + std::to_string(i) + "]";
        const Json& m = j[i];
        RequireObject(m, p);
        ListUnknown(m, p, {"afterFrames", "message", "text"}, unknown);
        if (m.contains("afterFrames")) RequireFrames(m["afterFrames"], Join(p, "afterFrames"));
        bool hasMessage = m.contains("message"), hasText = m.contains("text");
        // Equal flags mean both keys or neither, so one comparison rejects {} as well as an entry
        // holding both.
        if (hasMessage == hasText) Fail(p, "needs exactly one of \"message\" (an object) and \"text\" (a string)");
        if (hasMessage) RequireObject(m["message"], Join(p, "message"));
        if (hasText) RequireString(m["text"], Join(p, "text"));
    }
}

}  // namespace

// `unknown` is appended to, not cleared, and after a throw it may already hold the paths found
// before the failing key.
Json ParseConfig(std::string_view text, std::vector<std::string>& unknown) {
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {  // syntax errors, and numbers out of range ("1e999")
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> the part after the id
        auto pos = what.find("] ");
        throw ConfigError("is not valid JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2)));
    }
    // Must precede the loop: key() is only valid on iterators of an object, and text such as [] or
    // 3 parses without error.
    if (!root.is_object()) throw ConfigError("must hold a JSON object at the top level");

    // ordered_json keeps the order of the text, so with several bad top-level keys the earliest
    // one in the file is reported.
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = *it;
        if (k == "receiver") {
            RequireString(v, k);
            if (v.get<std::string>().empty()) Fail(k, "must not be empty");
        } else if (k == "answerDelayFrames") {
            RequireFrames(v, k);
        } else if (k == "activity" || k == "messagingService") {
            RequireBool(v, k);
        } else if (k == "missingClasses") {
            if (!v.is_array()) Fail(k, "must be an array of class names");
            for (std::size_t i = 0; i < v.size(); ++i) RequireString(v[i], k + "[" + std::to_string(i) + "]");
        } else if (k == "login" || k == "guestLogin") {
            CheckOutcome(v, k, kLoginResults, kLoginFields, unknown);
        } else if (k == "loginMethods") {
            RequireObject(v, k);
            for (auto m = v.begin(); m != v.end(); ++m) {
                bool known = std::find(std::begin(kLoginMethods), std::end(kLoginMethods), m.key()) != std::end(kLoginMethods);
                // Unlike an unfamiliar key at the top level, a name outside kLoginMethods is an
                // error here and stops the load.
                if (!known) Fail(Join(k, m.key()), "is not a login method");
                CheckOutcome(*m, Join(k, m.key()), kLoginResults, kLoginFields, unknown);
            }
        } else if (k == "accounts") {
            RequireObject(v, k);
            for (auto a = v.begin(); a != v.end(); ++a) RequireString(*a, Join(k, a.key()));
        } else if (k == "logout" || k == "initServer" || k == "webView") {
            CheckOutcome(v, k, {"success", "none"}, {}, unknown);
        } else if (k == "serverList") {
            CheckServerList(v, k, unknown);
        } else if (k == "purchase") {
            CheckPurchase(v, k, unknown);
        } else if (k == "purchaseProducts") {
            RequireObject(v, k);
            // Keys are free here; each value is a whole purchase outcome, and its path includes
            // the key, as in purchaseProducts.gem1.result.
            for (auto p = v.begin(); p != v.end(); ++p) CheckPurchase(*p, Join(k, p.key()), unknown);
        } else if (k == "smsPay") {
            CheckOutcome(v, k, {"success", "error", "cancel", "none"}, {"channel", "retCode", "retMsg"}, unknown);
        } else if (k == "exit") {
            CheckOutcome(v, k, {"quit", "none"}, {}, unknown);
        } else if (k == "device") {
            CheckDevice(v, k, unknown);
        } else if (k == "package") {
            CheckPackage(v, k, unknown);
        } else if (k == "clipboard") {
            RequireString(v, k);
        } else if (k == "messages") {
            CheckMessages(v, k, unknown);
        } else {
            unknown.push_back(k);
        }
    }
    return root;
}

}  // namespace vanta::native_sdk::internal
