/*
 * Each player gets a platform impl that is given this player as its owner.
 */
#include "pf/VideoPlayer.h"

#include "pf/linux/VideoPlayerImpl.h"

namespace pf
{

VideoPlayer::VideoPlayer() : impl(new VideoPlayerImpl(this)) {}

VideoPlayer::~VideoPlayer() {}

} // namespace pf
