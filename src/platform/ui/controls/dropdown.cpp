/*
 * Drives a drop-down choice: an index into the options, a caption that mirrors it, and a pop-up
 * that is built on opening and destroyed on closing. A left click or submit leads to Show, which
 * creates a blocker and a copy of the template with one toggle per option. An item's change event
 * goes to OnSelectItem, which sets the value and then closes; pressing the blocker goes straight
 * to Hide. m_List doubles as the open flag, so the paths that destroy the pop-up also null both
 * references.
 */
#include "platform/ui/controls/dropdown.h"

#include <algorithm>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

namespace {
// Above everything else on screen: the list, and just below it the blocker that
// closes it on a press elsewhere.
constexpr int kListOrder = 30000;
}  // namespace

void Dropdown::set_options(std::vector<OptionData> o) {
    // The new options must be in place before Set, which clamps the old value against them: value
    // 5 with three new options becomes 2 and notifies. The second refresh covers an unchanged
    // value whose text or image is new, since Set returns early then.
    m_Options = std::move(o);
    Set(m_Value, true);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) m_Options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    m_Options.clear();
    // Written directly rather than through Set, so emptying the options sends no onValueChanged.
    m_Value = 0;
    RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
    // No options means value 0; clamp would otherwise get an upper bound of -1, below its lower
    // one.
    const int n = m_Options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(m_Options.size()) - 1);
    if (n == m_Value) return;
    m_Value = n;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(n);
}

void Dropdown::set_captionText(Text* t) {
    m_CaptionText = t;
    RefreshShownValue();
}
void Dropdown::set_captionImage(Image* i) {
    m_CaptionImage = i;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    const OptionData* o = m_Options.empty() ? nullptr : &m_Options[static_cast<std::size_t>(m_Value)];
    if (Text* t = m_CaptionText.get()) t->set_text(o ? o->text : std::string());
    if (Image* i = m_CaptionImage.get()) {
        i->set_sprite(o ? o->image.get() : nullptr);
        i->set_enabled(o && o->image);
    }
}

void Dropdown::Show() {
    if (m_List || !isActiveAndEnabled() || !IsInteractable()) return;
    RectTransform* tpl = m_Template.get();
    if (!tpl) return;
    Canvas* own = GetComponentInParent<Canvas>();
    Canvas* root = own ? own->rootCanvas() : nullptr;
    if (!root) return;

    // The blocker covers the screen under the list.
    engine::SceneObject* blocker = engine::SceneObject::Create("Blocker");
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->SetParent(root->transform(), false);
    brt->set_anchorMin({0, 0});
    brt->set_anchorMax({1, 1});
    brt->set_sizeDelta({0, 0});
    auto* bc = blocker->AddComponent<Canvas>();
    bc->set_overrideSorting(true);
    bc->set_sortingOrder(kListOrder - 1);
    blocker->AddComponent<GraphicRaycaster>();
    auto* shade = blocker->AddComponent<Image>();
    shade->set_color(Color(0, 0, 0, 0));
    auto* close = blocker->AddComponent<Button>();
    // The handlers check this reference on each call, so an event that comes after the dropdown is
    // gone does nothing.
    engine::ObjRef<Dropdown> self(this);
    close->onClick.Add([self] {
        if (Dropdown* d = self.get()) d->Hide();
    });
    m_Blocker = blocker;

    engine::SceneObject* list = engine::Engine::Instantiate(tpl->sceneObject(), tpl->parent(), false);
    list->set_name("Dropdown List");
    list->SetActive(true);
    auto* lc = list->GetComponent<Canvas>();
    if (!lc) lc = list->AddComponent<Canvas>();
    lc->set_overrideSorting(true);
    lc->set_sortingOrder(kListOrder);
    if (!list->GetComponent<GraphicRaycaster>()) list->AddComponent<GraphicRaycaster>();
    m_List = list;

    // One copy of the template's item per option; the template item stays hidden.
    Toggle* item = list->GetComponentInChildren<Toggle>(true);
    if (!item) return;
    // Copies are made from the item inside the new list, not from the template, so they go away
    // with the list.
    engine::SceneObject* itemGo = item->sceneObject();
    for (std::size_t i = 0; i < m_Options.size(); ++i) {
        engine::SceneObject* copy = engine::Engine::Instantiate(itemGo, itemGo->transform()->parent(), false);
        copy->set_name("Item " + std::to_string(i) + ": " + m_Options[i].text);
        copy->SetActive(true);
        if (auto* rt = dynamic_cast<RectTransform*>(copy->transform())) {
            // Items stack downward from the template item's place.
            const auto* src = dynamic_cast<RectTransform*>(itemGo->transform());
            const float h = src ? src->rect().height : 0;
            Vector2 p = src ? src->anchoredPosition() : Vector2();
            // With a height of 20 and the template item at y -10, item 2 lands at -50.
            p.y -= h * static_cast<float>(i);
            rt->set_anchoredPosition(p);
        }
        if (Text* t = copy->GetComponentInChildren<Text>(true)) t->set_text(m_Options[i].text);
        auto* toggle = copy->GetComponent<Toggle>();
        // Marks the current option without an event and before the listener is added, so building
        // the list chooses nothing.
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == m_Value);
        const int index = static_cast<int>(i);
        // The new state is ignored, so switching off the item already chosen closes the list too;
        // set_value then finds the same value and sends nothing.
        toggle->onValueChanged.Add([self, index](bool) {
            if (Dropdown* d = self.get()) d->OnSelectItem(index);
        });
    }
    itemGo->SetActive(false);
}

void Dropdown::OnSelectItem(int index) {
    if (!m_List) return;
    set_value(index);
    Hide();
}

void Dropdown::Hide() {
    engine::Engine::Destroy(m_List.get());
    engine::Engine::Destroy(m_Blocker.get());
    m_List = nullptr;
    m_Blocker = nullptr;
    Select();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Show();
}
void Dropdown::OnSubmit(BaseEventData&) { Show(); }
void Dropdown::OnCancel(BaseEventData&) { Hide(); }

void Dropdown::OnDisable() {
    // Same teardown as Hide but without Select, so a dropdown being disabled does not ask for the
    // selection.
    if (m_List || m_Blocker) {
        engine::Engine::Destroy(m_List.get());
        engine::Engine::Destroy(m_Blocker.get());
        m_List = nullptr;
        m_Blocker = nullptr;
    }
    Selectable::OnDisable();
}

void Dropdown::BindType(engine::ComponentTypeBuilder<Dropdown>& b) {
    b.Name("Dropdown")
        .Base<Selectable>()
        .Field("m_Template", &Dropdown::m_Template)
        .Field("m_CaptionText", &Dropdown::m_CaptionText)
        .Field("m_CaptionImage", &Dropdown::m_CaptionImage)
        .Field("m_Value", &Dropdown::m_Value);
}

}  // namespace vanta::ui
