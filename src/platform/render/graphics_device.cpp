#include "platform/render/graphics_device.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/screen.h"
#include "platform/render/camera.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderers.h"

namespace vanta::render {

using engine::Material;
using engine::Mesh;
using engine::ObjRef;
using engine::Shader;
using engine::Texture;

namespace {
GraphicsDevice* g_Current = nullptr;
}  // namespace

struct GraphicsDevice::Uniform {
    std::string name;  // without "[0]"
    GLenum type = 0;
    GLint location = -1;
    GLint size = 1;
    int unit = -1;  // samplers
};

struct GraphicsDevice::Program {
    ObjRef<Shader> shader;
    std::uint32_t version = 0;
    GLuint id = 0;
    bool failed = false;
    GLint viewProj = -1;
    GLint model = -1;
    std::vector<Uniform> uniforms;
};

struct GraphicsDevice::GpuTexture {
    ObjRef<Texture> texture;
    std::uint32_t version = 0;
    GLuint id = 0;
    GLuint fbo = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
};

struct GraphicsDevice::GpuMesh {
    ObjRef<Mesh> mesh;
    std::uint32_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::size_t vboBytes = 0, iboBytes = 0;
    bool wideIndices = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> subMeshes;  // first index, count
};

GraphicsDevice* GraphicsDevice::current() noexcept { return g_Current; }

namespace {

GLuint MakeSolid(Color32 c, std::uint64_t& created) {
    GLuint t = 0;
    glGenTextures(1, &t);
    ++created;
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &c);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

void SetupVertexLayout() {
    const GLsizei stride = sizeof(BatchVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, uv0)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, uv1)));
}

GLenum Compare(engine::CompareFunction f) {
    static const GLenum map[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return map[static_cast<int>(f)];
}

GLenum StencilOpOf(engine::StencilOp o) {
    static const GLenum map[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
    return map[static_cast<int>(o)];
}

std::string StageLog(GLuint obj, bool program) {
    GLint len = 0;
    if (program)
        glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &len);
    else
        glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<std::size_t>(std::max(len, 1)), '\0');
    if (program)
        glGetProgramInfoLog(obj, len, nullptr, log.data());
    else
        glGetShaderInfoLog(obj, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

}  // namespace

GraphicsDevice::GraphicsDevice(std::unique_ptr<GpuContext> context) : m_Context(std::move(context)) {
    if (g_Current) throw InvalidOperationException("A graphics device exists already.");
    if (!m_Context) throw ArgumentNullException("context");
    m_Context->MakeCurrent();
    g_Current = this;
    m_White = MakeSolid({255, 255, 255, 255}, m_Counters.objectsCreated);
    m_Black = MakeSolid({0, 0, 0, 255}, m_Counters.objectsCreated);
    m_Clear = MakeSolid({0, 0, 0, 0}, m_Counters.objectsCreated);
    glGenVertexArrays(1, &m_BatchVao);
    glGenBuffers(1, &m_BatchVbo);
    glGenBuffers(1, &m_BatchIbo);
    m_Counters.objectsCreated += 3;
    glBindVertexArray(m_BatchVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_BatchVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_BatchIbo);
    SetupVertexLayout();
    glBindVertexArray(0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CCW);

    // Shaders loaded from now on compile at load; built-ins compile here.
    Shader::onSourceSet = [](Shader& s) {
        if (g_Current) g_Current->Compile(s);
    };
    for (const char* name : {"UI/Default", "UI/DefaultETC1", "UI/DefaultGray", "UI/DefaultGrayETC1", "UI/Default Font",
                             "Sprites/Default", "Unlit/Texture Color", "Particles/Default"}) {
        if (Shader* s = Shader::Find(name)) {
            try {
                ProgramFor(*s);
            } catch (const std::exception& e) {
                engine::Log::Error(e.what());
            }
        }
    }
    m_RenderHook = vanta::Action([this] { Render(); });
    set_attached(true);
}

void GraphicsDevice::set_attached(bool v) {
    if (v == m_Attached) return;
    m_Attached = v;
    if (v)
        engine::Engine::onRender.Add(m_RenderHook);
    else
        engine::Engine::onRender.Remove(m_RenderHook);
}

GraphicsDevice::~GraphicsDevice() {
    set_attached(false);
    Shader::onSourceSet = nullptr;
    m_Context->MakeCurrent();
    for (auto& [k, p] : m_Programs)
        if (p->id) glDeleteProgram(p->id);
    for (auto& [k, t] : m_Textures) {
        glDeleteTextures(1, &t->id);
        if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
        if (t->depth) glDeleteRenderbuffers(1, &t->depth);
    }
    for (auto& [k, m] : m_Meshes) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ibo);
    }
    GLuint solids[] = {m_White, m_Black, m_Clear};
    glDeleteTextures(3, solids);
    glDeleteVertexArrays(1, &m_BatchVao);
    glDeleteBuffers(1, &m_BatchVbo);
    glDeleteBuffers(1, &m_BatchIbo);
    g_Current = nullptr;
}

