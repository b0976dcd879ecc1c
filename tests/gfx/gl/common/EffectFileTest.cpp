/*
 * Tests loading and parsing GL effect files through FakeEffectHost, which serves sources from its
 * files map and records each program it builds. loadMessage turns a load into the exception text,
 * or "" on success; each expected error carries the "Error in effect: path" prefix. Further tests
 * cover the tokenizer, directive prefixes, the priority and sort properties, and #include
 * expansion with its errors. The last test parses the shipped shaders from disk.
 */
#include "gfx/GraphicsException.h"
#include "gfx/gl/common/EffectLoader.h"
#include "gfx/gl/common/GL_Shader.h"
#include "io/DataFolders.h"
#include "support/FakeEffectHost.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using gfx::gl2::GL_Shader;
using test::FakeEffectHost;

// The smallest valid pass body; addShaders supplies both files.
const char* const PASS_BODY = "VertexShader = a.vs ; PixelShader = a.fs ;";

// Wraps extra pass keys into one technique with one pass, e.g. onePass("Fog = TRUE ;") yields an
// effect whose only fault is that key.
std::string onePass(const std::string& inside = "")
{
    return std::string("technique T { pass P { ") + PASS_BODY + " " + inside + " } }";
}

// Shader paths in a pass resolve against the effect's folder, so the trivial sources go under
// "fx".
void addShaders(FakeEffectHost& host, const std::string& folder = "fx")
{
    host.files[folder + "/a.vs"] = "void main() {}";
    host.files[folder + "/a.fs"] = "void main() {}";
}

// The loader's message, or "" when the effect loads.
std::string loadMessage(FakeEffectHost& host, const std::string& text)
{
    host.files["fx/e.fx"] = text;
    try
    {
        // Constructing the shader parses the file and builds its programs; the Ptr then releases
        // it at once.
        lang::Ptr<GL_Shader> effect(new GL_Shader(&host, "e", "fx/e.fx", 0));
        return "";
    }
    catch (const gfx::GraphicsException& e)
    {
        return e.what();
    }
}

