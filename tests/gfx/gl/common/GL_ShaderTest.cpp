/*
 * Unit tests for GL_Shader run against a fake effect host. Each test writes the effect text and
 * two trivial shader sources into the host's file map, builds the effect, and checks technique
 * selection, parameter storage, per-pass uniform upload, texture reference counts, cloning,
 * sort-value hand-off and compile errors. The host keeps what the effect did: the programs it
 * made, the uniforms each program was sent, the state blocks applied and the sort values handed
 * over. The tests then read these back.
 */
#include "gfx/gl/common/GL_Shader.h"
#include "gfx/GraphicsException.h"
#include "support/FakeContext.h"
#include "support/FakeEffectHost.h"
#include "support/FakeTexture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using gfx::ShaderParam;
using gfx::gl2::GL_Shader;
using test::FakeEffectHost;

// First has one pass and Default has two, the second of which enables blending, so the pass count
// from begin shows which technique is selected.
const char* const TWO_TECHNIQUES =
    "technique First { pass P { VertexShader = a.vs ; PixelShader = a.fs ; } }\n"
    "technique Default { pass P { VertexShader = a.vs ; PixelShader = a.fs ; }\n"
    "pass Q { VertexShader = a.vs ; PixelShader = a.fs ; EnableBlending = TRUE ; } }";

// Puts the shader sources under fx/, beside e.fx, since the passes name them only as a.vs and
// a.fs. Each call overwrites the same three entries, so a host can be reused for a new effect
// text.
lang::Ptr<GL_Shader> load(FakeEffectHost& host, const std::string& text)
{
    host.files["fx/a.vs"] = "void main() {}";
    host.files["fx/a.fs"] = "void main() {}";
    host.files["fx/e.fx"] = text;
    // The flags value 7 comes back from getFlags in the clone test, and the name "e" from getName.
    return lang::Ptr<GL_Shader>(new GL_Shader(&host, "e", "fx/e.fx", 7));
}

