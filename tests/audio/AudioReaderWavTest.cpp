/*
 * Tests audio::AudioReader on WAV files that test::makeWav builds from chunk lists. The tests
 * cover chunk layouts the reader must accept, headers it must refuse with exact messages, and how
 * declared chunk sizes compare with the bytes actually present. Each test opens a reader over a
 * byte array and checks the format getters, then reads data through readAt, readAll or readData
 * directly. Some cases note whether the refusal came as an io::IOException or as another exception
 * type.
 */
#include "AudioTestSupport.h"

#include "io/FileFormat.h"
#include "io/IOException.h"
#include "lang/Exception.h"

using namespace audiotest;
using test::WavChunk;

namespace
{

// A named chunk list, so each layout reports its name through SCOPED_TRACE when it fails.
struct Layout
{
    const char* name;
    std::vector<WavChunk> chunks;
};

} // namespace

TEST(AudioReaderWav, ReadsFormatFieldsAndDataOfEveryLayout)
{
    // 40 bytes of stereo 16-bit data: 10 blocks of 4 bytes.
    const Bytes data = test::pattern(40, 1);
    const Bytes odd = test::pattern(5, 0x61);
    WavChunk unpaddedList{"LIST", odd};
    // An odd-sized chunk written without its trailing pad byte. The test expects it to parse the
    // same as the padded one.
    unpaddedList.pad = false;
    const Layout layouts[] = {
        {"canonical", {{"fmt ", test::wavFormatBody(1, 2, 22050, 16)}, {"data", data}}},
        {"LIST between fmt and data",
         {{"fmt ", test::wavFormatBody(1, 2, 22050, 16)}, {"LIST", test::pattern(26, 0x20)}, {"data", data}}},
        {"18-byte fmt", {{"fmt ", test::wavFormatBody(1, 2, 22050, 16, true)}, {"data", data}}},
        {"odd chunk with its pad byte", {{"fmt ", test::wavFormatBody(1, 2, 22050, 16)}, {"LIST", odd}, {"data", data}}},
        {"odd chunk written without pad", {{"fmt ", test::wavFormatBody(1, 2, 22050, 16)}, unpaddedList, {"data", data}}},
        {"chunk before fmt", {{"junk", test::pattern(12)}, {"fmt ", test::wavFormatBody(1, 2, 22050, 16)}, {"data", data}}},
    };
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE(l.name);
        const Bytes file = test::makeWav(l.chunks);
        lang::Ptr<audio::AudioReader> reader = openReader(file, io::WAV);
        EXPECT_EQ(1, reader->getFormatTag());
        EXPECT_EQ(2, reader->getChannels());
        EXPECT_EQ(22050, reader->getSampleRate());
        // 22050 Hz * 2 channels * 16 bits / 8 = 88200 bytes per second, and block align is 2 * 2 =
        // 4.
        EXPECT_EQ(88200, reader->getBytesPerSecond());
        EXPECT_EQ(4, reader->getBlockAlign());
        EXPECT_EQ(16, reader->getBitsPerSample());
        EXPECT_EQ(40, reader->getDataSize());
        // Reading in pieces of 7 ends with a partial piece (5 * 7 = 35, then 5), which checks that
        // a short last read still lines up.
        EXPECT_EQ(data, readAll(*reader, 0, 7));
    }
}

TEST(AudioReaderWav, RefusesFilesWithTheirMessages)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::string message;
        bool io;
    };
    Bytes notRiff = test::makePcmWav(1, 8000, 8, test::pattern(4));
    // Breaks the first byte of the RIFF tag, at offset 0.
    notRiff[0] = 'X';
    Bytes notWave = test::makePcmWav(1, 8000, 8, test::pattern(4));
    // Breaks the last byte of the WAVE tag, which takes offsets 8 to 11.
    notWave[11] = 'X';
    const Bytes canonical = test::makePcmWav(1, 8000, 8, test::pattern(4));
    Bytes shortFmt = test::makeWav({{"fmt ", test::pattern(14)}, {"data", test::pattern(4)}});
    // The io flag separates truncation errors, thrown as io::IOException, from refusals of
    // well-formed but unsupported content. The format tag is printed in lowercase hex without
    // padding, so 3 becomes 0x3 and 0xFFFE becomes 0xfffe.
    const Case cases[] = {
        {"not RIFF", notRiff, "Only RIFF/WAVE sounds are currently supported", false},
        {"not WAVE", notWave, "Only RIFF/WAVE sounds are currently supported", false},
        {"float", test::makeWav({{"fmt ", test::wavFormatBody(3, 1, 8000, 32)}, {"data", test::pattern(8)}}),
         "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3", false},
        {"extensible", test::makeWav({{"fmt ", test::wavFormatBody(0xFFFE, 2, 8000, 16)}, {"data", test::pattern(8)}}),
         "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0xfffe", false},
        {"data before fmt", test::makeWav({{"data", test::pattern(8)}, {"fmt ", test::wavFormatBody(1, 1, 8000, 8)}}),
         "Missing fmt chunk before data chunk in wav file", false},
        {"11 bytes", Bytes(canonical.begin(), canonical.begin() + 11),
         "Failed to read 12 bytes from ByteArrayInputStream", true},
        {"fmt body under 16 bytes", shortFmt, "Failed to read 16 bytes from ByteArrayInputStream", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool wasIO = false;
        const std::string message = messageOf([&] {
            try
            {
                openReader(c.file, io::WAV);
            }
            catch (const io::IOException&)
            {
                wasIO = true;
                throw;
            }
        });
        EXPECT_EQ(c.message, message);
        EXPECT_EQ(c.io, wasIO);
    }
}