// --- shaders -----------------------------------------------------------------

void GraphicsDevice::Compile(Shader& shader) {
    auto& slot = m_Programs[&shader];
    if (!slot) slot = std::make_unique<Program>();
    Program& p = *slot;
    if (p.id) glDeleteProgram(p.id);
    p = Program{};
    p.shader = &shader;
    p.version = shader.version();
    p.failed = true;  // until linked

    auto stage = [&](GLenum type, const std::string& src, const char* what) {
        GLuint s = glCreateShader(type);
        const char* text = src.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            std::string log = StageLog(s, false);
            glDeleteShader(s);
            throw ShaderException("Shader '" + shader.name() + "': the " + what + " stage does not compile: " + log);
        }
        return s;
    };
    GLuint vs = stage(GL_VERTEX_SHADER, shader.vertexSource(), "vertex");
    GLuint fs = 0;
    try {
        fs = stage(GL_FRAGMENT_SHADER, shader.fragmentSource(), "fragment");
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint prog = glCreateProgram();
    ++m_Counters.objectsCreated;
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    // For stages that do not say where their inputs are.
    glBindAttribLocation(prog, 0, "a_Position");
    glBindAttribLocation(prog, 1, "a_Normal");
    glBindAttribLocation(prog, 2, "a_Color");
    glBindAttribLocation(prog, 3, "a_TexCoord0");
    glBindAttribLocation(prog, 4, "a_TexCoord1");
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log = StageLog(prog, true);
        glDeleteProgram(prog);
        throw ShaderException("Shader '" + shader.name() + "' does not link: " + log);
    }
    p.id = prog;
    p.failed = false;
    p.viewProj = glGetUniformLocation(prog, "vanta_MatrixVP");
    p.model = glGetUniformLocation(prog, "vanta_ObjectToWorld");
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    glUseProgram(prog);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        Uniform u;
        glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof name, &len, &u.size, &u.type, name);
        u.name.assign(name, static_cast<std::size_t>(len));
        if (u.name.size() > 3 && u.name.compare(u.name.size() - 3, 3, "[0]") == 0) u.name.resize(u.name.size() - 3);
        if (u.name.rfind("vanta_", 0) == 0) continue;
        u.location = glGetUniformLocation(prog, u.name.c_str());
        if (u.location < 0) continue;
        if (u.type == GL_SAMPLER_2D) {
            u.unit = unit++;
            glUniform1i(u.location, u.unit);
        }
        p.uniforms.push_back(std::move(u));
    }
}

GraphicsDevice::Program* GraphicsDevice::ProgramFor(Shader& s) {
    auto it = m_Programs.find(&s);
    if (it != m_Programs.end() && it->second->shader.get() == &s && it->second->version == s.version() &&
        (it->second->id || it->second->failed))
        return it->second->failed ? nullptr : it->second.get();
    if (!s.hasSource()) {
        const char* builtin = BuiltinShaderSource(s.name());
        if (!builtin) {
            auto& slot = m_Programs[&s];
            slot = std::make_unique<Program>();
            slot->shader = &s;
            slot->version = s.version();
            slot->failed = true;
            engine::Log::Error("Shader '" + s.name() + "' has no source; materials using it are not drawn.");
            return nullptr;
        }
        s.SetSource(builtin);  // compiles through onSourceSet
        return ProgramFor(s);
    }
    Compile(s);
    return m_Programs[&s].get();
}

