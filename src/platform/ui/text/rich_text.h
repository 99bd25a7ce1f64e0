// The generator's built-in rich text: b, i, color, size, material and quad tags.
// Tags stay in the display text; their characters get no advance and draw
// nothing. A tag that does not parse, or a closing tag with nothing open of its
// kind, is ordinary text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/text/font_face.h"

namespace vanta::ui {

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or a colour name (red, blue, ...).
// False (out unchanged) for anything else.
bool ParseHtmlColor(std::string_view text, Color& out);

// The style of one UTF-16 unit after the tags before it.
struct RichUnit {
    Color color;
    int size = 0;
    int material = 0;
    FontStyle style = FontStyle::Normal;
    bool tag = false;   // part of a tag: zero advance, drawn as nothing
    int quad = -1;      // index into the quads when this unit draws a quad
};

// A quad tag: drawn on its first unit, size x size (times width / height of its
// UV rectangle), standing on the baseline, with material index `material`.
struct RichQuad {
    int unit = 0;
    int size = 0;
    int material = 0;
    Rect uv{0, 0, 1, 1};
};

// Styles every unit of `text`, starting from the given base.
void ParseRichText(std::u16string_view text, Color baseColor, int baseSize, FontStyle baseStyle,
                   std::vector<RichUnit>& units, std::vector<RichQuad>& quads);

}  // namespace vanta::ui
