// Shows one 2D character model and plays one motion on it in an endless loop.
// The model file, its textures and the motion file are authored on the
// component; where the model is drawn is fixed by the object's transform when
// the component starts.
#pragma once

#include <memory>
#include <vector>

#include "platform/character/model.h"
#include "platform/character/motion.h"
#include "platform/core/math.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/render/camera.h"

namespace vanta {

class CharacterMotionPlayer : public engine::Behaviour {
public:
    static constexpr int kAuthoredTextures = 4;

    CharacterMotionPlayer();
    ~CharacterMotionPlayer() override;

    engine::TextAsset* modelFile() const { return m_ModelFile.get(); }
    void set_modelFile(engine::TextAsset* a) { m_ModelFile = a; }
    engine::TextAsset* motionFile() const { return m_MotionFile.get(); }
    void set_motionFile(engine::TextAsset* a) { m_MotionFile = a; }
    // Entry i is the model's texture i.
    std::vector<engine::Texture*> textureFiles() const;
    void set_textureFiles(const std::vector<engine::Texture*>& textures);

    character::Model* model() const noexcept { return m_Model.get(); }
    const character::Motion* motion() const noexcept { return m_Motion.get(); }
    const Matrix4x4& canvasMatrix() const noexcept { return m_CanvasMatrix; }

    static void BindType(engine::ComponentTypeBuilder<CharacterMotionPlayer>& b);
    static void RegisterComponentType();

protected:
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void RenderStep();
    void OnPostRender(render::Camera*);

    // Authored as "modelFile", "motionFile" and "textureFiles" (entry i is the
    // model's texture i).
    engine::ObjRef<engine::TextAsset> m_ModelFile;
    engine::ObjRef<engine::TextAsset> m_MotionFile;
    std::vector<engine::ObjRef<engine::Texture>> m_TextureFiles;

    std::unique_ptr<character::Model> m_Model;
    std::unique_ptr<character::Motion> m_Motion;
    std::unique_ptr<character::MotionQueue> m_Queue;
    Matrix4x4 m_CanvasMatrix = Matrix4x4::identity();
    vanta::Event<render::Camera*>::Handler m_PostRender;
};

}  // namespace vanta