// --- textures ----------------------------------------------------------------

GraphicsDevice::GpuTexture* GraphicsDevice::Upload(Texture& t) {
    auto& slot = m_Textures[&t];
    if (slot && slot->texture.get() != &t) {
        // A dead texture's slot whose address a new one took over.
        glDeleteTextures(1, &slot->id);
        if (slot->fbo) glDeleteFramebuffers(1, &slot->fbo);
        if (slot->depth) glDeleteRenderbuffers(1, &slot->depth);
        slot.reset();
        --m_Counters.liveTextures;
    }
    if (!slot) {
        slot = std::make_unique<GpuTexture>();
        slot->texture = &t;
        glGenTextures(1, &slot->id);
        ++m_Counters.objectsCreated;
        slot->version = ~0u;
        ++m_Counters.liveTextures;
    }
    GpuTexture& g = *slot;
    auto* t2 = dynamic_cast<engine::Texture2D*>(&t);
    if (auto* rt = dynamic_cast<RenderTexture*>(&t)) {
        if (g.fbo) return &g;
        glBindTexture(GL_TEXTURE_2D, g.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt->width(), rt->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &g.fbo);
        glGenRenderbuffers(1, &g.depth);
        m_Counters.objectsCreated += 2;
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, rt->width(), rt->height());
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.id, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        g.width = rt->width();
        g.height = rt->height();
        return &g;
    }
    if (!t2) {
        // A texture without pixels (a size only) samples as white.
        if (g.version == ~0u) {
            glBindTexture(GL_TEXTURE_2D, g.id);
            Color32 white{255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            g.version = 0;
        }
        return &g;
    }
    if (g.version == t2->version()) return &g;
    ++m_Counters.uploads;
    glBindTexture(GL_TEXTURE_2D, g.id);
    int w = std::max(t2->width(), 1), h = std::max(t2->height(), 1);
    Color32 white{255, 255, 255, 255};
    const void* px = t2->pixels().empty() ? static_cast<const void*>(&white) : t2->pixels().data();
    if (t2->pixels().empty()) w = h = 1;
    if (w == g.width && h == g.height)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    g.width = w;
    g.height = h;
    bool mips = t2->mipmaps() || t2->filterMode() == engine::FilterMode::Trilinear;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint mag = t2->filterMode() == engine::FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (mips)
        min = t2->filterMode() == engine::FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : t2->filterMode() == engine::FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                                 : GL_LINEAR_MIPMAP_LINEAR;
    GLint wrap = t2->wrapMode() == engine::TextureWrapMode::Repeat  ? GL_REPEAT
                 : t2->wrapMode() == engine::TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                                     : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t2->version();
    return &g;
}

unsigned GraphicsDevice::TextureFor(Texture* t, const std::string& fallback) {
    if (t && t->alive()) return Upload(*t)->id;
    if (fallback == "black") return m_Black;
    if (fallback == "clear") return m_Clear;
    return m_White;
}

std::vector<Color32> GraphicsDevice::ReadTexture(Texture& texture) {
    GpuTexture* g = Upload(texture);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g->id, 0);
    std::vector<Color32> out(static_cast<std::size_t>(g->width) * g->height);
    glReadPixels(0, 0, g->width, g->height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return out;
}

// --- meshes --------------------------------------------------------------------