TEST(EffectFile, ReportsEveryGrammarErrorWithItsLine)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty file", "", ""},
        {"properties only", "priority = 3 ; sort = none ;", ""},
        {"minimal technique", onePass(), ""},
        {"render-state keys", onePass("EnableBlending = TRUE ; BlendFuncSrc = SRC_ALPHA ;"), ""},
        {"hash last", "#", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
        {"define without word", "\n#define", "Line 2: Unexpected EOF while parsing pre-prosessor directive"},
        {"unknown directive", "#undef X", "Line 1: Unsupported pre-prosessor directive undef"},
        {"define with a value", "#define X 1\npriority = 2 ;",
         "Line 1: Malformed property! Expecting '=' instead of priority"},
        {"define with a value then more", "#define X 1 = 2 ;", "Unknown property for shader: 1"},
        {"stray brace", "\n\n}", "Line 3: Unexpected '}' encountered"},
        {"technique cut", "technique T", "Line 1: Unexpected EOF while parsing 'technique'"},
        {"technique name malformed", "technique { {",
         "Line 1: Malformed or missing name '{' for 'technique'"},
        {"technique without brace", "technique T pass", "Line 1: Expected '{' instead of: pass"},
        {"property cut", "priority = 3", "Line 1: Unexpected EOF while parsing property"},
        {"property name malformed", "= = 3 ;", "Line 1: Malformed name '=' for property!"},
        {"property without equals", "priority 3 ; ;",
         "Line 1: Malformed property! Expecting '=' instead of 3"},
        {"property value malformed", "priority = ; ;", "Line 1: Malformed value ';' for property!"},
        {"property without semicolon", "priority = 3 4",
         "Line 1: Malformed property! Expecting ';' instead of 4"},
        {"slashes are no comment", "// note\npriority = 1 ;",
         "Line 1: Malformed property! Expecting '=' instead of note"},
        {"not a pass", "technique T { passe P { } }", "Line 1: Unexpected token 'passe', expecting 'pass'"},
        {"pass cut", "technique T { pass P", "Line 1: Unexpected EOF while parsing 'pass'"},
        {"pass name malformed", "technique T { pass ; { } }",
         "Line 1: Malformed or missing name ';' for 'pass'"},
        {"pass without brace", "technique T { pass P ( } }", "Line 1: Expected '{' instead of: ("},
        {"pass property cut", "technique T { pass P { a = b",
         "Line 1: Unexpected EOF while parsing pass property"},
        {"pass without vertex shader", "technique T { pass P { PixelShader = a.fs ; } }",
         "Line 1: Pass missing vertex shader!"},
        {"pass without pixel shader", "technique T { pass P {\nVertexShader = a.vs ;\n} }",
         "Line 3: Pass missing pixel shader!"},
        {"unclosed technique", "technique T {", "Unexpected EOF while parsing file"},
        {"unclosed pass", "technique T { pass P { " + std::string(PASS_BODY),
         "Unexpected EOF while parsing file"},
        {"unknown property", "Colour = red ;", "Unknown property for shader: Colour"},
        {"unknown sort", "sort = Sideways ;", "Unknown sort mode Sideways"},
        {"unknown pass key", onePass("Fog = TRUE ;"), "Unsupported key \"Fog\""},
        {"pass value case", onePass("CullFace = back ;"), "Unsupported value \"back\""},
        {"boolean case", onePass("EnableBlending = true ;"), "Unsupported value \"true\""},
        {"CRLF lines", "priority = 1 ;\r\n\r\n\r\n\r\nsort = bad ;\r\n", "Unknown sort mode bad"},
        {"CRLF line number", "\r\n\r\n\r\n\r\n}\r\n", "Line 5: Unexpected '}' encountered"},
        {"undefined ifdef left open", "#ifdef NOPE\n}", ""},
        {"undefined ifdef takes else", "#ifdef NOPE\n} #else\npriority = 1 ;\n#endif", ""},
        {"undefined ifdef skips nested group", "#ifdef NOPE\n#ifdef ALSO\n}\n#endif\n}\n#else\n}\n#endif",
         "Line 7: Unexpected '}' encountered"},
        {"defined ifdef skips else", "#define YES\n#ifdef YES\npriority = 1 ;\n#else\n}\n#endif", ""},
        {"pragma defines", "#pragma YES\n#ifdef YES\n}\n#endif", "Line 3: Unexpected '}' encountered"},
        {"pass define ends with the pass",
         "technique T { pass P { #define INNER " + std::string(PASS_BODY) + " } }\n#ifdef INNER\n}\n#endif",
         ""},
        {"missing shader file", "technique T { pass P { VertexShader = none.vs ; } }",
         "Cannot open file fx/none.vs"},
        {"compile error", "technique T { pass P { VertexShader = bad.vs ; PixelShader = a.fs ; } }",
         "Failed to compile vertex shader: fx/bad.vs\n\n0:1(1): error: FAIL_COMPILE"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeEffectHost host;
        addShaders(host);
        // The fake host fails compilation of this source, which the "compile error" case expects
        // in its message.
        host.files["fx/bad.vs"] = "FAIL_COMPILE";
        const std::string message = loadMessage(host, c.text);
        if (c.message.empty())
            EXPECT_EQ("", message);
        else
            EXPECT_EQ("Error in effect: fx/e.fx\n\n" + c.message, message);
    }
}

TEST(EffectFile, MissingFileIsAnEffectError)
{
    FakeEffectHost host;
    try
    {
        lang::Ptr<GL_Shader> effect(new GL_Shader(&host, "e", "fx/none.fx", 0));
        FAIL() << "loaded";
    }
    catch (const gfx::GraphicsException& e)
    {
        // A missing effect file is reported with the same effect prefix as a parse error.
        EXPECT_EQ(std::string("Error in effect: fx/none.fx\n\nCannot open file fx/none.fx"), e.what());
    }
}

// Checks that "\r\n" counts as one line break, that "=", ";", "#", "{" and "}" split into tokens
// of their own, that bytes after the NUL ('z') are not read, and that UTF-8 bytes stay in their
// token.
TEST(EffectFile, TokenizerCountsLinesAndSplitsDelimiters)
{
    const std::string text = "a=b;\r\n#x {\t}c\xC3\xA9";
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    bytes.push_back('z');
    std::vector<std::string> tokens;
    std::vector<int32_t> lines;
    gfx::gl2::tokenizeEffect(bytes, tokens, lines);
    const std::vector<std::string> expected = {"a", "=", "b", ";", "#", "x", "{", "}", "c\xC3\xA9"};
    EXPECT_EQ(expected, tokens);
    const std::vector<int32_t> expectedLines = {1, 1, 1, 1, 2, 2, 2, 2, 2};
    EXPECT_EQ(expectedLines, lines);
}

