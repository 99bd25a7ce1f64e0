// What a text is laid out with: font, size, style, spacing, alignment, wrapping,
// best fit and the box it goes into.
#pragma once

#include "platform/core/math.h"
#include "platform/engine/assets/font.h"
#include "platform/ui/text/font_face.h"

namespace vanta::ui {

// 3x3 anchor code: row = code / 3 (upper, middle, lower), column = code % 3 (left, centre, right).
enum class TextAnchor : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

enum class HorizontalWrapMode : std::uint8_t { Wrap, Overflow };
enum class VerticalWrapMode : std::uint8_t { Truncate, Overflow };

struct TextSettings {
    // Null: the default font (DejaVu Sans, then Droid Sans Fallback).
    engine::Font* font = nullptr;
    Color color = Color::white();
    // Pixels per em; 0 or less draws nothing.
    int fontSize = 14;
    float lineSpacing = 1;
    bool richText = true;
    // Canvas scale: glyphs are rasterised at fontSize x scaleFactor, positions come
    // back divided by it.
    float scaleFactor = 1;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    // Align lines by their glyphs' ink instead of their advances.
    bool alignByGeometry = false;
    // Largest size in [resizeTextMinSize, resizeTextMaxSize] at which the text
    // fits the extents without breaking a word; the minimum when none does.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    bool updateBounds = true;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    // The box in pixels; 0 on an axis means unbounded there (no wrapping, no truncation).
    Vector2 generationExtents;
    // Where the box's origin is, as a fraction of its size from the lower left.
    Vector2 pivot{0.5f, 0.5f};
    bool generateOutOfBounds = false;

    friend bool operator==(const TextSettings& a, const TextSettings& b) {
        return a.font == b.font && Color32(a.color) == Color32(b.color) && a.fontSize == b.fontSize &&
               a.lineSpacing == b.lineSpacing && a.richText == b.richText && a.scaleFactor == b.scaleFactor &&
               a.fontStyle == b.fontStyle && a.textAnchor == b.textAnchor && a.alignByGeometry == b.alignByGeometry &&
               a.resizeTextForBestFit == b.resizeTextForBestFit && a.resizeTextMinSize == b.resizeTextMinSize &&
               a.resizeTextMaxSize == b.resizeTextMaxSize && a.updateBounds == b.updateBounds &&
               a.verticalOverflow == b.verticalOverflow && a.horizontalOverflow == b.horizontalOverflow &&
               a.generationExtents.x == b.generationExtents.x && a.generationExtents.y == b.generationExtents.y &&
               a.pivot.x == b.pivot.x && a.pivot.y == b.pivot.y && a.generateOutOfBounds == b.generateOutOfBounds;
    }
};

}  // namespace vanta::ui
