@shader Demo/Glow
# Vertex colours brightened towards white by _Glow: the demo's own shader,
# packed as source and compiled when the bundle loads.
@properties
color _Color 1 1 1 1
float _Glow 0.25
@state
blend alpha
@vertex
#version 300 es
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec4 a_Color;
uniform mat4 vanta_MatrixVP;
uniform mat4 vanta_ObjectToWorld;
out vec4 v_Color;
void main() {
    v_Color = a_Color;
    gl_Position = vanta_MatrixVP * (vanta_ObjectToWorld * vec4(a_Position, 1.0));
}
@fragment
#version 300 es
precision mediump float;
in vec4 v_Color;
uniform vec4 _Color;
uniform float _Glow;
out vec4 o_Color;
void main() { o_Color = vec4(mix(v_Color.rgb, vec3(1.0), _Glow), v_Color.a) * _Color; }
