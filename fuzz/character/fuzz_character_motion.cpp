// Any bytes: the motion reader refuses them with FormatException or reads a
// motion that writes back to the same bytes and evaluates to finite values.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/character/motion.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vanta;
    try {
        auto m = character::Motion::Load(std::span(data, size), "fuzz");
        auto again = m->Write();
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
        for (const auto& c : m->curves())
            for (int i = 0; i <= 8; ++i)
                if (!std::isfinite(c.Evaluate(m->duration() * static_cast<float>(i) / 8))) std::abort();
    } catch (const FormatException&) {
    }
    return 0;
}
