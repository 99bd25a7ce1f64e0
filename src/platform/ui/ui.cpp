/*
 * Connects the UI to the frame by placing handlers on four engine and renderer events; Install
 * itself lays out and draws nothing. The layout and render handlers bring the canvases up to date,
 * and the two collect handlers fill the draw list they are given. The handlers capture nothing and
 * work through static calls.
 */
#include "platform/ui/ui.h"

#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/engine.h"
#include "platform/render/graphics_device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_update.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_graphic.h"

namespace vanta::ui {

void RegisterComponentTypes() {
    using engine::ComponentTypes;
    // Base types come before the types built on them, as MaskableGraphic before Text.
    ComponentTypes::Register<RectTransform>();
    ComponentTypes::Register<Canvas>();
    ComponentTypes::Register<CanvasGroup>();
    ComponentTypes::Register<Graphic>();
    ComponentTypes::Register<MaskableGraphic>();
    ComponentTypes::Register<Image>();
    ComponentTypes::Register<RawImage>();
    ComponentTypes::Register<Text>();
    ComponentTypes::Register<Mask>();
    ComponentTypes::Register<RectMask>();
}

void Install() {
    RegisterComponentTypes();
    // layout rebuild -> graphic rebuild -> willRenderCanvases -> batching -> draw.
    // Removed and added again: a caller may have cleared an event meanwhile, and
    // a second Install must not run the cycle twice.
    static const vanta::Action layout([] {
        Canvas::UpdatePlacements();
        CanvasUpdateRegistry::PerformLayoutUpdate();
    });
    static const vanta::Action render([] {
        // Repeated because this handler runs on a separate event: placements may have changed
        // since the layout handler ran.
        Canvas::UpdatePlacements();
        CanvasUpdateRegistry::PerformGraphicUpdate();
        // Listeners run after the graphic rebuild, so a graphic they mark dirty here has missed
        // the PerformGraphicUpdate above.
        Canvas::willRenderCanvases.Invoke();
        Canvas::UpdateAllBatches();
    });
    static const vanta::ActionOf<render::DrawList*> overlay(
        [](render::DrawList* list) { Canvas::CollectDraws(nullptr, *list); });
    static const vanta::ActionOf<render::Camera*, render::DrawList*> camera(
        [](render::Camera* cam, render::DrawList* list) { Canvas::CollectDraws(cam, *list); });
    // The handlers are function statics, so a later Install passes Remove the same objects an
    // earlier one added.
    auto hook = [](auto& event, const auto& handler) {
        event.Remove(handler);
        event.Add(handler);
    };
    hook(engine::Engine::onLayoutRebuild, layout);
    hook(engine::Engine::willRenderCanvases, render);
    hook(render::GraphicsDevice::onCollectOverlay, overlay);
    hook(render::GraphicsDevice::onCollect, camera);
}

}  // namespace vanta::ui
