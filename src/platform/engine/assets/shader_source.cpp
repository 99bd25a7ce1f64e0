// Shader source text: an optional "@shader NAME" line (shader files carry their
// name in it), then sections "@properties", "@state", "@vertex" and
// "@fragment", each starting on a line of its own. Properties and state are one
// entry a line ("color _Color 1 1 1 1", "blend alpha"); '#' starts a comment
// there. The stages are GLSL ES 3.00 handed to the driver as written.
#include <sstream>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/asset.h"

namespace vanta::engine {

namespace {

// Being noreturn lets the parsers below end in a call to it without a return value.
[[noreturn]] void Fail(const std::string& shader, int line, const std::string& why) {
    throw FormatException("Shader '" + shader + "' line " + std::to_string(line) + ": " + why);
}

// The index of the word is cast to the enum, so the table must follow the order of
// CompareFunction: "lequal" gives 3.
CompareFunction ParseCompare(const std::string& w, const std::string& shader, int line) {
    static const char* names[] = {"never", "less", "equal", "lequal", "greater", "notequal", "gequal", "always"};
    for (int i = 0; i < 8; ++i)
        if (w == names[i]) return static_cast<CompareFunction>(i);
    Fail(shader, line, "unknown comparison '" + w + "' (never, less, equal, lequal, greater, notequal, gequal, always)");
}

// The table order must follow StencilOp in the same way, so "invert" gives 5.
StencilOp ParseStencilOp(const std::string& w, const std::string& shader, int line) {
    static const char* names[] = {"keep", "zero", "replace", "incr", "decr", "invert"};
    for (int i = 0; i < 6; ++i)
        if (w == names[i]) return static_cast<StencilOp>(i);
    Fail(shader, line, "unknown stencil operation '" + w + "' (keep, zero, replace, incr, decr, invert)");
}

int ParseByte(const std::string& w, const std::string& shader, int line) {
    try {
        std::size_t used = 0;
        // Base 0 takes the radix from the prefix: "255" and "0xff" both give 255, while "010" is
        // octal and gives 8. The check on used refuses trailing text such as "12x". Words that
        // std::stoi rejects by throwing end in the same Fail as values out of range.
        int v = std::stoi(w, &used, 0);
        if (used == w.size() && v >= 0 && v <= 255) return v;
    } catch (const std::exception&) {
    }
    Fail(shader, line, "'" + w + "' is not a number from 0 to 255");
}

}  // namespace

// Parses line by line into local variables and assigns the members only after the whole text has
// been accepted, so a FormatException leaves the shader with its previous source, properties and
// state.
void Shader::SetSource(std::string_view text) {
    enum class Section { None, Properties, State, Vertex, Fragment } section = Section::None;
    std::vector<ShaderProperty> props;
    RenderState state;
    // This value stands when the state section has no queue line.
    int queue = 3000;
    std::string vertex, fragment;
    const std::string& nm = name();

    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string_view trimmed = raw;
        while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
        // Dropping '\r' lets section lines match in files with CRLF line endings.
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t' || trimmed.back() == '\r'))
            trimmed.remove_suffix(1);
        // Section lines are recognised inside the stages too, so no stage line may begin with '@'.
        // Naming a section again reopens it, and a second "@vertex" appends to the text gathered
        // by the first.
        if (!trimmed.empty() && trimmed.front() == '@') {
            // "@shader NAME" is accepted only before the first section and its name is not used
            // here. After "@vertex", for example, it fails as an unknown section.
            if (trimmed == "@properties") section = Section::Properties;
            else if (trimmed == "@state") section = Section::State;
            else if (trimmed == "@vertex") section = Section::Vertex;
            else if (trimmed == "@fragment") section = Section::Fragment;
            else if (trimmed.rfind("@shader ", 0) == 0 && section == Section::None) continue;  // the file's name line
            else Fail(nm, lineNo, "unknown section '" + std::string(trimmed) + "'");
            continue;
        }
        // Stage text is taken from the untrimmed line, before '#' is treated as a comment, so
        // directives such as "#version" survive. The newline removed by getline is put back to
        // keep the line structure for the driver.
        if (section == Section::Vertex) {
            vertex += raw;
            vertex += '\n';
            continue;
        }
        if (section == Section::Fragment) {
            fragment += raw;
            fragment += '\n';
            continue;
        }
        // Without a '#', find returns npos and substr keeps the whole line. "blend alpha # note"
        // leaves two words, and a line holding only a comment leaves none and is skipped.
        std::string_view body = trimmed.substr(0, trimmed.find('#'));
        std::istringstream words{std::string(body)};
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.empty()) continue;
        if (section == Section::None) Fail(nm, lineNo, "text before the first section");

