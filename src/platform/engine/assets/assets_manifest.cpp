/*
 * Creates the asset index object and checks its bundle and directory tables. Validate works in two
 * passes and throws FormatException at the first problem. The first pass checks names and number
 * ranges, and the second walks the dependency graph depth first to find cycles. The order matters:
 * the second pass uses dependency numbers as vector indexes without checking them again.
 */
#include "platform/engine/assets/assets_manifest.h"

#include <vector>

namespace vanta::engine {

AssetsManifest* AssetsManifest::Create(std::string name) {
    std::unique_ptr<AssetsManifest> m(new AssetsManifest());
    m->set_name(std::move(name));
    return Adopt(std::move(m));
}

void AssetsManifest::Validate(const std::vector<Bundle>& bundles, const std::vector<std::string>& directories) {
    const auto n = static_cast<std::int32_t>(bundles.size());
    const auto dirs = static_cast<std::int32_t>(directories.size());
    for (std::int32_t i = 0; i < n; ++i) {
        const Bundle& b = bundles[static_cast<std::size_t>(i)];
        if (b.name.empty()) throw FormatException("Asset index: bundle " + std::to_string(i) + " has no name.");
        for (std::int32_t d : b.depends) {
            if (d < 0 || d >= n)
                throw FormatException("Asset index: bundle '" + b.name + "' depends on bundle number " + std::to_string(d) +
                                      ", which does not exist.");
            if (d == i) throw FormatException("Asset index: bundle '" + b.name + "' depends on itself.");
        }
        // The upper bound is inclusive because 0 means no prefix and k means directories[k - 1]:
        // with two directories, 0, 1 and 2 are valid.
        for (const Asset& a : b.assets)
            if (a.index < 0 || a.index > dirs)
                throw FormatException("Asset index: asset '" + a.path + "' names directory number " +
                                      std::to_string(a.index) + ", which does not exist.");
    }
    // Loading follows `depends` recursively, so a cycle would never end.
    std::vector<std::uint8_t> state(bundles.size(), 0);  // 0 new, 1 on the path, 2 done
    // Each entry is a bundle and the position of its next dependency to visit. An explicit stack
    // keeps long chains off the call stack.
    std::vector<std::pair<std::int32_t, std::size_t>> stack;
    for (std::int32_t start = 0; start < n; ++start) {
        if (state[static_cast<std::size_t>(start)]) continue;
        stack.emplace_back(start, 0);
        state[static_cast<std::size_t>(start)] = 1;
        while (!stack.empty()) {
            auto& [b, next] = stack.back();
            const auto& deps = bundles[static_cast<std::size_t>(b)].depends;
            if (next == deps.size()) {
                state[static_cast<std::size_t>(b)] = 2;
                stack.pop_back();
                continue;
            }
            // Copied and advanced before the push below, which may reallocate the stack and
            // invalidate `b` and `next`.
            std::int32_t d = deps[next++];
            // For 0 -> 1 -> 2 -> 0, bundle 0 is still on the path when 2 reaches it, so this
            // throws. A bundle shared by two finished branches has state 2 and passes.
            if (state[static_cast<std::size_t>(d)] == 1)
                throw FormatException("Asset index: the dependencies of bundle '" +
                                      bundles[static_cast<std::size_t>(d)].name + "' form a cycle.");
            if (state[static_cast<std::size_t>(d)] == 0) {
                state[static_cast<std::size_t>(d)] = 1;
                stack.emplace_back(d, 0);
            }
        }
    }
}

}  // namespace vanta::engine
