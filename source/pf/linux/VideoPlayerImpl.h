#pragma once

#include "pf/VideoPlayer.h"
#include "pf/VideoPlayerImplBase.h"

namespace pf
{

/// Plays nothing: every play fails, so no listener hears of a start.
class VideoPlayer::VideoPlayerImpl : public VideoPlayerImplBase
{
public:
    explicit VideoPlayerImpl(VideoPlayer* owner) : VideoPlayerImplBase(owner) {}

    bool play(const std::string& path, bool flag) override;
    void reservedHookA() override;
    void reservedHookB() override;
    void platformPlaylistFinished() override;
};

} // namespace pf