        if (section == Section::Properties) {
            if (w.size() < 2) Fail(nm, lineNo, "a property is a type and a name");
            ShaderProperty p;
            p.name = w[1];
            // Accepts either no defaults or exactly the wanted count. "vector _Offset 1 2 3 4" has
            // six words, so words 2 to 5 fill v[0] to v[3]. The count check comes first because it
            // keeps i - 2 inside the four slots. Components not given stay 0.
            auto numbers = [&](std::size_t want) {
                if (w.size() != 2 && w.size() != 2 + want)
                    Fail(nm, lineNo, "'" + p.name + "' takes " + std::to_string(want) + " default values or none");
                float v[4] = {0, 0, 0, 0};
                for (std::size_t i = 2; i < w.size(); ++i) {
                    try {
                        std::size_t used = 0;
                        v[i - 2] = std::stof(w[i], &used);
                        // Caught just below, so "1.5x" gets the same message as a word that is no
                        // number at all.
                        if (used != w[i].size()) throw std::invalid_argument("trailing");
                    } catch (const std::exception&) {
                        Fail(nm, lineNo, "'" + w[i] + "' is not a number");
                    }
                }
                p.value = {v[0], v[1], v[2], v[3]};
            };
            const std::string& t = w[0];
            if (t == "float") {
                p.type = ShaderPropertyType::Float;
                numbers(1);
            } else if (t == "vector") {
                p.type = ShaderPropertyType::Vector;
                numbers(4);
            } else if (t == "color") {
                p.type = ShaderPropertyType::Color;
                p.value = {1, 1, 1, 1};
                // Called only when values follow, because numbers would otherwise overwrite the
                // white default with zeros.
                if (w.size() > 2) numbers(4);
            } else if (t == "matrix") {
                p.type = ShaderPropertyType::Matrix;
                if (w.size() != 2) Fail(nm, lineNo, "a matrix property has no default (identity)");
            } else if (t == "texture") {
                p.type = ShaderPropertyType::Texture;
                // "texture _Mask" alone gives "white". The name is checked afterwards, so an
                // unknown word fails even though it has been stored.
                p.texture = w.size() > 2 ? w[2] : "white";
                if (w.size() > 3 || (p.texture != "white" && p.texture != "black" && p.texture != "clear"))
                    Fail(nm, lineNo, "a texture defaults to white, black or clear");
            } else if (t == "vectorarray") {
                p.type = ShaderPropertyType::VectorArray;
                if (w.size() != 3) Fail(nm, lineNo, "a vector array names its size");
                try {
                    p.arraySize = std::stoi(w[2]);
                } catch (const std::exception&) {
                    // Zero lies outside the permitted range, so text that does not parse is
                    // reported by the check that follows.
                    p.arraySize = 0;
                }
                if (p.arraySize < 1 || p.arraySize > 256) Fail(nm, lineNo, "a vector array holds 1 to 256 vectors");
            } else {
                Fail(nm, lineNo, "unknown property type '" + t + "' (float, vector, color, matrix, texture, vectorarray)");
            }
            // Names must be unique because FindProperty returns the first match and would hide a
            // second declaration, whatever its type.
            for (const auto& q : props)
                if (q.name == p.name) Fail(nm, lineNo, "'" + p.name + "' is declared twice");
            props.push_back(std::move(p));
            continue;
        }

