/*
 * Tests the virtual file system: mounting vfs prefixes onto URIs, resolving through them, and
 * opening input and output streams by scheme. Mounts are process-wide and stay for the whole run,
 * so every test uses prefixes no other test touches. The fixture points the bundle and appdata
 * roots into a temporary folder and restores the previous roots afterwards. Tests also cover
 * circular mounts, error messages for unknown schemes and missing files, registering a custom
 * scheme, and mounting and opening from several threads at once.
 */
#include "io/VFS.h"

#include "io/ByteArrayInputStream.h"
#include "io/DataFolders.h"

#include "IOTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

using iotest::ioErrorOf;

namespace
{

// Reads in 64-byte chunks until a read returns 0 or less.
std::string readAll(io::InputStream& in)
{
    std::string text;
    char buffer[64];
    int count;
    while ((count = in.read(buffer, sizeof(buffer))) > 0)
        text.append(buffer, count);
    return text;
}

// The mounts live for the whole run, so each test uses prefixes of its own.
class VFSTest : public ::testing::Test
{
protected:
    // The roots are saved before changing them so TearDown can put back whatever an earlier test
    // or the program had set.
    void SetUp() override
    {
        savedBundle = io::getBundlePath();
        savedAppData = io::getAppDataPath();
        io::setBundlePath(folder.file("bundle"));
        io::setAppDataPath(folder.file("appdata"));
    }
    void TearDown() override
    {
        io::setBundlePath(savedBundle);
        io::setAppDataPath(savedAppData);
    }

    iotest::TempFolder folder;
    std::string savedBundle;
    std::string savedAppData;
};

// An input-scheme factory whose stream's content is the URI's own text, so a test can see which
// URI reached it.
io::InputStream* createEcho(const io::URI& uri)
{
    std::string text = uri.toString();
    return new io::ByteArrayInputStream(text.data(), static_cast<int>(text.size()));
}

} // namespace

TEST(VFS, ResolvesThroughTheLongestMountedPrefix)
{
    // "/r/", "/r/b/" and "/r" overlap so the cases can show the longest matching prefix wins, with
    // matches only at whole segments.
    io::mount(io::URI("bundle:///A/"), "/r/");
    io::mount(io::URI("bundle:///AB/"), "/r/b/");
    io::mount(io::URI("bundle:///ONLY"), "/r");
    io::mount(io::URI("vfs:///r/b/"), "/nested/");
    // Mounting "/twice/" again replaces the first target.
    io::mount(io::URI("bundle:///replaced/"), "/twice/");
    io::mount(io::URI("bundle:///second/"), "/twice/");
    struct Case
    {
        const char* uri;
        const char* expected; // an error message when it starts with "Unable"
    } cases[] = {
        {"/r/b/c", "bundle:///AB/c"},
        {"/r/bc", "bundle:///A/bc"},
        {"/r", "bundle:///ONLY"},
        {"/r/", "bundle:///A/"},
        {"vfs:///r/b/c", "bundle:///AB/c"},
        {"/r/b/c?q#f", "bundle:///AB/c"},
        {"/nested/x", "bundle:///AB/x"},
        {"/twice/x", "bundle:///second/x"},
        {"bundle:///untouched", "bundle:///untouched"},
        {"VFS:///r/x", "VFS:///r/x"},
        {"vfs:/r/x.lua", "Unable to resolve vfs path \"vfs:/r/x.lua\""},
        {"/other/x.lua", "Unable to resolve vfs path \"/other/x.lua\""},
        {"x.lua", "Unable to resolve vfs path \"x.lua\""},
        {"", "Unable to resolve vfs path \"\""},
        {":///r/x", "bundle:///A/x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uri);
        std::string result;
        std::string error = ioErrorOf([&] { result = io::resolve(io::URI(c.uri)).toString(); });
        // Rows whose expected text starts with "Unable" are errors, so the exception message is
        // compared instead of the result.
        if (std::string(c.expected).compare(0, 6, "Unable") == 0)
        {
            EXPECT_EQ(c.expected, error);
        }
        else
        {
            EXPECT_EQ(c.expected, result) << error;
        }
    }
}

TEST(VFS, MountsThatLeadInACircleFail)
{
    // A mount onto itself, two mounts pointing at each other, and one that maps a prefix onto a
    // longer copy of itself must each end in the resolve error rather than running forever.
    io::mount(io::URI("vfs:///loop/"), "/loop/");
    io::mount(io::URI("/pong/"), "/ping/");
    io::mount(io::URI("/ping/"), "/pong/");
    io::mount(io::URI("vfs:///grow/grow/"), "/grow/");
    const char* cases[] = {"/loop/x", "/ping/x", "/grow/x"};
    for (const char* c : cases)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(std::string("Unable to resolve vfs path \"") + c + "\"",
                  ioErrorOf([&] { io::openInputStream(io::URI(c)); }));
    }
}