// Directive lines from file, technique and pass level are prepended to both shader sources in file
// order.
TEST(EffectFile, DirectiveLinesStandBeforeEveryShaderSource)
{
    FakeEffectHost host;
    addShaders(host);
    host.files["fx/e.fx"] =
        "#version 120\n#define OUTER\ntechnique T {\n#define TECH\npass P {\n#pragma INNER\n" +
        std::string(PASS_BODY) + "\n} }";
    lang::Ptr<GL_Shader> effect(new GL_Shader(&host, "e", "fx/e.fx", 0));
    ASSERT_EQ(1u, host.programs.size());
    const test::FakeProgram& program = *host.programs[0];
    ASSERT_EQ(1u, program.vertexSources.size());
    const std::string prefix = "#version 120\n#define OUTER\n#define TECH\n#pragma INNER\n";
    EXPECT_EQ(prefix + "void main() {}", program.vertexSources[0]);
    EXPECT_EQ(prefix + "void main() {}", program.fragmentSources[0]);
    EXPECT_EQ("fx/a.vs", program.paths[0]);
    // The pass state keeps the program handle the fake host returned.
    EXPECT_EQ(1001u, effect->getTechniques()[0]->passes[0]->state.program);
}

// ENABLE_MOVEUV adds a TEX0_OFFSET parameter, at 0, even with no passes. With a pass whose program
// has that uniform, beginPass sends it as one vec4.
TEST(EffectFile, EnableMoveUVAddsTheTextureOffset)
{
    FakeEffectHost host;
    host.files["fx/e.fx"] = "#define ENABLE_MOVEUV";
    lang::Ptr<GL_Shader> effect(new GL_Shader(&host, "e", "fx/e.fx", 0));
    EXPECT_EQ(0.0f, effect->getVector("TEX0_OFFSET").x);
    FakeEffectHost other;
    other.uniforms = {"TEX0_OFFSET"};
    addShaders(other);
    other.files["fx/e.fx"] = "#define ENABLE_MOVEUV\n" + onePass();
    lang::Ptr<GL_Shader> withPass(new GL_Shader(&other, "e", "fx/e.fx", 0));
    withPass->begin();
    withPass->beginPass(0);
    withPass->endPass();
    // The parameter exists and reaches the program.
    EXPECT_TRUE(other.programs[0]->sent.size() == 1u && other.programs[0]->sent[0].kind == "vec4");
}

