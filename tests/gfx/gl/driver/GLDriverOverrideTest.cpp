#include "../GLTestSupport.h"

#include <cstdlib>
#include <string>

// Each test runs in a ctest entry of its own that sets the Mesa override in
// the environment: Mesa reads it when the first context is made.

using gltest::GLFixture;

namespace
{

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

class GLDriverOverride : public GLFixture
{
protected:
    /// createContext on the overridden driver, with what it wrote to
    /// standard error.
    gfx::Context* createCapturing(std::string& output)
    {
        testing::internal::CaptureStderr();
        gfx::Context* context = createContext(WIDTH, HEIGHT, 0, window.get(), window.get());
        output = testing::internal::GetCapturedStderr();
        return context;
    }
};

TEST_F(GLDriverOverride, BelowOpenGL2GivesNoContext)
{
    const std::string version = environment("MESA_GL_VERSION_OVERRIDE");
    ASSERT_TRUE(version == "1.5" || version == "1.2") << "run through its ctest entry, not " << version;
    std::string output;
    gfx::Context* context = createCapturing(output);
    EXPECT_EQ(nullptr, context);
    EXPECT_NE(std::string::npos, output.find("OpenGL 2.0 is not supported")) << output;
    EXPECT_NE(std::string::npos, output.find("(GL): Version: ")) << output;
}

TEST_F(GLDriverOverride, MissingGLSLVersionGivesNoContext)
{
    ASSERT_EQ("110", environment("MESA_GLSL_VERSION_OVERRIDE")) << "run through its ctest entry";
    std::string output;
    gfx::Context* context = createCapturing(output);
    EXPECT_EQ(nullptr, context);
    EXPECT_NE(std::string::npos, output.find("GLSL 1.20 is not supported")) << output;
}
