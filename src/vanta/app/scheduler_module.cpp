#include "vanta/app/scheduler_module.h"

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/engine.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/vanta_helper.h"

namespace vanta::detail {

// Runs the scheduler's frame step in the Update phase of every frame.
class SchedulerModule final : public engine::Behaviour {
public:
    static void BindType(engine::ComponentTypeBuilder<SchedulerModule>& b) {
        b.Name("SchedulerModule").Base<engine::Behaviour>();
    }

protected:
    void Update() override { Scheduler::Step(); }
};

namespace {
engine::ObjRef<SchedulerModule> s_Module;
}

void InstallSchedulerModule(const Action& reload) {
    game::VantaHelper::onInternalReload.Add(reload);
    s_Module = game::VantaHelper::CreateModule<SchedulerModule>();
}

void UninstallSchedulerModule(const Action& reload) {
    game::VantaHelper::onInternalReload.Remove(reload);
    // A second module would step the scheduler twice per frame.
    if (s_Module) engine::Engine::DestroyImmediate(s_Module);
    s_Module = nullptr;
}

}  // namespace vanta::detail
