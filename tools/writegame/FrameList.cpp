/*
 * Reads a frame list line by line through SourceText, checks each frame's field count, name,
 * numbers and rectangle, and returns the frames in file order; SourceText::fail reports the fault
 * with its file and line.
 */
#include "writegame/FrameList.h"

#include "writegame/SourceText.h"

#include <set>

namespace writegame
{

std::vector<Frame> FrameList::parse(const std::string& text, const std::string& fileName, int imageWidth,
                                    int imageHeight)
{
    // The container holds counts and values in 16 bits.
    const int MAX_FRAMES = 32767;
    const int MAX_NAME = 255;
    std::vector<Frame> frames;
    std::set<std::string> names;
    SourceText source(text, fileName);
    std::string line;
    while (source.nextLine(line))
    {
        const std::vector<std::string> fields = SourceText::fields(line);
        if (fields.empty())
            continue;
        // Exactly seven fields are taken; a line of six or eight fails and names the count it had.
        if (fields.size() != 7)
            source.fail("a frame is NAME X Y WIDTH HEIGHT PIVOTX PIVOTY, not " +
                        std::to_string(fields.size()) + " fields");
        Frame f;
        f.name = fields[0];
        if (f.name.size() > static_cast<size_t>(MAX_NAME))
            source.fail("the frame name is longer than " + std::to_string(MAX_NAME) + " bytes");
        // The set refuses a repeated name, so the second line that uses a name fails, not the
        // first.
        if (!names.insert(f.name).second)
            source.fail("frame '" + f.name + "' is named twice");
        // Each number is bounded before any sum is formed, so x + width stays within 65534 and
        // cannot overflow an int.
        f.x = source.integer(fields[1], "X", 0, 32767);
        f.y = source.integer(fields[2], "Y", 0, 32767);
        f.width = source.integer(fields[3], "WIDTH", 1, 32767);
        f.height = source.integer(fields[4], "HEIGHT", 1, 32767);
        f.pivotX = source.integer(fields[5], "PIVOTX", -32768, 32767);
        f.pivotY = source.integer(fields[6], "PIVOTY", -32768, 32767);
        // A frame may end exactly at the image's edge: in a 128-pixel-wide image, x 100 with width
        // 28 reaches 128 and passes, width 29 fails. Pivots are not checked against the frame and
        // may lie outside it.
        if (f.x + f.width > imageWidth || f.y + f.height > imageHeight)
            source.fail("frame '" + f.name + "' reaches past the image of " + std::to_string(imageWidth) +
                        "x" + std::to_string(imageHeight) + " pixels");
        // The count is checked before the push, so 32767 frames pass and the line of the 32768th
        // fails.
        if (frames.size() == static_cast<size_t>(MAX_FRAMES))
            source.fail("more than " + std::to_string(MAX_FRAMES) + " frames");
        frames.push_back(f);
    }
    return frames;
}

} // namespace writegame
