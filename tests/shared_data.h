// Where the external documents of the differential tests and benchmarks live.
// They are not part of the repository: VANTA_SHARED_DATA in the environment
// overrides the folder the build was configured with, and a reader that finds
// nothing says which path it looked at, so the caller can skip.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace vanta::testing_support {

inline std::string SharedDataDir() {
    const char* env = std::getenv("VANTA_SHARED_DATA");
    if (env && *env) return env;
#ifdef VANTA_SHARED_DATA
    return VANTA_SHARED_DATA;
#else
    return "../shared/data";
#endif
}

// `relative` is a path below the data folder, e.g. "json/twitter.json".
inline std::string SharedDataPath(std::string_view relative) { return SharedDataDir() + "/" + std::string(relative); }

// The whole file, or nothing when it cannot be opened.
inline std::optional<std::string> ReadSharedData(std::string_view relative) {
    std::ifstream in(SharedDataPath(relative), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return std::move(ss).str();
}

// The message a skipped test or benchmark gives.
inline std::string MissingSharedData(std::string_view relative) {
    return "shared data missing: " + SharedDataPath(relative) + " (set VANTA_SHARED_DATA to its folder)";
}

}  // namespace vanta::testing_support