TEST(EffectFile, PriorityAndSortProperties)
{
    struct Case
    {
        const char* text;
        int priority;
        int sort;
    };
    // Priorities wrap like a signed byte: 300 − 256 = 44 and 200 − 256 = −56. Leading digits are
    // read ("12abc" gives 12). Keys and sort names match in any case, mapping backtofront,
    // fronttoback, insideout and outsidein to 1 to 4 and none to 0.
    const Case cases[] = {
        {"priority = 300 ;", 44, 0},    {"priority = 200 ;", -56, 0},
        {"PRIORITY = -5 ;", -5, 0},     {"priority = abc ;", 0, 0},
        {"priority = 12abc ;", 12, 0},  {"priority = 99999999999999999999999 ;", -1, 0},
        {"sort = BackToFront ;", 0, 1}, {"Sort = fronttoback ;", 0, 2},
        {"sort = insideout ;", 0, 3},   {"sort = OUTSIDEIN ;", 0, 4},
        {"sort = none ;", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        FakeEffectHost host;
        host.files["fx/e.fx"] = c.text;
        lang::Ptr<GL_Shader> effect(new GL_Shader(&host, "e", "fx/e.fx", 0));
        EXPECT_EQ(c.priority, effect->getPriority());
        EXPECT_EQ(c.sort, effect->getSortMode());
    }
}

// Includes resolve against the outermost file's folder: "sub/two.h" inside fx/sub/one.h is looked
// up as fx/sub/two.h, not fx/sub/sub/two.h. Each directive is followed by a newline before the
// source.
TEST(EffectFile, IncludesExpandAgainstTheOutermostFolder)
{
    test::TempFolder folder;
    io::setBundlePath(folder.getPath());
    test::writeFile(folder.file("fx/main.vs"), "A\n#include \"sub/one.h\"\nB");
    test::writeFile(folder.file("fx/sub/one.h"), "ONE #include \"sub/two.h\" tail");
    test::writeFile(folder.file("fx/sub/two.h"), "TWO");
    struct RealFiles : FakeEffectHost
    {
        std::vector<char> readFile(const std::string& path) override { return gfx::gl2::readTextFile(path); }
    } real;
    const std::vector<char> source = gfx::gl2::loadShaderSource(real, "fx/main.vs", {"#define X"});
    EXPECT_EQ("#define X\nA\nONE TWO\nB", std::string(source.data()));
    // Restores the bundle path that later tests read files relative to.
    io::setBundlePath(".");
}

TEST(EffectFile, IncludeErrors)
{
    struct Case
    {
        const char* name;
        std::string main;
        std::string message;
    };
    // Including the same file twice counts as a cycle even without a loop. An #include must have
    // its path in quotes on the same line.
    const Case cases[] = {
        {"twice", "#include \"a.h\"\n#include \"a.h\"",
         "File fx/m.vs contains cyclic dependencies (a.h) which are not supported!"},
        {"twice through another", "#include \"a.h\"\n#include \"b.h\"",
         "File fx/m.vs contains cyclic dependencies (a.h) which are not supported!"},
        {"itself", "#include \"m.vs\"",
         "File fx/m.vs contains cyclic dependencies (m.vs) which are not supported!"},
        {"no quotes", "#include a.h\n\"x\"", "File fx/m.vs: Malformed #include!"},
        {"one quote", "#include \"a.h\n\"", "File fx/m.vs: Malformed #include!"},
        {"missing file", "#include \"none.h\"", "Cannot open file fx/none.h"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeEffectHost host;
        host.files["fx/m.vs"] = c.main;
        host.files["fx/a.h"] = "A";
        host.files["fx/b.h"] = "#include \"a.h\"";
        try
        {
            gfx::gl2::loadShaderSource(host, "fx/m.vs", {});
            ADD_FAILURE() << "expanded";
        }
        catch (const lang::Exception& e)
        {
            EXPECT_EQ(c.message, e.what());
        }
    }
}

} // namespace

namespace
{

// Every shipped effect must load with one technique and one pass, with depth test, depth writes
// and culling off. Where blending is off, the factors stay GL_ONE and GL_ZERO.
TEST(EffectFile, ShippedEffectsParseWithOnePassWithoutDepthOrCulling)
{
    struct Case
    {
        const char* name;
        bool blending;
        GLenum source;
        GLenum destination;
    };
    const Case cases[] = {
        {"2d-sprite", false, GL_ONE, GL_ZERO},
        {"2d-sprite-alpha", true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {"2d-vertexcolor", false, GL_ONE, GL_ZERO},
        {"2d-vertexcolor-alpha", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"2d-sprite-alpha-masked", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    io::setBundlePath(TARVOLO_SHADER_DIR);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        struct RealFiles : FakeEffectHost
        {
            std::vector<char> readFile(const std::string& path) override
            {
                return gfx::gl2::readTextFile(path);
            }
        } host;
        lang::Ptr<GL_Shader> effect(new GL_Shader(&host, c.name, std::string(c.name) + ".fx", 0));
        ASSERT_EQ(1u, effect->getTechniques().size());
        ASSERT_EQ(1u, effect->getTechniques()[0]->passes.size());
        const gfx::gl2::GL_State& state = effect->getTechniques()[0]->passes[0]->state;
        EXPECT_FALSE(state.depthTestEnabled);
        EXPECT_FALSE(state.depthMask);
        EXPECT_FALSE(state.cullingEnabled);
        EXPECT_EQ(c.blending, state.blendingEnabled);
        EXPECT_EQ(c.source, state.blendSource);
        EXPECT_EQ(c.destination, state.blendDestination);
        // The vertex source must begin with the #version 120 line taken from the effect file.
        EXPECT_EQ(0u, host.programs[0]->vertexSources[0].find("#version 120\n"));
    }
    // Resets the bundle path so that later tests do not read from the shader folder.
    io::setBundlePath(".");
}

} // namespace