TEST_F(VFSTest, OpensMountedBundleFiles)
{
    iotest::writeFile(folder.file("bundle/data/levels/e1/l1.lua"), "level one");
    io::mount(io::URI("bundle:///data/levels/"), "/levels/");
    for (const char* uri : {"/levels/e1/l1.lua", "vfs:///levels/e1/l1.lua"})
    {
        SCOPED_TRACE(uri);
        lang::Ptr<io::InputStream> in = io::openInputStream(io::URI(uri));
        // The opened stream's toString is the real file path under the bundle root.
        EXPECT_EQ(folder.file("bundle/data/levels/e1/l1.lua"), in->toString());
        EXPECT_EQ("level one", readAll(*in));
    }
}

TEST_F(VFSTest, OpensFilesByTheirSchemes)
{
    iotest::writeFile(folder.file("plain.txt"), "plain");
    iotest::writeFile(folder.file("bundle/b.txt"), "bundled");
    const std::string cases[] = {"file:" + folder.file("plain.txt"), "file://" + folder.file("plain.txt"),
                                 "bundle:///b.txt", "bundle:b.txt"};
    // The null entry marks the opaque "bundle:b.txt", which fails to open.
    const char* expected[] = {"plain", "plain", "bundled", nullptr};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(cases[i]);
        if (expected[i])
        {
            EXPECT_EQ(expected[i], readAll(*io::openInputStream(io::URI(cases[i]))));
        }
        else
        {
            // An opaque bundle URI has no path: the folder itself is no file.
            EXPECT_EQ("Failed to open " + folder.file("bundle/") + " with errno " + std::to_string(EISDIR),
                      ioErrorOf([&] { io::openInputStream(io::URI(cases[i])); }));
        }
    }
}

TEST_F(VFSTest, WritesAndReadsTheWritableFolder)
{
    // Writing a file first makes sure the appdata folder exists before the output stream opens
    // there.
    iotest::writeFile(folder.file("appdata/.keep"), "");
    {
        // The block releases the stream before the read below, so the data is in the file by then.
        lang::Ptr<io::OutputStream> out = io::openOutputStream(io::URI("appdata:///settings.lua"));
        out->write("volume = 3", 10);
    }
    EXPECT_EQ("volume = 3", readAll(*io::openInputStream(io::URI("appdata:///settings.lua"))));
    {
        lang::Ptr<io::OutputStream> out =
            io::openOutputStream(io::URI("file://" + folder.file("direct.txt")));
        out->write("direct", 6);
    }
    EXPECT_EQ("direct", iotest::readFile(folder.file("direct.txt")));
}

TEST_F(VFSTest, UnknownSchemesFail)
{
    struct Case
    {
        const char* uri;
        bool write;
        const char* expected;
    } cases[] = {
        {"C:/games/x.txt", false, "Unsupported read scheme: \"C\" while trying to open: \"C:/games/x.txt\""},
        {"FILE:x", false, "Unsupported read scheme: \"FILE\" while trying to open: \"FILE:x\""},
        {"bundle:///data/x", true,
         "Unsupported write scheme: \"bundle\" while trying to open: \"bundle:///data/x\""},
        {"http://h/x", true, "Unsupported write scheme: \"http\" while trying to open: \"http://h/x\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uri);
        if (c.write)
        {
            EXPECT_EQ(c.expected, ioErrorOf([&] { io::openOutputStream(io::URI(c.uri)); }));
        }
        else
        {
            EXPECT_EQ(c.expected, ioErrorOf([&] { io::openInputStream(io::URI(c.uri)); }));
        }
    }
}

TEST_F(VFSTest, OpenErrorsOfTheFilePassThrough)
{
    // The file stream's own open error, with the path and errno, reaches the caller unchanged.
    EXPECT_EQ("Failed to open " + folder.file("bundle/missing.lua") + " with errno " + std::to_string(ENOENT),
              ioErrorOf([&] { io::openInputStream(io::URI("bundle:///missing.lua")); }));
}

TEST(VFS, RegisteredSchemesAreLowerCasedAndLookedUpExactly)
{
    // The name is stored lowercased, so "echo:" finds it while "EcHo:" does not.
    io::registerInputScheme("EcHo", createEcho);
    lang::Ptr<io::InputStream> in = io::openInputStream(io::URI("echo:hello"));
    EXPECT_EQ("echo:hello", readAll(*in));
    EXPECT_EQ("Unsupported read scheme: \"EcHo\" while trying to open: \"EcHo:x\"",
              ioErrorOf([&] { io::openInputStream(io::URI("EcHo:x")); }));
}

TEST_F(VFSTest, ThreadsMountAndOpenAtTheSameTime)
{
    iotest::writeFile(folder.file("bundle/t.txt"), "shared");
    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    // Four threads each mount and read through 50 prefixes of their own; the atomic counter
    // gathers wrong reads and exceptions from all of them.
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&failures, t]
            {
                for (int i = 0; i < 50; ++i)
                {
                    std::string prefix = "/thread" + std::to_string(t) + "_" + std::to_string(i) + "/";
                    io::mount(io::URI("bundle:///"), prefix);
                    try
                    {
                        if (readAll(*io::openInputStream(io::URI(prefix + "t.txt"))) != "shared")
                            ++failures;
                    }
                    catch (const io::IOException&)
                    {
                        ++failures;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}
