#pragma once

#include "pf/VideoEntry.h"

#include <vector>

namespace pf
{

class VideoPlayer;

/// Hears what a video player plays; every operation does nothing by default.
class VideoPlayerListener
{
public:
    virtual void videoStarted(VideoPlayer* player, VideoEntry entry);
    virtual void videoFinished(VideoPlayer* player, VideoEntry entry);
    virtual void videoStopped(VideoPlayer* player);
    virtual void videoEvent(VideoPlayer* player, VideoEntry entry, int code, float a, float b);
    virtual void playlistFinished(VideoPlayer* player, std::vector<VideoEntry> playlist);

protected:
    // Listeners are never deleted through this interface.
    ~VideoPlayerListener() = default;
};

} // namespace pf