GraphicsDevice::GpuMesh* GraphicsDevice::MeshFor(const Mesh& m) {
    auto& slot = m_Meshes[&m];
    if (slot && slot->mesh.get() != &m) {
        glDeleteVertexArrays(1, &slot->vao);
        glDeleteBuffers(1, &slot->vbo);
        glDeleteBuffers(1, &slot->ibo);
        slot.reset();
        --m_Counters.liveMeshes;
    }
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        slot->mesh = const_cast<Mesh*>(&m);
        glGenVertexArrays(1, &slot->vao);
        glGenBuffers(1, &slot->vbo);
        glGenBuffers(1, &slot->ibo);
        m_Counters.objectsCreated += 3;
        ++m_Counters.liveMeshes;
        glBindVertexArray(slot->vao);
        glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ibo);
        SetupVertexLayout();
        glBindVertexArray(0);
        slot->version = m.version() - 1;
    }
    GpuMesh& g = *slot;
    if (g.version == m.version()) return &g;
    ++m_Counters.uploads;
    // Object-space vertices in the batch layout, so every shader reads any mesh.
    const auto& pos = m.vertices();
    const auto& nrm = m.normals();
    const auto& col = m.colors32();
    const auto& uv0 = m.GetUVs(0);
    const auto& uv1 = m.GetUVs(1);
    std::vector<BatchVertex> verts(pos.size());
    for (std::size_t i = 0; i < pos.size(); ++i) {
        BatchVertex& v = verts[i];
        v.position[0] = pos[i].x;
        v.position[1] = pos[i].y;
        v.position[2] = pos[i].z;
        Vector3 n = i < nrm.size() ? nrm[i] : Vector3{0, 0, -1};
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
        Color32 c = i < col.size() ? col[i] : Color32(255, 255, 255, 255);
        std::memcpy(v.color, &c, 4);
        v.uv0[0] = i < uv0.size() ? uv0[i].x : 0;
        v.uv0[1] = i < uv0.size() ? uv0[i].y : 0;
        v.uv1[0] = i < uv1.size() ? uv1[i].x : 0;
        v.uv1[1] = i < uv1.size() ? uv1[i].y : 0;
    }
    // 16-bit indices while every vertex is reachable with them.
    g.wideIndices = pos.size() > 65535;
    std::vector<std::uint8_t> idx;
    g.subMeshes.clear();
    std::size_t width = g.wideIndices ? 4 : 2;
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& tris = m.GetTriangles(s);
        g.subMeshes.push_back({static_cast<std::uint32_t>(idx.size() / width), static_cast<std::uint32_t>(tris.size())});
        for (std::int32_t t : tris) {
            if (g.wideIndices) {
                auto u = static_cast<std::uint32_t>(t);
                idx.insert(idx.end(), reinterpret_cast<std::uint8_t*>(&u), reinterpret_cast<std::uint8_t*>(&u) + 4);
            } else {
                auto u = static_cast<std::uint16_t>(t);
                idx.insert(idx.end(), reinterpret_cast<std::uint8_t*>(&u), reinterpret_cast<std::uint8_t*>(&u) + 2);
            }
        }
    }
    glBindVertexArray(g.vao);
    std::size_t vbytes = verts.size() * sizeof(BatchVertex);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Kept storage while the new data fits: dynamic meshes update in place.
    if (vbytes > g.vboBytes || g.vboBytes == 0) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(vbytes, 1)), verts.data(),
                     m.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        g.vboBytes = std::max<std::size_t>(vbytes, 1);
        ++m_Counters.bufferAllocations;
    } else if (vbytes) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), verts.data());
    }
    if (idx.size() > g.iboBytes || g.iboBytes == 0) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(idx.size(), 1)), idx.data(),
                     m.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        g.iboBytes = std::max<std::size_t>(idx.size(), 1);
        ++m_Counters.bufferAllocations;
    } else if (!idx.empty()) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(idx.size()), idx.data());
    }
    glBindVertexArray(0);
    g.version = m.version();
    return &g;
}

// --- frame -------------------------------------------------------------------

