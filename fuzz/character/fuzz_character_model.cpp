// Any bytes: the model reader either refuses them with FormatException or reads
// a model that writes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/character/model.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vanta;
    try {
        character::ModelData d = character::ModelData::Read(std::span(data, size), "fuzz");
        auto again = d.Write();
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    } catch (const FormatException&) {
    }
    return 0;
}
