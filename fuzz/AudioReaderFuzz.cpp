// One libFuzzer target per sound file format: FUZZ_FILE_FORMAT is the
// io::FileFormat id the reader is opened with (WAV 12, MP3 13).

#include "audio/AudioReader.h"
#include "io/ByteArrayInputStream.h"
#include "io/FileFormat.h"
#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef FUZZ_FILE_FORMAT
#error "FUZZ_FILE_FORMAT must name the io::FileFormat id to fuzz"
#endif

namespace
{

// Decoded output is bounded by the input, but a run should spend its time in
// the reader rather than in copying silence.
const int MAX_DATA_BYTES = 8 << 20;
const int PIECE = 4096;

void readAll(const uint8_t* data, size_t size)
{
    lang::Ptr<io::InputStream> stream(new io::ByteArrayInputStream(data, static_cast<int>(size)));
    lang::Ptr<audio::AudioReader> reader(new audio::AudioReader(stream, FUZZ_FILE_FORMAT));
    // Exactly the asked size, so any overrun is caught.
    std::vector<uint8_t> buffer(PIECE);
    int position = 0;
    while (position < MAX_DATA_BYTES)
    {
        const int got = reader->readData(buffer.data(), PIECE, position);
        if (got <= 0)
            break;
        position += got;
    }
    if (FUZZ_FILE_FORMAT == io::MP3)
    {
        // Backward and forward: the seek path of the decoder.
        for (int at : {0, position / 2, 1, position + 4096, position / 3})
            reader->readData(buffer.data(), PIECE, at);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    try
    {
        readAll(data, size);
    }
    catch (const lang::Exception&)
    {
        // Refusing a file is the expected answer to most inputs.
    }
    return 0;
}