TEST(GL_Shader, SelectsTechniquesByName)
{
    struct Case
    {
        const char* name;
        const char* technique;
        bool selected;
        int passes;
    };
    // A null or empty name picks Default with its 2 passes. Only the exact name "First" picks
    // First. A case mismatch or an unknown name leaves nothing selected, and begin then returns 0.
    const Case cases[] = {
        {"null selects Default", nullptr, true, 2},
        {"empty selects Default", "", true, 2},
        {"by name", "First", true, 1},
        {"case matters", "first", false, 0},
        {"unknown", "Other", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeEffectHost host;
        lang::Ptr<GL_Shader> effect = load(host, TWO_TECHNIQUES);
        // Before any setTechnique, begin reports First's single pass.
        EXPECT_EQ(1, effect->begin()); // the file's first technique
        effect->setTechnique(c.technique);
        EXPECT_EQ(c.selected, effect->isTechniqueSelected());
        EXPECT_EQ(c.passes, effect->begin());
        // Only the unselected cases compare getSelectedTechnique, which must then read 255.
        EXPECT_EQ(c.selected ? 0 : 255, c.selected ? 0 : effect->getSelectedTechnique());
    }
}

TEST(GL_Shader, HasTechniqueNeedsAnExactName)
{
    FakeEffectHost host;
    lang::Ptr<GL_Shader> effect = load(host, TWO_TECHNIQUES);
    // Only the exact name matches. Lower case, empty and null are all refused, unlike
    // setTechnique, where null and empty choose Default.
    EXPECT_TRUE(effect->hasTechnique("Default"));
    EXPECT_FALSE(effect->hasTechnique("default"));
    EXPECT_FALSE(effect->hasTechnique(""));
    EXPECT_FALSE(effect->hasTechnique(nullptr));
}

TEST(GL_Shader, WithoutTechniquesBeginsNothing)
{
    FakeEffectHost host;
    // An effect text with a setting but no technique block. Even setTechnique(nullptr), which
    // otherwise picks Default, leaves begin at 0.
    lang::Ptr<GL_Shader> effect = load(host, "priority = 1 ;");
    EXPECT_EQ(0, effect->begin());
    effect->setTechnique(nullptr);
    EXPECT_EQ(0, effect->begin());
}

TEST(GL_Shader, ParametersSetOrAddAndReadZeroWhenUnset)
{
    FakeEffectHost host;
    lang::Ptr<GL_Shader> effect = load(host, TWO_TECHNIQUES);
    // A second set of the same name replaces the value rather than adding an entry. Names never
    // set read as zero, or null for textures.
    effect->setFloat("ALPHA_FACTOR", 0.25f);
    effect->setFloat("ALPHA_FACTOR", 0.5f);
    EXPECT_EQ(0.5f, effect->getFloat("ALPHA_FACTOR"));
    EXPECT_EQ(0.0f, effect->getFloat("OTHER"));
    EXPECT_EQ(0.0f, effect->getVector("V").w);
    EXPECT_EQ(0.0f, effect->getMatrix("M").m[0][0]);
    EXPECT_EQ(nullptr, effect->getTexture("BASEMAP"));
    // A value set through the ShaderParam enum is read back through its string name, so both forms
    // reach the same entry.
    effect->setMatrix(ShaderParam::PROJTM, float4x4(2.0f));
    EXPECT_EQ(2.0f, effect->getMatrix("PROJTM").m[3][3]);
    effect->setVector(ShaderParam::LIGHTC7, float4(1, 2, 3, 4));
    EXPECT_EQ(4.0f, effect->getVector("LIGHTC7").w);
}

TEST(GL_Shader, PassSendsParametersInTableOrderWithTexturesOnFirstSetUnits)
{
    lang::Ptr<test::FakeContext> context(new test::FakeContext());
    FakeEffectHost host(context.get());
    // The uniform names the fake program reports. BASEMAP is absent, while BASEMAP1 and BONES are
    // present.
    host.uniforms = {"BASEMAP1", "ALPHA_FACTOR", "TINT", "WORLDTM", "BONES"};
    lang::Ptr<GL_Shader> effect = load(host, TWO_TECHNIQUES);
    lang::Ptr<gfx::Texture> base(new test::FakeTexture(context.get(), 4, 4, gfx::SurfaceFormat::A8R8G8B8));
    lang::Ptr<gfx::Texture> mask(new test::FakeTexture(context.get(), 4, 4, gfx::SurfaceFormat::A8R8G8B8));
    effect->setTexture("BASEMAP", base.get()); // the program lacks it, but it keeps unit 0
    effect->setTexture("BASEMAP1", mask.get());
    // Neither matrix-array call leads to a sent uniform: the four values checked below hold no
    // matrix array, though BONES is among the program's uniforms.
    effect->setMatrixArray(ShaderParam::BONEWORLDTM, nullptr, 0);
    const float4x4 bones[2] = {float4x4(1.0f), float4x4(1.0f)};
    effect->setMatrixArray(static_cast<ShaderParam>(-1), bones, 2);
    effect->setMatrix(ShaderParam::WORLDTM, float4x4(1.0f));
    effect->setVector("TINT", float4(1, 1, 1, 1));
    effect->setFloat("ALPHA_FACTOR", 1.0f);
    // No technique was set, so the first technique, First, with one pass, is used.
    ASSERT_EQ(1, effect->begin());
    effect->beginPass(0);
    const test::FakeProgram& program = *host.programs[0];
    // The kinds arrive as float, vec4, matrix, sampler even though the matrix was set before the
    // vector and the float. BASEMAP1 gets unit 1 because BASEMAP, set first, kept unit 0.
    ASSERT_EQ(4u, program.sent.size());
    EXPECT_EQ("float", program.sent[0].kind);
    EXPECT_EQ("vec4", program.sent[1].kind);
    EXPECT_EQ("matrix", program.sent[2].kind);
    EXPECT_EQ("sampler", program.sent[3].kind);
    EXPECT_EQ(1, program.sent[3].unit);
    EXPECT_EQ(mask.get(), program.sent[3].texture);
    // beginPass applies one state block and makes the pass's program current; endPass then clears
    // it to null.
    EXPECT_EQ(1u, host.applied.size());
    EXPECT_EQ(host.programs[0].get(), gfx::gl2::currentProgram);
    effect->endPass();
    EXPECT_EQ(nullptr, gfx::gl2::currentProgram);
}

TEST(GL_Shader, RetainsTexturesWhileTheyAreSet)
{
    lang::Ptr<test::FakeContext> context(new test::FakeContext());
    FakeEffectHost host(context.get());
    lang::Ptr<GL_Shader> effect = load(host, TWO_TECHNIQUES);
    gfx::Texture* texture = new test::FakeTexture(context.get(), 4, 4, gfx::SurfaceFormat::A8R8G8B8);
    // The manual retain gives the count of 1 the checks start from. setTexture adds one reference
    // and setting null drops it again.
    texture->retain();
    effect->setTexture("BASEMAP", texture);
    EXPECT_EQ(2, texture->getRefCount());
    effect->setTexture("BASEMAP", nullptr);
    EXPECT_EQ(1, texture->getRefCount());
    texture->release();
}

TEST(GL_Shader, ClonesCopyParametersAndShareThePrograms)
{
    FakeEffectHost host;
    lang::Ptr<GL_Shader> effect = load(host, TWO_TECHNIQUES);
    effect->setFloat("ALPHA_FACTOR", 0.5f);
    effect->setSortMode(2);
    // The clone copies parameters, sort mode, flags and name, and its parameters change
    // independently. Techniques and passes are new objects, yet each pass points at the same
    // program and keeps its copied state, such as blending.
    lang::Ptr<GL_Shader> clone(static_cast<GL_Shader*>(effect->clone()));
    EXPECT_EQ(0.5f, clone->getFloat("ALPHA_FACTOR"));
    EXPECT_EQ(2, clone->getSortMode());
    EXPECT_EQ(7, clone->getFlags());
    EXPECT_EQ("e", clone->getName());
    clone->setFloat("ALPHA_FACTOR", 1.0f);
    EXPECT_EQ(0.5f, effect->getFloat("ALPHA_FACTOR"));
    ASSERT_EQ(2u, clone->getTechniques().size());
    EXPECT_NE(effect->getTechniques()[1].get(), clone->getTechniques()[1].get());
    EXPECT_NE(effect->getTechniques()[1]->passes[1].get(), clone->getTechniques()[1]->passes[1].get());
    EXPECT_EQ(effect->getTechniques()[1]->passes[1]->program, clone->getTechniques()[1]->passes[1]->program);
    EXPECT_TRUE(clone->getTechniques()[1]->passes[1]->state.blendingEnabled);
}

TEST(GL_Shader, HandsSortValuesToTheContextOnlyWhenSorting)
{
    struct Case
    {
        const char* name;
        int mode;
        bool world;
        bool bones;
    };
    // Mode 0 hands nothing over, so the host keeps its initial world value 1.0 and camera y 0.
    // Mode 1 hands over world, camera and all 3 bone matrices. Mode 3 hands over world and camera
    // but no bones.
    const Case cases[] = {
        {"mode 0", 0, false, false}, {"mode 1", 1, true, true}, {"mode 3 keeps the bones", 3, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeEffectHost host;
        lang::Ptr<GL_Shader> effect = load(host, TWO_TECHNIQUES);
        effect->setSortMode(c.mode);
        effect->setMatrix(ShaderParam::WORLDTM, float4x4(3.0f));
        effect->setVector(ShaderParam::CAMERAP, float4(1, 2, 3, 4));
        const float4x4 bones[3] = {float4x4(1.0f), float4x4(2.0f), float4x4(3.0f)};
        effect->setMatrixArray(ShaderParam::BONEWORLDTM, bones, 3);
        EXPECT_EQ(c.world ? 3.0f : 1.0f, host.sortValues.world.m[0][0]);
        EXPECT_EQ(c.world ? 2.0f : 0.0f, host.sortValues.camera.y);
        EXPECT_EQ(c.bones ? 3u : 0u, host.sortValues.bones.size());
    }
}

TEST(GL_Shader, CompileErrorLeavesNoEffect)
{
    FakeEffectHost host;
    // The fake host fails to compile this text, so the vertex shader of every pass fails.
    host.files["fx/a.vs"] = "FAIL_COMPILE";
    host.files["fx/a.fs"] = "void main() {}";
    host.files["fx/e.fx"] = TWO_TECHNIQUES;
    // Loading twice checks that the failed first load leaves nothing behind that would let the
    // second attempt succeed or report differently.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            lang::Ptr<GL_Shader> effect(new GL_Shader(&host, "e", "fx/e.fx", 0));
            ADD_FAILURE() << "loaded";
        }
        catch (const gfx::GraphicsException& e)
        {
            // The message gives the effect path, then the shader path that failed, then the
            // compiler log.
            EXPECT_EQ(std::string("Error in effect: fx/e.fx\n\nFailed to compile vertex shader: fx/a.vs\n\n"
                                  "0:1(1): error: FAIL_COMPILE"),
                      e.what());
        }
    }
}

} // namespace