        // State.
        const std::string& k = w[0];
        // Returns a reference into w, valid while the current line is being handled.
        auto one = [&]() -> const std::string& {
            if (w.size() != 2) Fail(nm, lineNo, "'" + k + "' takes one value");
            return w[1];
        };
        // Unlike properties, a state may be repeated: each line assigns over the earlier value, so
        // the last one wins. States not mentioned keep the defaults of RenderState.
        if (k == "blend") {
            const std::string& v = one();
            if (v == "off") state.blend = BlendMode::Off;
            else if (v == "alpha") state.blend = BlendMode::Alpha;
            else if (v == "premultiplied") state.blend = BlendMode::Premultiplied;
            else if (v == "additive") state.blend = BlendMode::Additive;
            else Fail(nm, lineNo, "blend is off, alpha, premultiplied or additive");
        } else if (k == "cull") {
            const std::string& v = one();
            if (v == "off") state.cull = CullMode::Off;
            else if (v == "front") state.cull = CullMode::Front;
            else if (v == "back") state.cull = CullMode::Back;
            else Fail(nm, lineNo, "cull is off, front or back");
        } else if (k == "zwrite") {
            const std::string& v = one();
            if (v != "on" && v != "off") Fail(nm, lineNo, "zwrite is on or off");
            state.depthWrite = v == "on";
        } else if (k == "ztest") {
            state.depthTest = ParseCompare(one(), nm, lineNo);
        } else if (k == "queue") {
            try {
                queue = std::stoi(one());
            } catch (const std::exception&) {
                Fail(nm, lineNo, "queue is a number");
            }
        } else if (k == "stencil") {
            // stencil REF COMPARE PASS [FAIL [DEPTHFAIL [READMASK WRITEMASK]]]
            if (w.size() < 4 || w.size() == 7 || w.size() > 8) Fail(nm, lineNo, "stencil takes ref, compare, pass [fail [zfail [readmask writemask]]]");
            // Only 4, 5, 6 or 8 words get this far. Seven would give a read mask without its write
            // mask. "stencil 1 equal keep" has four words and leaves both failure operations and
            // both masks as they were.
            state.stencil.enabled = true;
            state.stencil.reference = static_cast<std::uint8_t>(ParseByte(w[1], nm, lineNo));
            state.stencil.compare = ParseCompare(w[2], nm, lineNo);
            state.stencil.pass = ParseStencilOp(w[3], nm, lineNo);
            if (w.size() > 4) state.stencil.fail = ParseStencilOp(w[4], nm, lineNo);
            if (w.size() > 5) state.stencil.depthFail = ParseStencilOp(w[5], nm, lineNo);
            if (w.size() > 7) {
                state.stencil.readMask = static_cast<std::uint8_t>(ParseByte(w[6], nm, lineNo));
                state.stencil.writeMask = static_cast<std::uint8_t>(ParseByte(w[7], nm, lineNo));
            }
        } else {
            Fail(nm, lineNo, "unknown state '" + k + "' (blend, cull, zwrite, ztest, queue, stencil)");
        }
    }
    // A section line with nothing after it counts as missing, but one blank line below it is
    // enough to pass, since that adds a newline. The line number reported is that of the last line
    // read.
    if (vertex.empty()) Fail(nm, lineNo, "no @vertex section");
    if (fragment.empty()) Fail(nm, lineNo, "no @fragment section");

    m_Vertex = std::move(vertex);
    m_Fragment = std::move(fragment);
    m_Properties = std::move(props);
    m_State = state;
    m_Queue = queue;
    // The version rises once per accepted source, after the members are replaced, and the callback
    // runs last so that it sees the new source and version together.
    ++m_Version;
    if (onSourceSet) onSourceSet(*this);
}

// Matches the exact name. The pointer refers into m_Properties, so it must not be kept across a
// later SetSource, which replaces that list.
const ShaderProperty* Shader::FindProperty(std::string_view n) const {
    for (const auto& p : m_Properties)
        if (p.name == n) return &p;
    return nullptr;
}

}  // namespace vanta::engine
