#pragma once

#include "lang/Object.h"
#include "pf/VideoEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pf
{

class VideoPlayer;
class VideoPlayerListener;

/// The playlist and listener bookkeeping of a video player; a platform
/// supplies the playback.
class VideoPlayerImplBase : public lang::Object
{
public:
    /// `owner` is not owned; it is the first argument of every listener call.
    explicit VideoPlayerImplBase(VideoPlayer* owner);
    ~VideoPlayerImplBase() override;

    virtual bool play(const std::string& path, bool flag) = 0;
    virtual void reservedHookA() = 0;
    virtual void reservedHookB() = 0;
    virtual void platformPlaylistFinished() = 0;
    /// Index 0, then playNext.
    virtual bool playFromStart();
    // The notifications skip the listeners while the index is past the end:
    // there is no current entry then.
    virtual void notifyStarted();
    virtual void notifyFinished();
    /// The event, then the next entry; the playlist's end is announced when
    /// nothing more plays.
    virtual void notifyEvent(int code, float a, float b);
    virtual void notifyPlaylistFinished();
    virtual void notifyStopped();
    virtual void setLooping(bool looping);
    /// Null is ignored; a listener is registered once.
    virtual void addListener(VideoPlayerListener* listener);
    virtual void removeListener(VideoPlayerListener* listener);
    virtual void reservedHookC();
    virtual void reservedHookD(int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void setPlaylist(const std::vector<VideoEntry>& playlist);
    virtual void setEntry(const VideoEntry& entry);
    /// A playlist of this one path, kind 2.
    virtual void setVideo(const std::string& path);
    virtual bool isPlaylistFinished();
    /// Plays the current entry (wrapping when looping); false at the end.
    virtual bool playNext();

    const std::vector<VideoEntry>& getPlaylist() const { return playlist; }
    int32_t getIndex() const { return index; }
    bool isLooping() const { return looping; }

protected:
    VideoPlayer* owner;
    /// In registration order, so that they are told in a fixed order.
    std::vector<VideoPlayerListener*> listeners;
    std::vector<VideoEntry> playlist;
    int32_t index;
    bool looping;

private:
    bool hasCurrentEntry() const;
};

} // namespace pf
