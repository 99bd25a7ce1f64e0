/*
 * Holds the out-of-line parts of the test support: a receiver that notes each accepted message
 * with its frame number, and a writer for files in the test's temporary directory.
 */
#include "native_world.h"

#include <fstream>

#include "platform/engine/services/time.h"

namespace vanta::test {

bool Inbox::ReceiveNativeMessage(std::string_view method, const std::string& message) {
    if (method != native_sdk::kMessageMethod) return false;
    messages.push_back(message);
    frames.push_back(engine::Time::frameCount());
    return true;
}

std::filesystem::path NativeWorld::WriteFile(const std::string& name, const std::string& text) const {
    std::filesystem::path p = m_Dir / name;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

}  // namespace vanta::test
