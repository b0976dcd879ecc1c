/*
 * Every play fails and every hook does nothing, so playNext returns false and any notifyEvent ends
 * the playlist.
 */
#include "pf/linux/VideoPlayerImpl.h"

namespace pf
{

bool VideoPlayer::VideoPlayerImpl::play(const std::string&, bool)
{
    return false;
}

void VideoPlayer::VideoPlayerImpl::reservedHookA() {}

void VideoPlayer::VideoPlayerImpl::reservedHookB() {}

void VideoPlayer::VideoPlayerImpl::platformPlaylistFinished() {}

} // namespace pf
