#include "ImageTestSupport.h"

#include "io/FileFormat.h"
#include "support/CapturingLogListener.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace imgtest;

namespace
{

// A length near 2^31 that libpng itself takes.
const uint32_t CLAIMED = 0x3fffffff;

/// A field of /proc/self/status in KiB, -1 when it is not there.
long statusKiB(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

std::string self()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    path[length] = 0;
    return path;
}

struct Measured
{
    std::string outcome;
    long growthKiB = -1;
};

/// Reads `file` in a process of its own: what came of it, and how far its
/// address space grew past what it held before. The address space counts a
/// block that is allocated and never touched, which the resident size does
/// not; a fresh process has no earlier peak to hide the growth behind.
Measured readInChild(const Bytes& file)
{
    test::TempFolder folder;
    const std::string path = folder.file("image.png");
    test::writeFile(path, std::string(file.begin(), file.end()));
    test::ChildProcess child({self(), "--gtest_filter=ImageReaderPNGChild.DISABLED_ReadsTheNamedFile",
                              "--gtest_also_run_disabled_tests"},
                             {{"TARVOLO_TEST_PNG", path}}, "", folder.file("child.log"), folder.file("out"));
    Measured m;
    if (!child.wait(600))
    {
        ADD_FAILURE() << "the child did not end";
        return m;
    }
    EXPECT_EQ(0, child.exitStatus()) << test::readFile(folder.file("child.log"));
    std::istringstream out(test::readFile(folder.file("out")));
    std::string line;
    while (std::getline(out, line))
        if (line.compare(0, 8, "outcome ") == 0)
            std::istringstream(line.substr(8)) >> m.outcome >> m.growthKiB;
    return m;
}

} // namespace

// Run only as the child of readInChild.
TEST(ImageReaderPNGChild, DISABLED_ReadsTheNamedFile)
{
    const char* path = std::getenv("TARVOLO_TEST_PNG");
    if (!path)
        GTEST_SKIP() << "started by the chunk length tests";
    const std::string text = test::readFile(path);
    const Bytes file(text.begin(), text.end());
    const long before = statusKiB("VmSize");
    std::string outcome = "read";
    try
    {
        readAll(file, io::PNG);
    }
    catch (const io::IOException&)
    {
        outcome = "refused";
    }
    catch (const lang::Exception&)
    {
        outcome = "other";
    }
    std::cout << "\noutcome " << outcome << " " << statusKiB("VmPeak") - before << std::endl;
}

TEST(ImageReaderPNG, ChunkLongerThanTheFileIsRefusedBeforeItsBuffer)
{
    const char* types[] = {"tEXt", "iTXt", "zTXt", "pCAL", "sCAL", "sPLT", "eXIf", "iCCP", "prVt", "IDAT"};
    for (const char* type : types)
    {
        SCOPED_TRACE(type);
        expectThrows([&] { readAll(test::pngWithLongChunk(type, CLAIMED), io::PNG); }, Thrown::IO,
                     "PNG " + STREAM + " reading failed");
    }
    // A stream of unknown length has the chunk refused when the data does not come.
    expectThrows(
        [&]
        {
            lang::Ptr<io::InputStream> stream(
                new ThrowingStream(test::pngWithLongChunk("tEXt", CLAIMED), size_t(-1)));
            readAll(stream.get(), io::PNG);
        },
        Thrown::IO, "PNG ThrowingStream reading failed");

    // The same chunks, whole, are passed over: the pixels read as without
    // them, also when the stream gives a few bytes at a time.
    test::PngFixture rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.pixels = test::pattern(18, 7);
    const Bytes plain = test::makePng(rgb);
    const size_t afterHeader = test::pngChunkOffset(plain, "IDAT");
    ASSERT_NE(0u, afterHeader);
    for (const char* type : types)
    {
        if (std::string(type) == "IDAT")
            continue;
        SCOPED_TRACE(type);
        Bytes file(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(afterHeader));
        test::append(file, test::pngChunk(type, test::pattern(3000, 1)));
        file.insert(file.end(), plain.begin() + static_cast<std::ptrdiff_t>(afterHeader), plain.end());
        EXPECT_EQ(rgb.pixels, readImage(file, io::PNG, gfx::SurfaceFormat::B8G8R8));
        lang::Ptr<io::InputStream> trickle(new ShortReadStream(file));
        EXPECT_EQ(rgb.pixels, readLevels(trickle.get(), io::PNG));
    }

    // Each costs what a small image does.
    test::PngFixture small;
    small.pixels = {1, 2, 3};
    const Measured image = readInChild(test::makePng(small));
    ASSERT_EQ("read", image.outcome);
    ASSERT_GE(image.growthKiB, 0);
    for (const char* type : types)
    {
        SCOPED_TRACE(type);
        const Measured m = readInChild(test::pngWithLongChunk(type, CLAIMED));
        EXPECT_EQ("refused", m.outcome);
        ASSERT_GE(m.growthKiB, 0);
        EXPECT_LT(m.growthKiB, image.growthKiB + 32 * 1024) << "a 1 x 1 image grew by " << image.growthKiB;
    }
}

TEST(ImageReaderPNG, TheRefusalOfALongChunkSaysWhyItIsRefused)
{
    const struct
    {
        uint32_t claimed;
        const char* why;
    } cases[] = {
        {CLAIMED, "libpng: tEXt chunk of 1073741823 bytes runs past the end of the file"},
        {0x80000000u,
         "libpng: tEXt chunk of 2147483648 bytes is longer than a PNG chunk may be (2147483647 bytes)"},
        {0xffffffffu,
         "libpng: tEXt chunk of 4294967295 bytes is longer than a PNG chunk may be (2147483647 bytes)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.claimed);
        test::CapturingLogListener log;
        expectThrows([&] { readAll(test::pngWithLongChunk("tEXt", c.claimed), io::PNG); }, Thrown::IO,
                     "PNG " + STREAM + " reading failed");
        const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
        EXPECT_NE(warnings.end(), std::find(warnings.begin(), warnings.end(), c.why))
            << ::testing::PrintToString(warnings);
    }
}
