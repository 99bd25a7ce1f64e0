// Counts heap allocations in a test binary. Linking vanta_test_alloc_counter
// replaces the global allocation functions of that binary, so only suites that
// exist to count allocations link it.
#pragma once

#include <functional>

namespace vanta::test {

// Allocations made while f runs.
long CountAllocations(const std::function<void()>& f);

// Counts from construction to destruction: for code that cannot sit in a lambda.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    long count() const noexcept;
};

}  // namespace vanta::test
