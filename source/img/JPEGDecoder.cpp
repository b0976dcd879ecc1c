#include "img/JPEGDecoder.h"

#include "lang/Log.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <jerror.h>

namespace img
{

namespace
{

const int INPUT_BUFFER_SIZE = 4096;
// Progressive files keep every coefficient in memory; without a backing store
// libjpeg fails cleanly once this is used up.
const long MAX_MEMORY = 256L << 20;

struct ErrorManager
{
    jpeg_error_mgr pub; // first, so libjpeg's pointer to it is ours too
    jmp_buf jump;
};

struct SourceManager
{
    jpeg_source_mgr pub; // first, as above
    io::InputStream* stream;
    bool startOfFile;
    bool atEnd;
    JOCTET buffer[INPUT_BUFFER_SIZE];
};

void outputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    LANG_LOG_WARNING("%s", text);
}

// libjpeg expects this not to return: back to the setjmp of the running call.
void errorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void initSource(j_decompress_ptr info)
{
    reinterpret_cast<SourceManager*>(info->src)->startOfFile = true;
}

// Keeps stream exceptions out of libjpeg's frames; -1 for a failed read.
int readStream(SourceManager* source)
{
    try
    {
        return source->stream->read(source->buffer, INPUT_BUFFER_SIZE);
    }
    catch (...)
    {
        return -1;
    }
}

boolean fillInputBuffer(j_decompress_ptr info)
{
    SourceManager* source = reinterpret_cast<SourceManager*>(info->src);
    int count = readStream(source);
    if (count < 0 || count > INPUT_BUFFER_SIZE)
        ERREXIT(info, JERR_FILE_READ);
    if (count == 0)
    {
        if (source->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // A cut file decodes what it has: the rest reads as the end of the image.
        WARNMS(info, JWRN_JPEG_EOF);
        source->atEnd = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = static_cast<size_t>(count);
    source->startOfFile = false;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > static_cast<long>(source->bytes_in_buffer))
    {
        // Past the end only the fake end marker is left: keep it to be seen.
        if (reinterpret_cast<SourceManager*>(info->src)->atEnd)
            return;
        count -= static_cast<long>(source->bytes_in_buffer);
        (*source->fill_input_buffer)(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

enum Operation
{
    CREATE,
    READ_HEADER,
    START,
    READ_SCANLINE,
    FINISH,
};

// libjpeg's errors longjmp back here, so this frame holds no C++ object and
// touches no local after setjmp. Returns 1 on success.
int runProtected(jpeg_decompress_struct* info, ErrorManager* error, Operation operation, JSAMPROW row)
{
    if (setjmp(error->jump))
        return 0;
    switch (operation)
    {
    case CREATE:
        jpeg_create_decompress(info);
        return 1;
    case READ_HEADER:
        return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK ? 1 : 0;
    case START:
        return jpeg_start_decompress(info) ? 1 : 0;
    case READ_SCANLINE:
        return jpeg_read_scanlines(info, &row, 1) == 1 ? 1 : 0;
    case FINISH:
        return jpeg_finish_decompress(info) ? 1 : 0;
    }
    return 0;
}

} // namespace

struct JPEGDecoder::State
{
    jpeg_decompress_struct info;
    ErrorManager error;
    SourceManager source;
};

JPEGDecoder::JPEGDecoder(io::InputStream* stream) : state(new State()), alive(false)
{
    State& s = *state;
    s.info.err = jpeg_std_error(&s.error.pub);
    s.error.pub.error_exit = errorExit;
    s.error.pub.output_message = outputMessage;
    if (!runProtected(&s.info, &s.error, CREATE, nullptr))
        return;
    alive = true;
    s.info.mem->max_memory_to_use = MAX_MEMORY;

    s.source.stream = stream;
    s.source.startOfFile = true;
    s.source.atEnd = false;
    s.source.pub.init_source = initSource;
    s.source.pub.fill_input_buffer = fillInputBuffer;
    s.source.pub.skip_input_data = skipInputData;
    s.source.pub.resync_to_restart = jpeg_resync_to_restart;
    s.source.pub.term_source = termSource;
    s.source.pub.next_input_byte = nullptr;
    s.source.pub.bytes_in_buffer = 0;
    s.info.src = &s.source.pub;
}

JPEGDecoder::~JPEGDecoder()
{
    if (alive)
        jpeg_destroy_decompress(&state->info);
}

void JPEGDecoder::fail()
{
    jpeg_destroy_decompress(&state->info);
    alive = false;
}

bool JPEGDecoder::readHeader()
{
    if (!alive)
        return false;
    if (!runProtected(&state->info, &state->error, READ_HEADER, nullptr))
    {
        fail();
        return false;
    }
    return true;
}

int JPEGDecoder::getImageWidth() const
{
    return static_cast<int>(state->info.image_width);
}

int JPEGDecoder::getImageHeight() const
{
    return static_cast<int>(state->info.image_height);
}

bool JPEGDecoder::start()
{
    if (!alive)
        return false;
    if (!runProtected(&state->info, &state->error, START, nullptr))
    {
        fail();
        return false;
    }
    return true;
}

int JPEGDecoder::getOutputWidth() const
{
    return static_cast<int>(state->info.output_width);
}

int JPEGDecoder::getOutputHeight() const
{
    return static_cast<int>(state->info.output_height);
}

int JPEGDecoder::getOutputComponents() const
{
    return state->info.output_components;
}

bool JPEGDecoder::readScanline(uint8_t* row)
{
    if (!alive)
        return false;
    if (!runProtected(&state->info, &state->error, READ_SCANLINE, row))
    {
        fail();
        return false;
    }
    return true;
}

bool JPEGDecoder::finish()
{
    if (!alive)
        return false;
    if (!runProtected(&state->info, &state->error, FINISH, nullptr))
    {
        fail();
        return false;
    }
    return true;
}

} // namespace img
