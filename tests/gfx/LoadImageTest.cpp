/*
 * Tests gfx::loadImage and gfx::loadAppDataImage, each with its folder pointed at a temporary
 * folder: the file's bytes and name must reach the context's createImage, a missing file must
 * throw IOException before the context is asked for anything, and a failing createImage must
 * surface as GraphicsException.
 */
#include "gfx/LoadImage.h"

#include "gfx/GraphicsException.h"
#include "io/DataFolders.h"
#include "io/IOException.h"
#include "io/IOTestSupport.h"
#include "support/FakeContext.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <string>

using test::FakeContext;

namespace
{

// Pairs a load function with the getter and setter of the folder it reads from, so each test runs
// the same steps for both loaders.
struct Loader
{
    const char* name;
    gfx::Image* (*load)(const std::string&, gfx::Context*);
    std::string (*getFolder)();
    void (*setFolder)(const std::string&);
};

const Loader LOADERS[] = {
    {"data folder", gfx::loadImage, io::getBundlePath, io::setBundlePath},
    {"writable data folder", gfx::loadAppDataImage, io::getAppDataPath, io::setAppDataPath},
};

/// Points a loader's folder somewhere for a scope.
class FolderScope
{
public:
    // Saves the current folder before replacing it; the destructor puts it back, also when an
    // ASSERT leaves the test early, so later tests see the folder unchanged.
    FolderScope(const Loader& loader, const std::string& path) : loader(loader), saved(loader.getFolder())
    {
        loader.setFolder(path);
    }
    ~FolderScope() { loader.setFolder(saved); }

private:
    const Loader& loader;
    std::string saved;
};

} // namespace

TEST(LoadImage, HandsTheFileAndItsPathToTheContext)
{
    for (const Loader& loader : LOADERS)
    {
        SCOPED_TRACE(loader.name);
        iotest::TempFolder folder;
        // The length 10 keeps the bytes after the embedded NUL, which a plain C string would cut
        // off.
        iotest::writeFile(folder.file("sheets/ball.png"), std::string("\x89PNG\0bytes", 10));
        FolderScope scope(loader, folder.getPath());
        lang::Ptr<FakeContext> context = new FakeContext();

        gfx::Image* loaded = loader.load("sheets/ball.png", context.get());
        ASSERT_NE(nullptr, loaded);
        // A new image: the caller takes the first reference.
        EXPECT_EQ(0, loaded->getRefCount());
        lang::Ptr<gfx::Image> image = loaded;
        // The cast relies on FakeContext creating FakeImage objects.
        const test::FakeImage* fake = static_cast<const test::FakeImage*>(loaded);
        EXPECT_EQ("sheets/ball.png", fake->sourceName);
        EXPECT_EQ(std::string("\x89PNG\0bytes", 10),
                  std::string(fake->sourceBytes.begin(), fake->sourceBytes.end()));
    }
}

TEST(LoadImage, MissingFileThrowsIOException)
{
    for (const Loader& loader : LOADERS)
    {
        SCOPED_TRACE(loader.name);
        iotest::TempFolder folder;
        FolderScope scope(loader, folder.getPath());
        lang::Ptr<FakeContext> context = new FakeContext();
        EXPECT_THROW(loader.load("missing.png", context.get()), io::IOException);
        // The context never saw a stream.
        EXPECT_EQ(0, context->log.count("context.createImage"));
    }
}

TEST(LoadImage, DecoderErrorPropagates)
{
    for (const Loader& loader : LOADERS)
    {
        SCOPED_TRACE(loader.name);
        iotest::TempFolder folder;
        iotest::writeFile(folder.file("broken.png"), "not an image");
        FolderScope scope(loader, folder.getPath());
        lang::Ptr<FakeContext> context = new FakeContext();
        // Makes the logged createImage call throw, standing in for a decoder that rejects the
        // bytes.
        context->log.failOn("context.createImage");
        // The stream is released on the way out; the leak checker would
        // report it otherwise.
        EXPECT_THROW(loader.load("broken.png", context.get()), gfx::GraphicsException);
    }
}
