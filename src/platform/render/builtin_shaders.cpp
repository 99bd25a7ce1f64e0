// The built-in shaders, by the names the engine creates them under. They share
// one vertex stage; attribute locations are fixed (position 0, normal 1,
// colour 2, uv0 3, uv1 4) so every mesh and batch feeds any shader.
#include <string>

#include "platform/render/graphics_device.h"

namespace vanta::render {

namespace {

constexpr const char* kVertex = R"(@vertex
#version 300 es
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_TexCoord0;
uniform mat4 vanta_MatrixVP;
uniform mat4 vanta_ObjectToWorld;
out vec4 v_Color;
out vec2 v_UV;
void main() {
    v_Color = a_Color;
    v_UV = a_TexCoord0;
    gl_Position = vanta_MatrixVP * (vanta_ObjectToWorld * vec4(a_Position, 1.0));
}
)";

constexpr const char* kFragmentHead = R"(@fragment
#version 300 es
precision mediump float;
in vec4 v_Color;
in vec2 v_UV;
uniform sampler2D _MainTex;
uniform vec4 _Color;
out vec4 o_Color;
)";

struct Builtin {
    const char* name;
    const char* block;  // properties and state
    const char* fragment;
};

const Builtin kBuiltins[] = {
    {"UI/Default", "@properties\ntexture _MainTex white\ncolor _Color 1 1 1 1\n@state\nblend alpha\nqueue 3000\n",
     "void main() { o_Color = texture(_MainTex, v_UV) * v_Color * _Color; }\n"},
    {"UI/DefaultGray", "@properties\ntexture _MainTex white\ncolor _Color 1 1 1 1\n@state\nblend alpha\nqueue 3000\n",
     "void main() {\n"
     "    vec4 c = texture(_MainTex, v_UV) * v_Color * _Color;\n"
     "    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
     "    o_Color = vec4(g, g, g, c.a);\n"
     "}\n"},
    // ETC1 has no alpha: the alpha comes from a second texture's red channel.
    {"UI/DefaultETC1",
     "@properties\ntexture _MainTex white\ntexture _AlphaTex white\ncolor _Color 1 1 1 1\n@state\nblend alpha\nqueue 3000\n",
     "uniform sampler2D _AlphaTex;\n"
     "void main() {\n"
     "    vec4 c = vec4(texture(_MainTex, v_UV).rgb, texture(_AlphaTex, v_UV).r);\n"
     "    o_Color = c * v_Color * _Color;\n"
     "}\n"},
    {"UI/DefaultGrayETC1",
     "@properties\ntexture _MainTex white\ntexture _AlphaTex white\ncolor _Color 1 1 1 1\n@state\nblend alpha\nqueue 3000\n",
     "uniform sampler2D _AlphaTex;\n"
     "void main() {\n"
     "    vec4 c = vec4(texture(_MainTex, v_UV).rgb, texture(_AlphaTex, v_UV).r) * v_Color * _Color;\n"
     "    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
     "    o_Color = vec4(g, g, g, c.a);\n"
     "}\n"},
    // Glyph atlases carry coverage in alpha; the colour is the vertex colour.
    {"UI/Default Font", "@properties\ntexture _MainTex white\ncolor _Color 1 1 1 1\n@state\nblend alpha\nqueue 3000\n",
     "void main() { o_Color = vec4(v_Color.rgb * _Color.rgb, v_Color.a * _Color.a * texture(_MainTex, v_UV).a); }\n"},
    {"Sprites/Default", "@properties\ntexture _MainTex white\ncolor _Color 1 1 1 1\n@state\nblend alpha\nqueue 3000\n",
     "void main() { o_Color = texture(_MainTex, v_UV) * v_Color * _Color; }\n"},
    {"Unlit/Texture Color",
     "@properties\ntexture _MainTex white\ncolor _Color 1 1 1 1\n@state\nblend off\nzwrite on\nqueue 2000\n",
     "void main() { o_Color = vec4((texture(_MainTex, v_UV) * _Color).rgb, 1.0); }\n"},
    // A soft round spot: alpha falls off from the quad's centre to its rim.
    {"Particles/Default", "@properties\ntexture _MainTex white\ncolor _Color 1 1 1 1\n@state\nblend alpha\nqueue 3000\n",
     "void main() {\n"
     "    float r = length(v_UV * 2.0 - 1.0);\n"
     "    float spot = 1.0 - smoothstep(0.5, 1.0, r);\n"
     "    vec4 c = texture(_MainTex, v_UV) * v_Color * _Color;\n"
     "    o_Color = vec4(c.rgb, c.a * spot);\n"
     "}\n"},
    {"Hidden/InternalErrorShader", "@properties\n@state\nblend off\nqueue 2000\n",
     "void main() { o_Color = vec4(1.0, 0.0, 1.0, 1.0); }\n"},
};

}  // namespace

const char* BuiltinShaderSource(std::string_view name) {
    // Assembled once per name; the table is small and the strings live forever.
    static std::string sources[std::size(kBuiltins)];
    for (std::size_t i = 0; i < std::size(kBuiltins); ++i) {
        if (name != kBuiltins[i].name) continue;
        if (sources[i].empty())
            sources[i] = std::string(kBuiltins[i].block) + kVertex + kFragmentHead + kBuiltins[i].fragment;
        return sources[i].c_str();
    }
    return nullptr;
}

}  // namespace vanta::render
