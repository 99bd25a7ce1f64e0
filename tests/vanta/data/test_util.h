// Helpers shared by the data codec tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "vanta/data/bytes.h"

namespace vanta::testing {

inline Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(std::uint8_t(x));
    return b;
}

inline Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A fresh directory under the system temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("vanta-data-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Expects `f` to throw E whose what() equals `message` (when given).
template <class E, class F>
void ExpectThrowMessage(F&& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "expected an exception with message \"" << message << "\"";
    } catch (const E& e) {
        EXPECT_EQ(e.what(), message);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception: " << e.what();
    }
}

}  // namespace vanta::testing
