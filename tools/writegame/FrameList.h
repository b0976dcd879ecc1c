#pragma once

#include "writegame/ContainerWriter.h"

#include <string>
#include <vector>

namespace writegame
{

/// The plain list of a sprite image's frames: one frame a line,
///     NAME X Y WIDTH HEIGHT PIVOTX PIVOTY
/// separated by blanks, in pixels of the image (pivot from the frame's top
/// left). '#' starts a comment to the end of the line; blank lines are
/// skipped. Names are unique, every rectangle lies inside the image.
class FrameList
{
public:
    /// Frames of `text`, in order. Throws lang::Exception "<fileName>:<line>:
    /// <fault>" at the first fault.
    static std::vector<Frame> parse(const std::string& text, const std::string& fileName, int imageWidth,
                                    int imageHeight);
};

} // namespace writegame
