#include "platform/engine/objects/object.h"

namespace vanta::engine {

namespace {
int s_NextInstanceId = 0;
int s_LiveCount = 0;
}  // namespace

Object::Object() : m_InstanceId(++s_NextInstanceId), m_Life(std::make_shared<ObjectLife>()) {
    m_Life->object = this;
    ++s_LiveCount;
}

Object::~Object() {
    m_Life->object = nullptr;
    --s_LiveCount;
}

int Object::liveCount() noexcept { return s_LiveCount; }

}  // namespace vanta::engine
