// The program with the fixed-function renderer library after the OpenGL 2.0
// one in its renderer list, on the game folder of the fixture builder.

#include "framework/program/ProgramRun.h"

#include "support/GameFolder.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

namespace
{

class HostGL1Game : public hosttest::ProgramRun
{
protected:
    /// Writes the game folder with `renderers` as its renderer list and runs
    /// the program on it; the exit status, or -1 when it hangs.
    int runGame(const std::string& renderers, const std::map<std::string, std::string>& environment = {})
    {
        test::GameFolderSpec spec;
        spec.folder = fixture;
        spec.shaderSource = TARVOLO_SHADER_DIR;
        spec.scriptKey = test::scriptKeyText();
        spec.saveKey = test::saveKeyText();
        spec.extraConfig = "renderer = {" + renderers + "}";
        test::writeGameFolder(spec);
        std::map<std::string, std::string> env = environment;
        env["SDL_AUDIODRIVER"] = "dummy";
        auto program = start(TARVOLO_PROGRAM, fixture + "/config.lua", env);
        if (!program->wait(60))
        {
            program->signal(SIGKILL);
            program->wait(5);
            return -1;
        }
        return program->exitStatus();
    }
};

TEST_F(HostGL1Game, OpenGL12RefusesBothLibrariesInOrder)
{
    HOSTTEST_REQUIRE_DISPLAY();
    EXPECT_EQ(1, runGame("'gl', 'gl1'", {{"MESA_GL_VERSION_OVERRIDE", "1.2"}})) << errors();
    EXPECT_TRUE(errorsContain("OpenGL 2.0 renderer not supported!\nOpenGL 1.4 renderer not supported!\n"))
        << errors();
    EXPECT_TRUE(errorsContain("OpenGL 1.3 is not supported")) << errors();
}

} // namespace
