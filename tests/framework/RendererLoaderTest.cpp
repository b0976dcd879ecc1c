/*
 * Tests RendererLoader, which maps gfx platform ids to shared library names, joins them with a
 * folder, opens them and asks them for a gfx::Context. The tests rely on libraries in the test
 * binary's folder whose outcomes they pin. gles1 gives a working context, gles2 gives none, dx11
 * lacks the createContext export, and xna is not found. loadRenderer handles one library and
 * throws on its failure. createRenderer tries a list in order, returns the first context, and
 * otherwise gathers one line per failure into a GraphicsException.
 */
#include "framework/sdl/ProgramPath.h"
#include "framework/sdl/RendererLoader.h"
#include "gfx/Context.h"
#include "gfx/GraphicsException.h"
#include "lang/Log.h"
#include "lang/Ptr.h"
#include "support/CapturingLogListener.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using framework::RendererLoader;

// Width 320 and height 240, which a created context reports back. The remaining fields are zero
// and null.
const RendererLoader::Target target = {320, 240, 0, nullptr};

std::string testFolder()
{
    // realpath resolves links and relative parts so the result compares equal to the loader's
    // absolute folder. On failure the macro's text is used unchanged, and freeing a null result
    // does nothing.
    char* resolved = realpath(TARVOLO_TEST_BINARY_DIR, nullptr);
    std::string folder = resolved ? resolved : TARVOLO_TEST_BINARY_DIR;
    free(resolved);
    return folder;
}

/// The message of the lang::Throwable that `action` throws, or "no error".
template <class F> std::string errorOf(F action)
{
    // Only lang::Throwable is caught; any other exception propagates out of the test.
    try
    {
        action();
    }
    catch (const lang::Throwable& e)
    {
        return e.what();
    }
    return "no error";
}

TEST(RendererLoader, LibraryNames)
{
    // The array index is the platform id, so the order must match the gfx platform numbering.
    const char* const names[] = {"gfxgles1-md.so", "gfxgles2-md.so", "gfxgl1-md.so",
                                 "gfxgl-md.so",    "gfxdx11-md.so",  "gfxxna-md.so"};
    for (int id = 0; id < gfx::PLATFORM_COUNT; ++id)
        EXPECT_EQ(names[id], RendererLoader::libraryName(id));
}

TEST(RendererLoader, LibraryPathJoin)
{
    struct Case
    {
        const char* dllPath;
        int id;
        const char* programFolder;
        const char* expected;
    };
    // A trailing slash or backslash on dllPath is kept as is, and otherwise "/" is added. An empty
    // dllPath uses the program folder, where "/" is not doubled and an empty folder leaves the
    // bare library name.
    const Case cases[] = {
        {"libs", gfx::PLATFORM_GL, "/opt/game", "libs/gfxgl-md.so"},
        {"libs/", gfx::PLATFORM_GL1, "/opt/game", "libs/gfxgl1-md.so"},
        {"libs\\", gfx::PLATFORM_GL, "/opt/game", "libs\\gfxgl-md.so"},
        {"/abs/dir", gfx::PLATFORM_GL, "/opt/game", "/abs/dir/gfxgl-md.so"},
        {"", gfx::PLATFORM_GL, "/opt/game", "/opt/game/gfxgl-md.so"},
        {"", gfx::PLATFORM_GL1, "/", "/gfxgl1-md.so"},
        {"", gfx::PLATFORM_GL, "", "gfxgl-md.so"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.expected, RendererLoader::libraryPath(c.dllPath, c.id, c.programFolder));
    }
}

TEST(RendererLoader, ProgramFolderIsTheExecutablesFolder)
{
    EXPECT_EQ(testFolder(), framework::getProgramFolder());
    // The program path is the program folder plus the test executable's name.
    EXPECT_EQ(testFolder() + "/framework_tests", framework::getProgramPath());
}

TEST(RendererLoader, EmptyDllPathLoadsFromTheProgramsFolder)
{
    // An empty dll path resolves to the program folder, where the working gles1 library sits.
    lang::Ptr<gfx::Context> context(RendererLoader::createRenderer({gfx::PLATFORM_GLES1}, "", target));
    ASSERT_TRUE(context);
    EXPECT_EQ(320, context->getWidth());
    EXPECT_EQ(240, context->getHeight());
    EXPECT_EQ(gfx::PLATFORM_GLES1, context->getPlatform());
}

TEST(RendererLoader, ExplicitDllPath)
{
    lang::Ptr<gfx::Context> context(RendererLoader::createRenderer({gfx::PLATFORM_GLES1}, testFolder(), target));
    ASSERT_TRUE(context);
    // The error names the full library path built from the given folder.
    EXPECT_EQ("Renderer for platform gles1 (/nowhere/gfxgles1-md.so) not found!",
              errorOf([] { RendererLoader::loadRenderer("/nowhere", gfx::PLATFORM_GLES1, target); }));
}