void GraphicsDevice::Sweep() {
    for (auto it = m_Textures.begin(); it != m_Textures.end();) {
        if (!it->second->texture) {
            glDeleteTextures(1, &it->second->id);
            if (it->second->fbo) glDeleteFramebuffers(1, &it->second->fbo);
            if (it->second->depth) glDeleteRenderbuffers(1, &it->second->depth);
            it = m_Textures.erase(it);
            --m_Counters.liveTextures;
        } else {
            ++it;
        }
    }
    for (auto it = m_Meshes.begin(); it != m_Meshes.end();) {
        if (!it->second->mesh) {
            glDeleteVertexArrays(1, &it->second->vao);
            glDeleteBuffers(1, &it->second->vbo);
            glDeleteBuffers(1, &it->second->ibo);
            it = m_Meshes.erase(it);
            --m_Counters.liveMeshes;
        } else {
            ++it;
        }
    }
    for (auto it = m_Programs.begin(); it != m_Programs.end();) {
        if (!it->second->shader) {
            if (it->second->id) glDeleteProgram(it->second->id);
            it = m_Programs.erase(it);
        } else {
            ++it;
        }
    }
    m_Counters.livePrograms = 0;
    for (auto& [k, p] : m_Programs)
        if (p->id) ++m_Counters.livePrograms;
}

void GraphicsDevice::ApplyState(const engine::RenderState& s) {
    switch (s.blend) {
        case engine::BlendMode::Off:
            glDisable(GL_BLEND);
            break;
        case engine::BlendMode::Alpha:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case engine::BlendMode::Premultiplied:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case engine::BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
    }
    if (s.cull == engine::CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(s.cull == engine::CullMode::Front ? GL_FRONT : GL_BACK);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(Compare(s.depthTest));
    glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (s.stencil.enabled) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(Compare(s.stencil.compare), s.stencil.reference, s.stencil.readMask);
        glStencilMask(s.stencil.writeMask);
        glStencilOp(StencilOpOf(s.stencil.fail), StencilOpOf(s.stencil.depthFail), StencilOpOf(s.stencil.pass));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
}

bool GraphicsDevice::BindMaterial(Material& m, Texture* mainTexture, const Matrix4x4& viewProj, const Matrix4x4& model) {
    Shader* s = m.shader();
    if (!s || !s->alive()) return false;
    Program* p = nullptr;
    try {
        p = ProgramFor(*s);
    } catch (const ShaderException& e) {
        engine::Log::Error(e.what());
        p = nullptr;
    }
    if (!p) return false;
    glUseProgram(p->id);
    if (p->viewProj >= 0) glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, &viewProj.m00);
    if (p->model >= 0) glUniformMatrix4fv(p->model, 1, GL_FALSE, &model.m00);
    for (const Uniform& u : p->uniforms) {
        const engine::ShaderProperty* def = s->FindProperty(u.name);
        switch (u.type) {
            case GL_FLOAT: {
                auto it = m.floats().find(u.name);
                float v = it != m.floats().end() ? it->second : (def ? def->value.x : 0.0f);
                glUniform1f(u.location, v);
                break;
            }
            case GL_FLOAT_VEC4: {
                if (u.size > 1) {
                    const auto& arr = m.GetVectorArray(u.name);
                    if (!arr.empty())
                        glUniform4fv(u.location, std::min<GLsizei>(u.size, static_cast<GLsizei>(arr.size())), &arr[0].x);
                    break;
                }
                auto it = m.vectors().find(u.name);
                Vector4 v = it != m.vectors().end() ? it->second : (def ? def->value : Vector4{});
                glUniform4f(u.location, v.x, v.y, v.z, v.w);
                break;
            }
            case GL_FLOAT_VEC2:
            case GL_FLOAT_VEC3: {
                auto it = m.vectors().find(u.name);
                Vector4 v = it != m.vectors().end() ? it->second : (def ? def->value : Vector4{});
                if (u.type == GL_FLOAT_VEC2)
                    glUniform2f(u.location, v.x, v.y);
                else
                    glUniform3f(u.location, v.x, v.y, v.z);
                break;
            }
            case GL_INT:
            case GL_BOOL: {
                auto it = m.floats().find(u.name);
                float v = it != m.floats().end() ? it->second : (def ? def->value.x : 0.0f);
                glUniform1i(u.location, static_cast<GLint>(v));
                break;
            }
            case GL_FLOAT_MAT4: {
                Matrix4x4 v = m.GetMatrix(u.name);
                glUniformMatrix4fv(u.location, 1, GL_FALSE, &v.m00);
                break;
            }
            case GL_SAMPLER_2D: {
                Texture* t = (mainTexture && u.name == "_MainTex") ? mainTexture : m.GetTexture(u.name);
                GLuint id = TextureFor(t, def ? def->texture : std::string("white"));
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
                glBindTexture(GL_TEXTURE_2D, id);
                break;
            }
            default:
                break;  // other uniform types keep the driver's default
        }
    }
    glActiveTexture(GL_TEXTURE0);
    ApplyState(m.renderState());
    return true;
}

