/*
 * Keeps the playlist, the current index and the listeners, while a platform subclass plays entries
 * through play and reports back through the notify methods. notifyEvent moves the index on and
 * plays the next entry, so the playlist advances only through events. notifyPlaylistFinished tells
 * the platform first, then the listeners. The playlist setters reset the index to 0 without
 * starting playback.
 */
#include "pf/VideoPlayerImplBase.h"

#include "pf/VideoPlayerListener.h"

#include <algorithm>

namespace pf
{

VideoPlayerImplBase::VideoPlayerImplBase(VideoPlayer* owner) : owner(owner), index(0), looping(false) {}

VideoPlayerImplBase::~VideoPlayerImplBase() {}

bool VideoPlayerImplBase::playFromStart()
{
    index = 0;
    return playNext();
}

bool VideoPlayerImplBase::hasCurrentEntry() const
{
    // An index below 0 or at or past the end gives false; the listeners then hear nothing of a
    // start, finish or event.
    return index >= 0 && static_cast<size_t>(index) < playlist.size();
}

// Listeners are told from a copy of the list, so that one may remove itself.

void VideoPlayerImplBase::notifyStarted()
{
    if (!hasCurrentEntry())
        return;
    std::vector<VideoPlayerListener*> told = listeners;
    for (VideoPlayerListener* listener : told)
        listener->videoStarted(owner, playlist[static_cast<size_t>(index)]);
}

void VideoPlayerImplBase::notifyFinished()
{
    if (!hasCurrentEntry())
        return;
    std::vector<VideoPlayerListener*> told = listeners;
    for (VideoPlayerListener* listener : told)
        listener->videoFinished(owner, playlist[static_cast<size_t>(index)]);
}

void VideoPlayerImplBase::notifyEvent(int code, float a, float b)
{
    if (hasCurrentEntry())
    {
        std::vector<VideoPlayerListener*> told = listeners;
        for (VideoPlayerListener* listener : told)
            listener->videoEvent(owner, playlist[static_cast<size_t>(index)], code, a, b);
    }
    // The index moves on even when no entry was current: index 3 of 3 becomes 4, and playNext then
    // fails unless looping wraps it to 0.
    ++index;
    if (!playNext())
        notifyPlaylistFinished();
}

void VideoPlayerImplBase::notifyPlaylistFinished()
{
    // The platform is told before any listener.
    platformPlaylistFinished();
    std::vector<VideoPlayerListener*> told = listeners;
    for (VideoPlayerListener* listener : told)
        listener->playlistFinished(owner, playlist);
}

void VideoPlayerImplBase::notifyStopped()
{
    std::vector<VideoPlayerListener*> told = listeners;
    for (VideoPlayerListener* listener : told)
        listener->videoStopped(owner);
}

void VideoPlayerImplBase::setLooping(bool looping)
{
    this->looping = looping;
}

void VideoPlayerImplBase::addListener(VideoPlayerListener* listener)
{
    // The linear search keeps each listener once, so adding the same one twice registers it only
    // once.
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void VideoPlayerImplBase::removeListener(VideoPlayerListener* listener)
{
    if (listener != nullptr)
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// Does nothing here; a subclass may override it.
void VideoPlayerImplBase::reservedHookC() {}

void VideoPlayerImplBase::reservedHookD(int32_t, int32_t, int32_t, int32_t) {}

void VideoPlayerImplBase::setPlaylist(const std::vector<VideoEntry>& playlist)
{
    // Resetting the index does not start playback; that waits for playFromStart or playNext.
    index = 0;
    this->playlist = playlist;
}

void VideoPlayerImplBase::setEntry(const VideoEntry& entry)
{
    index = 0;
    playlist.assign(1, entry);
}

void VideoPlayerImplBase::setVideo(const std::string& path)
{
    index = 0;
    playlist.clear();
    // Kind 2 makes playNext pass true as play's flag.
    setEntry(VideoEntry(path, 2));
}

bool VideoPlayerImplBase::isPlaylistFinished()
{
    return index < 0 || static_cast<size_t>(index) >= playlist.size();
}

bool VideoPlayerImplBase::playNext()
{
    // Looping wraps an index past the end back to 0. An empty playlist is still finished after the
    // wrap, so it returns false rather than spinning.
    if (looping && isPlaylistFinished())
        index = 0;
    if (isPlaylistFinished())
        return false;
    const VideoEntry& entry = playlist[static_cast<size_t>(index)];
    // play's result is returned, so a failing platform play makes notifyEvent announce the
    // playlist's end.
    return play(entry.path, entry.kind == 2);
}

} // namespace pf