TEST(RendererLoader, FirstWorkingLibraryWins)
{
    // gles2 gives no context, dx11 lacks the export, and xna is absent. gles1 wins because it is
    // the first that works, even though it comes last in the list.
    lang::Ptr<gfx::Context> context(RendererLoader::createRenderer(
        {gfx::PLATFORM_GLES2, gfx::PLATFORM_DX11, gfx::PLATFORM_XNA, gfx::PLATFORM_GLES1}, "", target));
    ASSERT_TRUE(context);
    EXPECT_EQ(gfx::PLATFORM_GLES1, context->getPlatform());
}

TEST(RendererLoader, EachFailureOfOneLibrary)
{
    std::string folder = testFolder();
    EXPECT_EQ("Renderer for platform xna (" + folder + "/gfxxna-md.so) not found!",
              errorOf([] { RendererLoader::loadRenderer("", gfx::PLATFORM_XNA, target); }));
    EXPECT_EQ("Renderer " + folder + "/gfxdx11-md.so was missing entrypoint \"createContext\"",
              errorOf([] { RendererLoader::loadRenderer("", gfx::PLATFORM_DX11, target); }));
    // No context: a plain engine exception without a message.
    try
    {
        // The gles2 case must throw a lang::Exception that is not a GraphicsException. Catching
        // GraphicsException first makes that case fail even if it derives from lang::Exception.
        RendererLoader::loadRenderer("", gfx::PLATFORM_GLES2, target);
        FAIL() << "no error";
    }
    catch (const gfx::GraphicsException&)
    {
        FAIL() << "a graphics exception";
    }
    catch (const lang::Exception& e)
    {
        EXPECT_STREQ("", e.what());
    }
}

TEST(RendererLoader, TheLogNamesTheLibraryThatDraws)
{
    // Captures log records while it is alive, which covers the renderer creation below.
    test::CapturingLogListener log;
    // The first library gives no context: only the one that does is named.
    lang::Ptr<gfx::Context> context(
        RendererLoader::createRenderer({gfx::PLATFORM_GLES2, gfx::PLATFORM_GLES1}, "", target));
    ASSERT_TRUE(context);
    std::vector<std::string> named;
    // Keeps INFO records on the "Framework" channel whose message starts with "Renderer library".
    for (const test::CapturedRecord& r : log.on("Framework", lang::log::INFO))
        if (r.message.find("Renderer library") == 0)
            named.push_back(r.message);
    EXPECT_EQ(std::vector<std::string>{"Renderer library " + testFolder() + "/gfxgles1-md.so (gles1, OpenGL ES 1.1)"},
              named);
}

TEST(RendererLoader, FailuresAreListedInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<gfx::PlatformId> ids;
        const char* message;
    };
    // Each failed library adds "<description> renderer not supported!" and a newline, in list
    // order. An empty list gives a separate message with no newline.
    const Case cases[] = {
        {"empty list", {}, "No renderer defined!"},
        {"null, missing export, missing library",
         {gfx::PLATFORM_GLES2, gfx::PLATFORM_DX11, gfx::PLATFORM_XNA},
         "OpenGL ES 2.0 renderer not supported!\nDirectX 11 renderer not supported!\n"
         "XNA (interop) renderer not supported!\n"},
        {"one missing library", {gfx::PLATFORM_XNA}, "XNA (interop) renderer not supported!\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            lang::Ptr<gfx::Context> context(RendererLoader::createRenderer(c.ids, "", target));
            FAIL() << "no error";
        }
        catch (const gfx::GraphicsException& e)
        {
            EXPECT_EQ(c.message, std::string(e.what()));
        }
    }
}

TEST(RendererLoader, NeverLoadsFromTheWorkingDirectory)
{
    test::TempFolder folder;
    // The working gles1 library is copied under the xna name into the folder that becomes the
    // working directory. A loader that searched the working directory would therefore succeed.
    std::filesystem::copy_file(testFolder() + "/gfxgles1-md.so", folder.file("gfxxna-md.so"));
    std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(0, chdir(folder.getPath().c_str()));
    std::string error = errorOf([] { RendererLoader::createRenderer({gfx::PLATFORM_XNA}, "", target); });
    // The previous directory is restored before the result is checked, so a failed expectation
    // cannot leave the process in the temporary folder.
    ASSERT_EQ(0, chdir(previous.c_str()));
    EXPECT_EQ("XNA (interop) renderer not supported!\n", error);
}

} // namespace
