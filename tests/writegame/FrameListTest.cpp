/*
 * Tests FrameList::parse, which turns the text of a .frames file into Frames (name, x, y, width,
 * height, pivot x and y) and checks them against an image of the given size. Comment lines, blank
 * lines, trailing comments, CR line ends, tabs and a leading byte-order mark are skipped. Every
 * fault message starts with the file name and the 1-based line number, counting the skipped lines.
 */
#include "writegame/FrameList.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using writegame::Frame;
using writegame::FrameList;

namespace
{

std::string faultOf(const std::string& text)
{
    try
    {
        // The same file name and a 100x50 image for every case, so the expected messages differ
        // only in their line and their reason.
        FrameList::parse(text, "images/sheet.frames", 100, 50);
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    return std::string();
}

TEST(FrameList, FramesInOrderWithCommentsAndBlankLinesSkipped)
{
    // LAST at 99,49 with size 1 covers the image's last pixel, the very edge that must still be
    // accepted; HILL's pivot of -5 shows that a pivot may lie outside its frame.
    const std::vector<Frame> frames = FrameList::parse("# name x y w h px py\n"
                                                       "\n"
                                                       "BOX 0 0 34 34 17 17   # a crate\r\n"
                                                       "\tHILL\t60 0 40 50 -5 50\n"
                                                       "LAST 99 49 1 1 0 0",
                                                       "images/sheet.frames", 100, 50);
    ASSERT_EQ(3u, frames.size());
    const Frame expected[] = {
        {"BOX", 0, 0, 34, 34, 17, 17}, {"HILL", 60, 0, 40, 50, -5, 50}, {"LAST", 99, 49, 1, 1, 0, 0}};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, frames[i].name);
        EXPECT_EQ(expected[i].x, frames[i].x);
        EXPECT_EQ(expected[i].y, frames[i].y);
        EXPECT_EQ(expected[i].width, frames[i].width);
        EXPECT_EQ(expected[i].height, frames[i].height);
        EXPECT_EQ(expected[i].pivotX, frames[i].pivotX);
        EXPECT_EQ(expected[i].pivotY, frames[i].pivotY);
    }
}

TEST(FrameList, AByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    const std::vector<Frame> frames = FrameList::parse("\xEF\xBB\xBF"
                                                       "BOX 0 0 34 34 17 17\r\n",
                                                       "images/sheet.frames", 100, 50);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ("BOX", frames[0].name);
}

TEST(FrameList, FaultsNameTheFileAndTheLine)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"too few fields", "# frames\nBOX 0 0 10 10 5\n",
         "images/sheet.frames:2: a frame is NAME X Y WIDTH HEIGHT PIVOTX PIVOTY, not 6 fields"},
        {"too many fields", "BOX 0 0 10 10 5 5 5\n",
         "images/sheet.frames:1: a frame is NAME X Y WIDTH HEIGHT PIVOTX PIVOTY, not 8 fields"},
        {"not a number", "A 0 0 1 1 0 0\nBOX 0 zero 10 10 5 5\n",
         "images/sheet.frames:2: Y 'zero' is not a whole number"},
        {"a fraction", "BOX 0 0 1.5 10 5 5\n", "images/sheet.frames:1: WIDTH '1.5' is not a whole number"},
        {"a lone minus", "BOX 0 0 1 1 - 5\n", "images/sheet.frames:1: PIVOTX '-' is not a whole number"},
        {"negative x", "BOX -1 0 10 10 5 5\n", "images/sheet.frames:1: X -1 is outside 0 to 32767"},
        {"empty frame", "BOX 0 0 0 10 5 5\n", "images/sheet.frames:1: WIDTH 0 is outside 1 to 32767"},
        {"overflowing number", "BOX 0 0 10 10 5 99999999999\n",
         "images/sheet.frames:1: PIVOTY 99999999999 is outside -32768 to 32767"},
        {"overflowing negative number", "BOX 0 0 10 10 -99999999999 5\n",
         "images/sheet.frames:1: PIVOTX -99999999999 is outside -32768 to 32767"},
        {"pivot past 16 bits", "BOX 0 0 10 10 40000 5\n",
         "images/sheet.frames:1: PIVOTX 40000 is outside -32768 to 32767"},
        {"past the right edge", "BOX 91 0 10 10 5 5\n",
         "images/sheet.frames:1: frame 'BOX' reaches past the image of 100x50 pixels"},
        {"past the bottom", "\n\nBOX 0 41 10 10 5 5\n",
         "images/sheet.frames:3: frame 'BOX' reaches past the image of 100x50 pixels"},
        {"named twice", "BOX 0 0 10 10 5 5\nBOX 10 0 10 10 5 5\n",
         "images/sheet.frames:2: frame 'BOX' is named twice"},
        {"long name", std::string(256, 'n') + " 0 0 1 1 0 0\n",
         "images/sheet.frames:1: the frame name is longer than 255 bytes"},
        {"control byte", "BOX 0 0 1 1 0 0\x0b\n", "images/sheet.frames:1: control byte 11 in the text"},
    };
    // Each case runs through faultOf(), which returns "" when parse accepts the text, so an
    // accepted bad line shows up as an empty message.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, faultOf(c.text));
    }
}

} // namespace
