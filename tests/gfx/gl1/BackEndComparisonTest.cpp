// Both renderer libraries held to one picture: each scene is drawn by the
// scene program through the OpenGL 2.0 library and through the
// fixed-function one, each in its own process on a hidden 160 x 120 window,
// and the two RAW captures are compared pixel by pixel.
//
// Tolerance: +-2 per channel. The shapes' alpha factor is folded into 8-bit
// vertex alpha in the fixed-function library and multiplied in float in the
// other library's fragment program; on Mesa 22.3.6 (llvmpipe) that shows as
// a difference of 1, while scaled, rotated and blended textured quads,
// vertex-coloured quads and a circle matched exactly through both pipelines,
// also under MESA_GL_VERSION_OVERRIDE=1.3.
//
// Known differences the scenes leave out:
// - a new render target reads (255, 0, 255, 255) here and (255, 0, 255, 0)
//   there; each library's own tests check its value;
// - without a framebuffer-object extension the OpenGL 2.0 library refuses a
//   render target, while this one draws into the back buffer;
// - the templates ignore COLOR_SATURATION (nothing in the program sets it
//   other than 1);
// - effect names differ (templates here, effect files there).
//
// Largest difference measured per scene (Mesa 22.3.6, llvmpipe), in every
// run: sprites 0, alpha 0, shapes 1, render target 0, masked 0, static
// primitive 0, text 0.

#include "gfx/gl/GLDrawSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const int SCENE_WIDTH = 160;
const int SCENE_HEIGHT = 120;
const int TOLERANCE = 2;

struct Sample
{
    int x, y, r, g, b;
};

struct Scene
{
    const char* name;
    std::vector<Sample> samples;
};

struct Variant
{
    const char* suffix;
    /// Set only for the fixed-function library's run.
    const char* gl1Environment;
};

const Sample RED_BLUE = {0, 0, 128, 0, 127};

const Scene SCENES[] = {
    {"sprites",
     {{14, 14, 255, 0, 0},
      {34, 14, 0, 255, 0},
      {34, 34, 255, 255, 255},
      {54, 14, 255, 0, 0},
      {74, 14, 0, 255, 0},
      {74, 34, 255, 255, 255},
      {150, 10, 0, 0, 255}}},
    {"alpha", {{24, 24, 128, 0, 127}, {64, 24, 128, 0, 127}, {104, 24, 128, 0, 127}, {80, 100, 0, 0, 255}}},
    {"shapes", {{24, 24, 0, 255, 0}, {80, 24, 0, 255, 0}, {136, 24, 128, 0, 127}, {24, 100, 0, 0, 255}}},
    // Texture rows run bottom-up: the target's top half shows at the bottom.
    {"rendertarget", {{80, 50, 0, 255, 0}, {80, 70, 255, 0, 0}, {20, 20, 0, 0, 255}}},
    {"masked", {{50, 60, 128, 0, 127}, {100, 60, 0, 0, 255}, {20, 20, 0, 0, 255}}},
    {"staticprimitive",
     {{40, 60, 255, 255, 0}, {120, 60, 255, 0, 255}, {80, 60, 0, 0, 255}, {150, 5, 0, 0, 255}}},
    // The glyphs are checked by counting below.
    {"text", {{10, 10, 0, 0, 255}, {120, 50, 0, 0, 255}, {120, 100, 0, 0, 255}}},
};

const Variant VARIANTS[] = {
    {"", ""},
    {"OpenGL13", "MESA_GL_VERSION_OVERRIDE=1.3"},
    {"WithoutFramebufferObjects", "MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_object"},
};

struct Case
{
    const Scene* scene;
    const Variant* variant;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Variant& variant : VARIANTS)
        for (const Scene& scene : SCENES)
            cases.push_back({&scene, &variant});
    return cases;
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the scene program, bounded by a timeout, with its standard error in
// `errorFile` when given; its status.
int runScene(const char* library, const char* scene, const std::string& capture, const char* environment,
             const char* errorFile = nullptr)
{
    std::ostringstream command;
    command << "env " << environment << " timeout 300 '" << GL_SCENE_PROGRAM << "' '" << library << "' "
            << scene << " '" << capture << "'";
    if (errorFile != nullptr)
        command << " 2>'" << errorFile << "'";
    const int status = std::system(command.str().c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const uint8_t* pixelAt(const std::vector<uint8_t>& raw, int x, int y)
{
    return raw.data() + 4 * (static_cast<size_t>(y) * SCENE_WIDTH + static_cast<size_t>(x));
}

// Pixels of the box within `tolerance` of the colour.
int countNear(const std::vector<uint8_t>& raw, int x0, int y0, int x1, int y1, int r, int g, int b,
              int tolerance)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* p = pixelAt(raw, x, y);
            if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                std::abs(p[2] - b) <= tolerance)
                ++count;
        }
    return count;
}

