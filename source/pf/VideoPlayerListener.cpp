/*
 * Empty default bodies, so a listener overrides only the events it needs; entries and playlists
 * arrive as copies.
 */
#include "pf/VideoPlayerListener.h"

namespace pf
{

void VideoPlayerListener::videoStarted(VideoPlayer*, VideoEntry) {}

void VideoPlayerListener::videoFinished(VideoPlayer*, VideoEntry) {}

void VideoPlayerListener::videoStopped(VideoPlayer*) {}

void VideoPlayerListener::videoEvent(VideoPlayer*, VideoEntry, int, float, float) {}

void VideoPlayerListener::playlistFinished(VideoPlayer*, std::vector<VideoEntry>) {}

} // namespace pf
