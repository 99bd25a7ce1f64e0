/*
 * Delivers a text message to a scene object found by name. The search gives the first active
 * match, and its components that implement NativeMessageReceiver are then offered the message in
 * component order. The result tells apart a missing object, an object where nothing accepted, and
 * a delivery.
 */
#include "platform/native_sdk/message_receiver.h"

#include <exception>
#include <vector>

#include "platform/engine/services/log.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta::native_sdk {

namespace {

// Depth first, parent before children, so with duplicate names the earliest in that order wins.
engine::SceneObject* Search(engine::SceneObject* obj, std::string_view name) {
    if (!obj || !obj->alive() || !obj->activeSelf()) return nullptr;  // an inactive parent hides its subtree
    if (obj->name() == name) return obj;
    for (engine::Transform* child : obj->transform()->children()) {
        if (engine::SceneObject* hit = Search(child->sceneObject(), name)) return hit;
    }
    return nullptr;
}

engine::SceneObject* SearchScene(engine::Scene* scene, std::string_view name) {
    if (!scene) return nullptr;
    for (engine::SceneObject* root : scene->GetRootObjects()) {
        if (engine::SceneObject* hit = Search(root, name)) return hit;
    }
    return nullptr;
}

}  // namespace

engine::SceneObject* FindActiveSceneObject(std::string_view name) {
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i) {
        if (engine::SceneObject* hit = SearchScene(engine::SceneManager::GetSceneAt(i), name)) return hit;
    }
    // Searched last, so an object of the same name in an ordinary scene takes precedence.
    return SearchScene(engine::SceneManager::dontDestroyOnLoadScene(), name);
}

DeliveryResult DeliverMessage(std::string_view objectName, std::string_view method, const std::string& message) {
    engine::SceneObject* obj = FindActiveSceneObject(objectName);
    if (!obj) return DeliveryResult::NoObject;

    // Collected first: a receiver may add or destroy components while it runs.
    std::vector<std::pair<engine::ObjRef<engine::Component>, NativeMessageReceiver*>> receivers;
    for (int i = 0; i < obj->componentCount(); ++i) {
        engine::Component* c = obj->GetComponentAt(i);
        // The raw pointer does not track the component's lifetime, so the ObjRef is stored beside
        // it and checked before use.
        if (auto* r = dynamic_cast<NativeMessageReceiver*>(c)) receivers.emplace_back(c, r);
    }
    bool accepted = false;
    for (auto& [ref, receiver] : receivers) {
        if (!ref) continue;
        try {
            // The |= does not short-circuit: later receivers still get the message after one has
            // accepted it.
            accepted |= receiver->ReceiveNativeMessage(method, message);
        } catch (const std::exception& e) {
            // A receiver that throws counts as having taken the message, so the result is
            // Delivered, and the loop goes on to the next one.
            accepted = true;
            engine::Log::Exception(e);
        } catch (...) {
            accepted = true;
            engine::Log::Exception("native: a receiver of \"" + std::string(method) + "\" failed");
        }
    }
    return accepted ? DeliveryResult::Delivered : DeliveryResult::NoReceiver;
}

}  // namespace vanta::native_sdk
