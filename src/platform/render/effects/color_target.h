// What an animated colour curve writes to: a component that implements this on
// the animated object (a sprite renderer, a graphic). Curves that animate only
// some channels keep the others as color() reports them.
#pragma once

#include "platform/core/math.h"

namespace vanta::engine {

class ColorTarget {
public:
    virtual Color color() const = 0;
    virtual void set_color(Color c) = 0;

protected:
    ~ColorTarget() = default;
};

}  // namespace vanta::engine