void expectSamples(const std::vector<uint8_t>& raw, const std::vector<Sample>& samples, const char* library)
{
    for (const Sample& s : samples)
    {
        const uint8_t* p = pixelAt(raw, s.x, s.y);
        SCOPED_TRACE(std::string(library) + " at (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ")");
        EXPECT_NEAR(s.r, p[0], TOLERANCE);
        EXPECT_NEAR(s.g, p[1], TOLERANCE);
        EXPECT_NEAR(s.b, p[2], TOLERANCE);
    }
}

class BackEndComparison : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        const std::string& error = gltest::startVideo();
        if (!error.empty())
        {
            if (gltest::inCI())
                FAIL() << error;
            GTEST_SKIP() << error;
        }
    }

    gltest::ShaderFolder folder;
};

TEST_P(BackEndComparison, BothLibrariesDrawTheScene)
{
    const Scene& scene = *GetParam().scene;
    const Variant& variant = *GetParam().variant;
    const bool noFramebuffers = std::string(variant.suffix) == "WithoutFramebufferObjects";

    ASSERT_EQ(0, runScene(GFXGL2_LIBRARY, scene.name, "gl.raw", ""));
    ASSERT_EQ(0, runScene(GFXGL_LIBRARY, scene.name, "gl1.raw", variant.gl1Environment));
    const std::vector<uint8_t> reference = readAll("gl.raw");
    const std::vector<uint8_t> fixed = readAll("gl1.raw");
    const size_t size = static_cast<size_t>(SCENE_WIDTH) * SCENE_HEIGHT * 4;
    ASSERT_EQ(size, reference.size());
    ASSERT_EQ(size, fixed.size());

    if (noFramebuffers && std::string(scene.name) == "rendertarget")
    {
        // Without framebuffer objects the fills land in the back buffer's
        // bottom-left 32 x 32 pixels: top half red, bottom half green.
        expectSamples(fixed, {{16, 96, 255, 0, 0}, {16, 112, 0, 255, 0}, {48, 100, 0, 0, 255}}, "gfxgl1-md");
        return;
    }

    expectSamples(reference, scene.samples, "gfxgl-md");
    expectSamples(fixed, scene.samples, "gfxgl1-md");
    if (std::string(scene.name) == "text")
        for (const std::vector<uint8_t>* raw : {&reference, &fixed})
        {
            // Glyph cores: white in the upper word, red half over blue below.
            EXPECT_GE(countNear(*raw, 16, 16, 100, 45, 255, 255, 255, 8), 20);
            EXPECT_GE(countNear(*raw, 16, 66, 100, 95, 128, 0, 127, 8), 20);
        }
    int largest = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < SCENE_HEIGHT; ++y)
        for (int x = 0; x < SCENE_WIDTH; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const int difference = std::abs(pixelAt(reference, x, y)[c] - pixelAt(fixed, x, y)[c]);
                if (difference > largest)
                {
                    largest = difference;
                    worstX = x;
                    worstY = y;
                }
            }
    RecordProperty("largest_difference", largest);
    std::printf("%s%s: largest difference %d at (%d, %d)\n", scene.name, variant.suffix, largest, worstX,
                worstY);
    EXPECT_LE(largest, TOLERANCE) << "at (" << worstX << ", " << worstY << ")";

    if (std::string(scene.name) == "rendertarget")
    {
        const std::vector<uint8_t> referenceTarget = readAll("gl.raw.target");
        ASSERT_EQ(32u * 32u * 4u, referenceTarget.size());
        EXPECT_EQ(referenceTarget, readAll("gl1.raw.target"));
    }
}

// The library needs OpenGL 1.3 and no more; the scene program's status 3
// means no context.
TEST_F(BackEndComparison, OpenGL13IsTheLowestVersionAccepted)
{
    struct Version
    {
        const char* environment;
        int status;
    };
    const Version versions[] = {
        {"MESA_GL_VERSION_OVERRIDE=1.2", 3},
        {"MESA_GL_VERSION_OVERRIDE=1.3", 0},
        {"MESA_GL_VERSION_OVERRIDE=1.5", 0},
    };
    for (const Version& v : versions)
    {
        SCOPED_TRACE(v.environment);
        EXPECT_EQ(v.status, runScene(GFXGL_LIBRARY, "staticprimitive", "gl1.raw", v.environment, "gl1.err"));
        const std::vector<uint8_t> err = readAll("gl1.err");
        const bool refused =
            std::string(err.begin(), err.end()).find("OpenGL 1.3 is not supported") != std::string::npos;
        EXPECT_EQ(v.status != 0, refused);
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.scene->name) + info.param.variant->suffix;
}

INSTANTIATE_TEST_SUITE_P(Scenes, BackEndComparison, ::testing::ValuesIn(allCases()), caseName);

} // namespace
