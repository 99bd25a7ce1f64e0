#include "platform/engine/objects/object.h"

namespace vanta::engine {

namespace {
int s_NextInstanceId = 0;
}

Object::Object() : m_InstanceId(++s_NextInstanceId), m_Life(std::make_shared<ObjectLife>()) {
    m_Life->object = this;
}

Object::~Object() { m_Life->object = nullptr; }

}  // namespace vanta::engine
