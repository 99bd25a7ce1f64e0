// vanta-component-schema <output file>: writes the component schema that
// vanta-pack checks templates against (tools/pack/component_schema.h). It links
// every library that defines component types and registers each of them; a new
// component type that templates may use is added here.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "component_schema.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/objects/component_type.h"
#include "platform/render/effects/animator.h"
#include "platform/render/effects/particle_system.h"
#include "platform/render/physics/collider.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/assets.h"
#include "vanta/assets/scene_object_pool.h"
#include "vanta/host/main_launch.h"
#include "vanta/media/character/character_motion_player.h"
#include "vanta/media/audio_manager.h"
#include "vanta/sdk/vanta_sdk_receiver.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/layout/layout_types.h"
#include "vanta/ui/controls/ui_controls_types.h"
#include "vanta/ui/views/ui_views_types.h"
#include "vanta/ui/controls/control_types.h"
#include "vanta/ui/views/input_views.h"

// Fills the component registry first and reads it once afterwards, so a registration placed below
// the FromRegistry call would be absent from the schema. The exit status is 0 on success, 1 when
// building or writing the schema throws, and 2 for a wrong argument count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vanta-component-schema <output file>\n");
        return 2;
    }
    using vanta::engine::ComponentTypes;
    // The engine registers its own types (Transform, Behaviour).
    ComponentTypes::Register<vanta::Assets::TemplateObject>();
    ComponentTypes::Register<vanta::Assets::AssetsBehaviour>();
    ComponentTypes::Register<vanta::SceneObjectPool::PoolObject>();
    ComponentTypes::Register<vanta::game::VantaBehaviour>();
    ComponentTypes::Register<vanta::game::DontDestroyOnLoadScript>();
    ComponentTypes::Register<vanta::game::MaterialStorage>();
    ComponentTypes::Register<vanta::game::Main>();
    ComponentTypes::Register<vanta::external::VantaSDKReceiver>();
    ComponentTypes::Register<vanta::engine::BoxCollider>();
    ComponentTypes::Register<vanta::engine::SphereCollider>();
    ComponentTypes::Register<vanta::engine::MeshCollider>();
    ComponentTypes::Register<vanta::engine::ParticleSystem>();
    ComponentTypes::Register<vanta::engine::Animator>();
    ComponentTypes::Register<vanta::engine::Animation>();
    // From here on, most registration goes through functions supplied by the modules themselves
    // instead of naming the type in this list. Look inside them before adding a type, since it may
    // belong there.
    vanta::render::RegisterComponentTypes();
    vanta::CharacterMotionPlayer::RegisterComponentType();
    vanta::ui::RegisterComponentTypes();
    vanta::audio::RegisterComponentTypes();
    ComponentTypes::Register<vanta::game::AudioManager>();
    vanta::ui::RegisterLayoutComponentTypes();
    vanta::ui::RegisterControlTypes();
    vanta::RegisterUIControlTypes();
    vanta::RegisterUIViewTypes();
    vanta::RegisterControlTypes();
    vanta::game::RegisterInputViewTypes();
    try {
        // The whole text is built before any file is opened, so a failure here leaves an existing
        // output file untouched.
        const std::string text = vanta::pack::ComponentSchema::FromRegistry().ToJson();
        // Written beside and renamed, so a reader never sees half a file.
        const std::filesystem::path out(argv[1]), tmp = out.string() + ".tmp";
        {
            // The inner block ends the stream's life before the rename, so buffered text is
            // flushed and the file closed by then. Truncating discards a temporary file left
            // behind by an earlier failed run.
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f << text;
            if (!f) throw std::runtime_error("cannot write " + tmp.string());
        }
        // For schema.json the text goes to schema.json.tmp in the same folder, and the rename then
        // replaces the old file in one step. If it fails, it throws and the handler below reports
        // it; the old output stays as it was.
        std::filesystem::rename(tmp, out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vanta-component-schema: %s\n", e.what());
        return 1;
    }
}
