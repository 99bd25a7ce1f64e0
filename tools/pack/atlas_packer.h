// Sprite atlases: a folder of PNGs packed into one texture and a sprite list.
//
// Each sprite's transparent edges are trimmed (unless it has a nine-slice border,
// whose insets would no longer match); the trim is remembered as the sprite's
// padding, so its rect keeps the source size and its pivot stays where it was in
// the source image. Sprites are placed with `padding` free pixels between them.
// The same inputs always give the same texture, byte for byte.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/texture2d.h"

namespace vanta::pack {

struct AtlasInput {
    std::string name;                // the sprite's name (the file name without ".png")
    int width = 0, height = 0;
    std::vector<Color32> pixels;     // rows bottom first
    Vector2 pivot{0.5f, 0.5f};       // normalised within the source image
    Vector4 border;                  // left, bottom, right, top in pixels
    float pixelsPerUnit = 100;
    bool trim = true;
};

struct AtlasSettings {
    int padding = 2;                 // free pixels between sprites
    int maxSize = 2048;              // the largest texture side (a power of two)
};

struct AtlasSprite {
    std::string name;
    Rect rect;                       // the source-sized rectangle in the atlas
    Vector2 pivot;
    Vector4 border;
    Vector4 padding;                 // the trimmed transparent edges: left, bottom, right, top
    float pixelsPerUnit = 100;
};

struct Atlas {
    int width = 0, height = 0;       // powers of two
    std::vector<Color32> pixels;     // rows bottom first
    std::vector<AtlasSprite> sprites;  // in name order
};

// The opaque box of an image: {x, y, width, height}; width 0 when every pixel
// is transparent.
Rect OpaqueBounds(int width, int height, const std::vector<Color32>& pixels);

// Throws PackError (naming `where`) when the sprites cannot fit into maxSize x maxSize.
Atlas PackAtlas(std::vector<AtlasInput> inputs, const AtlasSettings& settings, const std::string& where);

struct AtlasSource {
    AtlasSettings settings;
    std::vector<AtlasInput> inputs;
    std::vector<std::string> files;  // the PNG file names, in name order
};

// Reads a source folder "X.atlas": its PNGs and an optional atlas.json
// (padding, maxSize, pixelsPerUnit, trim, filter, sprites: {name: {pivot,
// border, pixelsPerUnit, trim}}). `shown` is the folder as the manifest names it.
// Bad PNGs, unknown keys and names that no PNG has are a PackError.
AtlasSource ReadAtlasFolder(const std::filesystem::path& folder, const std::string& shown,
                            std::vector<std::string>& warnings, std::string* filter = nullptr);

}  // namespace vanta::pack