void GraphicsDevice::DrawBatchBuffers(const DrawList& list) {
    glBindVertexArray(m_BatchVao);
    std::size_t vbytes = list.vertices().size() * sizeof(BatchVertex);
    std::size_t ibytes = list.indices().size() * sizeof(std::uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, m_BatchVbo);
    if (vbytes > m_BatchVboBytes) {
        // Doubling: a steady scene stops growing the buffer after a frame or two.
        m_BatchVboBytes = std::max(vbytes, m_BatchVboBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_BatchVboBytes), nullptr, GL_STREAM_DRAW);
        ++m_Counters.bufferAllocations;
    }
    if (vbytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), list.vertices().data());
    if (ibytes > m_BatchIboBytes) {
        m_BatchIboBytes = std::max(ibytes, m_BatchIboBytes * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_BatchIboBytes), nullptr, GL_STREAM_DRAW);
        ++m_Counters.bufferAllocations;
    }
    if (ibytes) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), list.indices().data());
}

void GraphicsDevice::Submit(const DrawList& list, const Matrix4x4& viewProj) {
    m_Stats.skipped += list.skipped();
    bool uploaded = false;
    for (const Batch& b : list.batches()) {
        if (b.mesh) {
            GpuMesh* g = MeshFor(*b.mesh);
            if (static_cast<std::size_t>(b.subMesh) >= g->subMeshes.size() || g->subMeshes[b.subMesh].second == 0) continue;
            if (!BindMaterial(*b.material, b.texture, viewProj, b.matrix)) {
                m_Stats.skipped += b.items;
                continue;
            }
            glBindVertexArray(g->vao);
            auto [first, count] = g->subMeshes[b.subMesh];
            std::size_t width = g->wideIndices ? 4 : 2;
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), g->wideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(first * width));
            ++m_Stats.drawCalls;
            m_Stats.items += b.items;
            uploaded = false;  // the batch VAO must be bound again
            continue;
        }
        if (b.indexCount == 0) continue;
        if (!BindMaterial(*b.material, b.texture, viewProj, Matrix4x4::identity())) {
            m_Stats.skipped += b.items;
            continue;
        }
        if (!uploaded) {
            DrawBatchBuffers(list);
            uploaded = true;
        } else {
            glBindVertexArray(m_BatchVao);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::size_t>(b.firstIndex) * 4));
        ++m_Stats.drawCalls;
        m_Stats.items += b.items;
    }
    glBindVertexArray(0);
}

