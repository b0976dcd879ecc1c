#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

namespace pf
{

class VideoPlayerImplBase;

/// The video player service; this platform plays nothing.
class VideoPlayer : public lang::Object
{
public:
    class VideoPlayerImpl;

    VideoPlayer();
    ~VideoPlayer() override;

    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    VideoPlayerImplBase* getImpl() const { return impl.get(); }

private:
    lang::Ptr<VideoPlayerImplBase> impl;
};

} // namespace pf
