// libFuzzer target for write_game's frame-list reader: two 16-bit image
// sizes, then the text of a .frames file. What it accepts must lie inside the
// image and make a sprite container of exactly its frames.

#include "writegame/ContainerWriter.h"
#include "writegame/FrameList.h"

#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int width = data[0] << 8 | data[1];
    const int height = data[2] << 8 | data[3];
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::vector<writegame::Frame> frames;
    try
    {
        frames = writegame::FrameList::parse(text, "sheet.frames", width, height);
    }
    catch (const lang::Exception&)
    {
        return 0;
    }
    size_t expected = 4 + 4 + 4 + 4 + 2 + 2 + 9 + 2;
    for (const writegame::Frame& f : frames)
    {
        if (f.x < 0 || f.y < 0 || f.width < 1 || f.height < 1 || f.x + f.width > width ||
            f.y + f.height > height)
            std::abort();
        expected += 2 + f.name.size() + 12;
    }
    if (writegame::ContainerWriter::spriteSheet("sheet.png", frames).size() != expected)
        std::abort();
    return 0;
}