unsigned GraphicsDevice::BindTarget(RenderTexture* target) {
    if (target && target->alive()) {
        GpuTexture* g = Upload(*target);
        glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
        return g->fbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return 0;
}

void GraphicsDevice::Collect(Camera& cam, DrawList& list) const {
    engine::Transform* t = cam.transform();
    list.Begin(t->position(), t->forward());
    list.SetView(t->up(), cam.orthographic());
    int mask = cam.cullingMask();
    for (Renderer* r : Renderer::enabledRenderers()) {
        int layer = r->sceneObject()->layer();
        if (layer < 0 || layer > 31 || !((static_cast<unsigned>(mask) >> layer) & 1u)) continue;
        r->Collect(list);
    }
    for (const QueuedDraw& d : m_Queued)
        if (d.mesh && d.material) list.AddMesh(d.material.get(), d.mesh.get(), d.subMesh, d.matrix);
    if (!onCollect.empty()) onCollect.Invoke(&cam, &list);
    list.Build(m_Batching);
}

void GraphicsDevice::RenderCamera(Camera& cam) {
    BindTarget(cam.targetTexture());
    Rect px = cam.pixelRect();
    GLint x = static_cast<GLint>(px.x), y = static_cast<GLint>(px.y);
    GLsizei w = static_cast<GLsizei>(px.width), h = static_cast<GLsizei>(px.height);
    if (w <= 0 || h <= 0) return;
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    Color bg = cam.backgroundColor();
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    switch (cam.clearFlags()) {
        case CameraClearFlags::SolidColor:
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    glDisable(GL_SCISSOR_TEST);

    Matrix4x4 vp = cam.projectionMatrix() * cam.worldToCameraMatrix();
    Collect(cam, m_List);
    Submit(m_List, vp);
    ++m_Stats.cameras;

    m_CurrentViewProj = vp;
    m_HaveCurrentViewProj = true;
    if (!Camera::onPostRender.empty()) {
        try {
            Camera::onPostRender.Invoke(&cam);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Camera.onPostRender: ") + e.what());
        }
    }
    m_HaveCurrentViewProj = false;
}

void GraphicsDevice::Render() {
    m_Context->MakeCurrent();
    m_Context->Resize(engine::Screen::width(), engine::Screen::height());
    m_Stats = {};
    Sweep();
    // The screen starts each frame black: what no camera clears (none at all, or
    // only depth-only ones) shows black rather than whatever the buffer held.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m_Context->width(), m_Context->height());
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (Camera* cam : Camera::allCameras()) RenderCamera(*cam);
    m_Queued.clear();
    if (!onCollectOverlay.empty()) {
        float w = static_cast<float>(m_Context->width()), h = static_cast<float>(m_Context->height());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, m_Context->width(), m_Context->height());
        glDepthMask(GL_TRUE);  // the last draw may have left depth writes off
        glClear(GL_DEPTH_BUFFER_BIT);
        m_List.Begin({0, 0, -1}, {0, 0, 1});
        onCollectOverlay.Invoke(&m_List);
        m_List.Build(m_Batching);
        Submit(m_List, Matrix4x4::Ortho(0, w, 0, h, -100, 100));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GraphicsDevice::DrawMeshNow(const Mesh* mesh, int subMesh, Material* material, const Matrix4x4& matrix) {
    if (!mesh || !mesh->alive() || !material || !material->alive()) return;
    if (subMesh < 0 || subMesh >= mesh->subMeshCount()) return;
    Matrix4x4 vp = Matrix4x4::identity();
    if (m_HaveCurrentViewProj) {
        vp = m_CurrentViewProj;
    } else if (Camera* c = Camera::main()) {
        vp = c->projectionMatrix() * c->worldToCameraMatrix();
    }
    m_Context->MakeCurrent();
    // From the mesh's own buffers: the batch buffers may hold the list being drawn.
    GpuMesh* g = MeshFor(*mesh);
    if (g->subMeshes[subMesh].second == 0 || !BindMaterial(*material, nullptr, vp, matrix)) return;
    glBindVertexArray(g->vao);
    auto [first, count] = g->subMeshes[subMesh];
    std::size_t width = g->wideIndices ? 4 : 2;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), g->wideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(first * width));
    glBindVertexArray(0);
    ++m_Stats.drawCalls;
}

void GraphicsDevice::DrawMesh(const Mesh* mesh, int subMesh, Material* material, const Matrix4x4& matrix) {
    if (!mesh || !material) return;
    m_Queued.push_back({ObjRef<Mesh>(const_cast<Mesh*>(mesh)), ObjRef<Material>(material), subMesh, matrix});
}

std::vector<Color32> GraphicsDevice::ReadPixels() const {
    m_Context->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    int w = m_Context->width(), h = m_Context->height();
    std::vector<Color32> out(static_cast<std::size_t>(w) * h);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

std::vector<Color32> GraphicsDevice::ReadPixels(RenderTexture& texture) {
    m_Context->MakeCurrent();
    GpuTexture* g = Upload(texture);
    glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
    std::vector<Color32> out(static_cast<std::size_t>(g->width) * g->height);
    glReadPixels(0, 0, g->width, g->height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
}

}  // namespace vanta::render
