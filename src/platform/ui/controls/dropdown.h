// Dropdown: a caption showing the chosen option and, when pressed, a list of
// every option built from a template (an inactive child holding an item with a
// Toggle and a Text). Choosing an item sets the value and closes the list; a
// press anywhere else, or cancel, closes it too.
#pragma once

#include <string>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/ui/controls/selectable.h"

namespace vanta::ui {

class RectTransform;

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
public:
    struct OptionData {
        std::string text;
        engine::ObjRef<SpriteAsset> image;
    };

    Dropdown() = default;

    const std::vector<OptionData>& options() const noexcept { return m_Options; }
    void set_options(std::vector<OptionData> o);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    int value() const noexcept { return m_Value; }
    // Clamped to the options; onValueChanged when it changed.
    void set_value(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }

    RectTransform* templateRect() const noexcept { return m_Template.get(); }
    void set_templateRect(RectTransform* t) noexcept { m_Template = t; }
    Text* captionText() const noexcept { return m_CaptionText.get(); }
    void set_captionText(Text* t);
    Image* captionImage() const noexcept { return m_CaptionImage.get(); }
    void set_captionImage(Image* i);

    bool IsExpanded() const noexcept { return static_cast<bool>(m_List); }
    // The list and its items, while shown.
    engine::SceneObject* list() const noexcept { return m_List.get(); }
    void Show();
    void Hide();
    void RefreshShownValue();

    vanta::Event<int> onValueChanged;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnCancel(BaseEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<Dropdown>& b);

protected:
    void OnDisable() override;

private:
    void Set(int v, bool notify);
    void OnSelectItem(int index);

    std::vector<OptionData> m_Options;
    int m_Value = 0;
    engine::ObjRef<RectTransform> m_Template;
    engine::ObjRef<Text> m_CaptionText;
    engine::ObjRef<Image> m_CaptionImage;
    engine::ObjRef<engine::SceneObject> m_List;
    engine::ObjRef<engine::SceneObject> m_Blocker;
};

}  // namespace vanta::ui
