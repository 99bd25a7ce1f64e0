// Shader source text: the property block, render state and stages, and the
// errors that name the shader and the line. No GPU needed.
#include "platform/engine/assets/asset.h"
#include "render_fixture.h"

namespace vanta::render::test {
namespace {

using engine::Shader;

// The smallest pair of stages that SetSource accepts. Appended to a snippet, it leaves the snippet
// as the sole possible cause of an error.
constexpr const char* kStages = "@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";

TEST_F(RenderTest, ShaderSourceReadsPropertiesStateAndStages) {
    Shader* s = Shader::Create("Test/Full");
    // The stencil line is read by position: reference 3, comparison equal, replace on pass, keep,
    // incr on depth failure, then the read mask 0x0f and the write mask 0xf0. Swapping two words
    // changes their meaning without making the line invalid.
    s->SetSource(std::string("@shader Test/Full\n@properties\n# comment\nfloat _A 0.5\nvector _V 1 2 3 4\ncolor _C\n"
                             "matrix _M\ntexture _T black\nvectorarray _NumVars 100\n@state\nblend additive\ncull back\n"
                             "zwrite on\nztest always\nqueue 2450\nstencil 3 equal replace keep incr 0x0f 0xf0\n") +
                 kStages);
    // Six declarations; the line starting with # is not counted. ASSERT stops the test here,
    // before the lookups below dereference their results.
    ASSERT_EQ(s->properties().size(), 6u);
    EXPECT_FLOAT_EQ(s->FindProperty("_A")->value.x, 0.5f);
    // w is the last of "1 2 3 4", so reading 4 shows that all the defaults were consumed in order.
    EXPECT_FLOAT_EQ(s->FindProperty("_V")->value.w, 4);
    EXPECT_FLOAT_EQ(s->FindProperty("_C")->value.x, 1);  // colours default to white
    EXPECT_EQ(s->FindProperty("_T")->texture, "black");
    EXPECT_EQ(s->FindProperty("_NumVars")->arraySize, 100);
    EXPECT_EQ(s->FindProperty("_M")->type, engine::ShaderPropertyType::Matrix);
    const auto& st = s->renderState();
    EXPECT_EQ(st.blend, engine::BlendMode::Additive);
    EXPECT_EQ(st.cull, engine::CullMode::Back);
    EXPECT_TRUE(st.depthWrite);
    EXPECT_EQ(st.depthTest, engine::CompareFunction::Always);
    // The queue is written in the @state block but read from the shader, not from its render
    // state.
    EXPECT_EQ(s->renderQueue(), 2450);
    EXPECT_TRUE(st.stencil.enabled);
    EXPECT_EQ(st.stencil.reference, 3);
    EXPECT_EQ(st.stencil.compare, engine::CompareFunction::Equal);
    EXPECT_EQ(st.stencil.pass, engine::StencilOp::Replace);
    EXPECT_EQ(st.stencil.depthFail, engine::StencilOp::IncrementSaturate);
    EXPECT_EQ(st.stencil.readMask, 0x0f);
    EXPECT_EQ(st.stencil.writeMask, 0xf0);
    // The stage text starts after the @vertex line and stops before @fragment; neither directive
    // reaches the compiler.
    EXPECT_EQ(s->vertexSource(), "void main() {}\n");
    // A material without its own state uses the shader's; its own wins.
    engine::Material* m = engine::Material::Create(s);
    EXPECT_EQ(m->renderState().blend, engine::BlendMode::Additive);
    engine::RenderState own;
    own.blend = engine::BlendMode::Off;
    m->set_renderState(own);
    EXPECT_EQ(m->renderState().blend, engine::BlendMode::Off);
    // Dropping the material's own state makes it read the shader's again, so the additive blend
    // returns without being set.
    m->ResetRenderState();
    EXPECT_EQ(m->renderState().blend, engine::BlendMode::Additive);
}

// One row of the error table: name becomes the test's suffix, text is the source to refuse, and
// says is a fragment the message must contain.
struct BadSource {
    const char* name;
    std::string text;
    const char* says;
};

// Joins the render fixture with a parameter, so the test body runs once per row with a fresh
// fixture.
class ShaderSourceErrors : public RenderTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(ShaderSourceErrors, NameTheShaderAndLineAndChangeNothing) {
    Shader* s = Shader::Create("Test/Bad");
    // A valid source goes in first, so that there is a property and a version for the refused one
    // to leave alone.
    s->SetSource(std::string("@properties\nfloat _Keep 1\n") + kStages);
    std::uint32_t version = s->version();
    try {
        s->SetSource(GetParam().text);
        // Reached when SetSource returns without throwing; FAIL then ends the test, so a source
        // accepted by mistake cannot pass unnoticed.
        FAIL() << "accepted";
    } catch (const FormatException& e) {
        std::string what = e.what();
        // Checks the fixed start of the message but not the line number, which differs from row to
        // row.
        EXPECT_NE(what.find("Shader 'Test/Bad' line"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().says), std::string::npos) << what;
    }
    // A refused source must leave no trace: an unchanged version means nothing has to be rebuilt,
    // and _Keep still being there shows that the old property list was not cleared before parsing
    // failed.
    EXPECT_EQ(s->version(), version);
    ASSERT_NE(s->FindProperty("_Keep"), nullptr);
}

// Each row holds one mistake. The first two leave out a stage; the others append kStages so that a
// missing stage cannot be what gets reported. Limits are tested just outside or well beyond the
// range, such as array size 0 against 1 to 256 and stencil reference 300 against 0 to 255.
const BadSource kBad[] = {
    {"no_vertex", "@fragment\nvoid main() {}\n", "no @vertex"},
    {"no_fragment", "@vertex\nvoid main() {}\n", "no @fragment"},
    {"unknown_section", std::string("@geometry\n") + kStages, "unknown section"},
    {"text_before_sections", std::string("float _A 1\n") + kStages, "before the first section"},
    {"unknown_type", std::string("@properties\nint _A 1\n") + kStages, "unknown property type"},
    {"bad_number", std::string("@properties\nfloat _A x\n") + kStages, "not a number"},
    {"wrong_count", std::string("@properties\nvector _A 1 2\n") + kStages, "takes 4 default values"},
    {"twice", std::string("@properties\nfloat _A\nfloat _A\n") + kStages, "declared twice"},
    {"array_size", std::string("@properties\nvectorarray _N 0\n") + kStages, "1 to 256"},
    {"texture_default", std::string("@properties\ntexture _T grey\n") + kStages, "white, black or clear"},
    {"blend", std::string("@state\nblend maybe\n") + kStages, "blend is"},
    {"compare", std::string("@state\nztest sometimes\n") + kStages, "unknown comparison"},
    {"stencil_byte", std::string("@state\nstencil 300 always keep\n") + kStages, "0 to 255"},
    {"unknown_state", std::string("@state\nfog on\n") + kStages, "unknown state"},
};

// Names each test after its row, as in
// Table/ShaderSourceErrors.NameTheShaderAndLineAndChangeNothing/no_vertex. GoogleTest needs these
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ShaderSourceErrors, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadSource>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vanta::render::test
