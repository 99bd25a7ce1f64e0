/*
 * Loads a model with its textures and an optional motion in Start, then animates and draws it from
 * one of two places: Update or the camera's post-render event. The model's render mode decides
 * which of them calls RenderStep. A null m_Model means there is nothing to show, and both paths
 * test for it. The event handler is attached while the component is enabled.
 */
#include "vanta/media/character/character_motion_player.h"

#include "platform/core/exceptions.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"

namespace vanta {

// The handler is a member so that Add and Remove get the same one. It captures this, so it must be
// off the event before the object is gone.
CharacterMotionPlayer::CharacterMotionPlayer()
    : m_PostRender([this](render::Camera* c) { OnPostRender(c); }) {}

CharacterMotionPlayer::~CharacterMotionPlayer() { render::Camera::onPostRender.Remove(m_PostRender); }

std::vector<engine::Texture*> CharacterMotionPlayer::textureFiles() const {
    std::vector<engine::Texture*> out;
    out.reserve(m_TextureFiles.size());
    for (const auto& t : m_TextureFiles) out.push_back(t.get());
    return out;
}

void CharacterMotionPlayer::set_textureFiles(const std::vector<engine::Texture*>& textures) {
    m_TextureFiles.assign(textures.begin(), textures.end());
}

void CharacterMotionPlayer::Start() {
    engine::TextAsset* modelFile = m_ModelFile.get();
    if (!modelFile) {
        engine::Log::Warning("CharacterMotionPlayer on '" + sceneObject()->name() + "' has no model file");
        return;
    }
    try {
        character::Initialize();
        auto model = character::Model::Load(modelFile->bytes(), modelFile->name());
        // With 4 files and a model of 3 textures, 0 to 2 are set and a warning is logged; with 2
        // files only 0 and 1 are set, without a warning.
        const int n = std::min<int>(static_cast<int>(m_TextureFiles.size()), model->textureCount());
        if (static_cast<int>(m_TextureFiles.size()) > model->textureCount())
            engine::Log::Warning("CharacterMotionPlayer on '" + sceneObject()->name() + "': " +
                                 std::to_string(m_TextureFiles.size()) + " textures for a model of " +
                                 std::to_string(model->textureCount()) + "; the rest are ignored");
        for (int i = 0; i < n; ++i) model->SetTexture(i, m_TextureFiles[static_cast<std::size_t>(i)].get());
        // A square canvas of side w with y pointing down, placed by the object as
        // it stands now: later movement does not move the model.
        const float w = model->canvasWidth();
        // Bottom is w and top is 0, which turns y downwards: canvas point (0, 0) goes to (-1, 1)
        // and (w, w) to (1, -1), before the object's own transform is applied.
        m_CanvasMatrix = Matrix4x4::Ortho(0, w, w, 0, -50, 50);
        model->SetMatrix(transform()->localToWorldMatrix() * m_CanvasMatrix);
        std::unique_ptr<character::Motion> motion;
        if (engine::TextAsset* motionFile = m_MotionFile.get()) motion = character::Motion::Load(motionFile->bytes(), motionFile->name());
        // The queue is stored before the model, and both files are loaded by then, so RenderStep
        // does not meet a model without a queue.
        m_Queue = std::make_unique<character::MotionQueue>();
        m_Model = std::move(model);
        m_Motion = std::move(motion);
    } catch (const Exception& e) {
        // A damaged file shows nothing; the rest of the scene goes on.
        engine::Log::Error("CharacterMotionPlayer on '" + sceneObject()->name() + "': " + e.what());
        m_Model.reset();
        m_Motion.reset();
        m_Queue.reset();
    }
}

void CharacterMotionPlayer::RenderStep() {
    if (!m_Model) return;
    const double now = engine::Time::time();
    // This is the only place that starts the motion, so the same test begins the first pass and
    // each repeat. The queue gets a plain pointer; m_Motion keeps the ownership.
    if (m_Motion && m_Queue->IsFinished(now)) m_Queue->Start(m_Motion.get(), false, now);
    // The motion's values go into the model first, Update then works from them, and Draw comes
    // last to show this step's pose.
    m_Queue->UpdateParameters(*m_Model, now);
    m_Model->Update();
    m_Model->Draw();
}

void CharacterMotionPlayer::Update() {
    if (m_Model && m_Model->renderMode() == character::RenderMode::Update) RenderStep();
}

// The camera is not looked at, so the model is drawn once for each camera that raises the event.
void CharacterMotionPlayer::OnPostRender(render::Camera*) {
    if (m_Model && m_Model->renderMode() == character::RenderMode::AfterRendering) RenderStep();
}

void CharacterMotionPlayer::OnEnable() { render::Camera::onPostRender.Add(m_PostRender); }

void CharacterMotionPlayer::OnDisable() { render::Camera::onPostRender.Remove(m_PostRender); }

void CharacterMotionPlayer::OnDestroy() {
    render::Camera::onPostRender.Remove(m_PostRender);
    m_Model.reset();
    m_Motion.reset();
    m_Queue.reset();
}

// The strings are the names the authored data uses, so they must stay as they are even if a member
// is renamed.
void CharacterMotionPlayer::BindType(engine::ComponentTypeBuilder<CharacterMotionPlayer>& b) {
    b.Name("CharacterMotionPlayer")
        .Base<engine::Behaviour>()
        .Field("modelFile", &CharacterMotionPlayer::m_ModelFile)
        .Field("motionFile", &CharacterMotionPlayer::m_MotionFile)
        .Field("textureFiles", &CharacterMotionPlayer::m_TextureFiles);
}

void CharacterMotionPlayer::RegisterComponentType() { engine::ComponentTypes::Register<CharacterMotionPlayer>(); }

}  // namespace vanta