TEST(AudioReaderWav, DataSizeIsWhatTheFileHoldsNotWhatItDeclares)
{
    struct Case
    {
        const char* name;
        // Held as int64_t so that 0xFFFFFFFF and 1 << 30 stay positive when passed as a declared
        // size.
        int64_t declared;
        int present;
        int expected;
    };
    // The data size is the smaller of the declared size and the bytes present. 0xFFFFFFFF and 1 <<
    // 30 both give 30, while 20 gives 20 and leaves the last 10 bytes unread.
    const Case cases[] = {
        {"streaming recorder size", 0xFFFFFFFF, 30, 30},
        {"size beyond the file", 1 << 30, 30, 30},
        {"size within the file", 20, 30, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WavChunk data{"data", test::pattern(static_cast<size_t>(c.present), 9)};
        data.declaredSize = c.declared;
        lang::Ptr<audio::AudioReader> reader =
            openReader(test::makeWav({{"fmt ", test::wavFormatBody(1, 1, 8000, 8)}, data}), io::WAV);
        EXPECT_EQ(c.expected, reader->getDataSize());
        EXPECT_EQ(Bytes(data.body.begin(), data.body.begin() + c.expected), readAll(*reader));
    }
}

TEST(AudioReaderWav, ChunkSizesPastTheEndEndTheScanWithoutData)
{
    struct Case
    {
        const char* name;
        std::string id;
        int64_t declared;
    };
    // Each size runs far beyond the file. The test expects the chunk scan to stop there, so the
    // data chunk after it is never found.
    const Case cases[] = {
        {"unknown chunk of 0xFFFFFFFF", "LIST", 0xFFFFFFFF},
        {"unknown chunk of 2^31", "LIST", 0x80000000},
        {"fmt rest of 0xFFFFFFFF", "fmt ", 0xFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A "fmt " chunk with a huge size still carries a valid 16-byte format body, so the format
        // fields are read even though the rest of the chunk is missing.
        WavChunk big{c.id, c.id == "fmt " ? test::wavFormatBody(1, 1, 8000, 8) : test::pattern(6)};
        big.declaredSize = c.declared;
        std::vector<WavChunk> chunks;
        if (c.id != "fmt ")
            chunks.push_back({"fmt ", test::wavFormatBody(1, 1, 8000, 8)});
        chunks.push_back(big);
        chunks.push_back({"data", test::pattern(8)});
        lang::Ptr<audio::AudioReader> reader = openReader(test::makeWav(chunks), io::WAV);
        // Bits per sample still comes from the fmt chunk that was parsed, while no data is
        // reported.
        EXPECT_EQ(0, reader->getDataSize());
        EXPECT_EQ(8, reader->getBitsPerSample());
        EXPECT_TRUE(readAt(*reader, 0, 16).empty());
    }
}

TEST(AudioReaderWav, NoDataChunkGivesAnEmptyClip)
{
    lang::Ptr<audio::AudioReader> reader =
        openReader(test::makeWav({{"fmt ", test::wavFormatBody(1, 2, 44100, 16)}}), io::WAV);
    // The format is kept even though there is no data chunk, so the clip has channels but no
    // bytes.
    EXPECT_EQ(0, reader->getDataSize());
    EXPECT_EQ(2, reader->getChannels());
    EXPECT_TRUE(readAt(*reader, 0, 16).empty());
}

TEST(AudioReaderWav, ReadDataStaysWithinTheData)
{
    const Bytes data = test::pattern(100, 3);
    // A trailing chunk after the data must never be delivered.
    lang::Ptr<audio::AudioReader> reader = openReader(
        test::makeWav({{"fmt ", test::wavFormatBody(1, 1, 8000, 8)}, {"data", data}, {"LIST", test::pattern(8)}}),
        io::WAV);
    struct Case
    {
        const char* name;
        int position;
        int count;
        Bytes expected;
    };
    // "across the end" asks for 100 bytes at 90 and gets 10. "count near INT32_MAX" checks that
    // position + count past the int range still gives only the 5 remaining bytes. Negative
    // positions and counts, and a zero count, deliver nothing.
    const Case cases[] = {
        {"from the start", 0, 10, Bytes(data.begin(), data.begin() + 10)},
        {"across the end", 90, 100, Bytes(data.begin() + 90, data.end())},
        {"at the end", 100, 10, {}},
        {"beyond the end", 150, 10, {}},
        {"negative position", -5, 10, {}},
        {"zero count", 0, 0, {}},
        {"negative count", 0, -3, {}},
        {"count near INT32_MAX", 95, INT32_MAX, Bytes(data.begin() + 95, data.end())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled with 0xEE as a sentinel. After each read, the byte just past the delivered count
        // must still hold it, which shows nothing was written beyond what was returned.
        Bytes out(200, 0xEE);
        const int got = reader->readData(out.data(), c.count, c.position);
        ASSERT_EQ(static_cast<int>(c.expected.size()), got);
        EXPECT_EQ(c.expected, Bytes(out.begin(), out.begin() + got));
        EXPECT_EQ(0xEE, out[static_cast<size_t>(got)]);
    }
}

TEST(AudioReaderWav, UnsupportedFileFormatIsRefused)
{
    // A format that is neither WAV nor MP3 is refused with its own message, even when the bytes
    // themselves form a valid WAV file.
    EXPECT_EQ("Unsupported audio file format while reading ByteArrayInputStream",
              messageOf([] { openReader(test::makePcmWav(1, 8000, 8, {}), io::PNG); }));
}
