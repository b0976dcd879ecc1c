/*
 * Tests the playlist and listener logic of pf::VideoPlayerImplBase. RecordingPlayer overrides play
 * to log each path and flag and return a chosen result. RecordingListener logs each callback as a
 * line of text. Each notifyEvent is reported for the current entry and moves on through the
 * playlist, wrapping when looping or, after the last entry, reporting playlistFinished once.
 * Further tests cover duplicate, null and unknown listeners, removal during notification, and a
 * plain pf::VideoPlayer that plays nothing.
 */
#include "pf/VideoPlayer.h"
#include "pf/VideoPlayerImplBase.h"
#include "pf/VideoPlayerListener.h"

#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/// Records what it is asked to play.
class RecordingPlayer : public pf::VideoPlayerImplBase
{
public:
    RecordingPlayer() : pf::VideoPlayerImplBase(nullptr) {}

    std::vector<std::string> played;
    std::vector<bool> flags;
    // The value play returns, which playNext passes back to its caller in these tests.
    bool result = true;
    int playlistFinishedCalls = 0;

    bool play(const std::string& path, bool flag) override
    {
        played.push_back(path);
        flags.push_back(flag);
        return result;
    }
    void reservedHookA() override {}
    void reservedHookB() override {}
    // Counts calls so a test can check that the finished playlist reaches the platform hook
    // exactly once.
    void platformPlaylistFinished() override { ++playlistFinishedCalls; }
};

class RecordingListener : public pf::VideoPlayerListener
{
public:
    std::vector<std::string> calls;
    // When set, videoEvent removes this listener from that player while listeners are still being
    // told.
    pf::VideoPlayerImplBase* removeFrom = nullptr;

    void videoStarted(pf::VideoPlayer*, pf::VideoEntry entry) override
    {
        calls.push_back("started " + entry.path);
    }
    void videoFinished(pf::VideoPlayer*, pf::VideoEntry entry) override
    {
        calls.push_back("finished " + entry.path);
    }
    void videoEvent(pf::VideoPlayer*, pf::VideoEntry entry, int code, float, float) override
    {
        calls.push_back("event " + entry.path + " " + std::to_string(code));
        if (removeFrom != nullptr)
            removeFrom->removeListener(this);
    }
    void playlistFinished(pf::VideoPlayer*, std::vector<pf::VideoEntry> playlist) override
    {
        calls.push_back("playlist " + std::to_string(playlist.size()));
    }
};

TEST(VideoPlayerImplBase, SetVideoMakesOneEntryOfKindTwo)
{
    lang::Ptr<RecordingPlayer> player(new RecordingPlayer);
    // setVideo replaces the two-entry list with a single entry of kind 2, with the index at 0 and
    // the playlist not finished.
    player->setPlaylist({{"a", 1}, {"b", 1}});
    player->setVideo("intro.ogv");
    ASSERT_EQ(player->getPlaylist().size(), 1u);
    EXPECT_EQ(player->getPlaylist()[0].path, "intro.ogv");
    EXPECT_EQ(player->getPlaylist()[0].kind, 2);
    EXPECT_EQ(player->getIndex(), 0);
    EXPECT_FALSE(player->isPlaylistFinished());
    EXPECT_TRUE(player->playNext());
    // Playing the kind-2 entry passes flag true, as the kind-2 entry "a" does in the looping test.
    EXPECT_EQ(player->flags, std::vector<bool>{true});
}

TEST(VideoPlayerImplBase, EmptyPlaylistNeverPlays)
{
    for (bool looping : {false, true})
    {
        SCOPED_TRACE(looping);
        lang::Ptr<RecordingPlayer> player(new RecordingPlayer);
        // With nothing to play, both calls return false and play is never reached, whether looping
        // or not.
        player->setLooping(looping);
        EXPECT_FALSE(player->playNext());
        EXPECT_FALSE(player->playFromStart());
        EXPECT_TRUE(player->played.empty());
    }
}

TEST(VideoPlayerImplBase, LoopingWrapsToTheFirstEntry)
{
    lang::Ptr<RecordingPlayer> player(new RecordingPlayer);
    RecordingListener listener;
    player->addListener(&listener);
    player->setPlaylist({{"a", 2}, {"b", 0}});
    player->setLooping(true);
    // Event 1 is told for "a", then "b" (kind 0) plays with flag false. Event 2 is told for "b",
    // and because looping is on, playback wraps to "a" (kind 2) with flag true.
    player->notifyEvent(1, 0, 0);
    player->notifyEvent(2, 0, 0);
    EXPECT_EQ(player->played, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(player->flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"event a 1", "event b 2"}));
}

TEST(VideoPlayerImplBase, LastEventWithoutLoopingFinishesThePlaylistOnce)
{
    lang::Ptr<RecordingPlayer> player(new RecordingPlayer);
    RecordingListener listener;
    player->addListener(&listener);
    player->setPlaylist({{"a", 2}, {"b", 2}});
    player->notifyEvent(7, 0, 0);
    player->notifyEvent(8, 0, 0);
    // Without looping, the event on the last entry is followed by playlistFinished carrying both
    // entries, and the platform hook runs once.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"event a 7", "event b 8", "playlist 2"}));
    EXPECT_EQ(player->playlistFinishedCalls, 1);
    EXPECT_TRUE(player->isPlaylistFinished());

    // Past the end there is no current entry: no listener hears of one.
    listener.calls.clear();
    player->notifyStarted();
    player->notifyFinished();
    EXPECT_TRUE(listener.calls.empty());
}

TEST(VideoPlayerImplBase, ListenersAreRegisteredOnceAndToldInRegistrationOrder)
{
    lang::Ptr<RecordingPlayer> player(new RecordingPlayer);
    std::vector<RecordingListener> listeners(3);
    std::vector<std::string> order;
    // Registered in reverse order 2, 1, 0. The second add of listener 0 and the null add are
    // ignored, so each listener hears notifyStarted once. Removing a stranger or null changes
    // nothing.
    for (int i = 2; i >= 0; --i)
        player->addListener(&listeners[static_cast<size_t>(i)]);
    player->addListener(&listeners[0]);
    player->addListener(nullptr);
    RecordingListener stranger;
    player->removeListener(&stranger);
    player->removeListener(nullptr);

    player->setVideo("v");
    player->notifyStarted();
    for (const RecordingListener& listener : listeners)
        EXPECT_EQ(listener.calls, std::vector<std::string>{"started v"});

    // After removal, listener 1 keeps only its "started" line, while listener 0 also gets
    // "finished v".
    player->removeListener(&listeners[1]);
    player->notifyFinished();
    EXPECT_EQ(listeners[1].calls.size(), 1u);
    EXPECT_EQ(listeners[0].calls.size(), 2u);
}

TEST(VideoPlayerImplBase, ListenerMayRemoveItselfWhileItIsTold)
{
    lang::Ptr<RecordingPlayer> player(new RecordingPlayer);
    RecordingListener first;
    RecordingListener second;
    first.removeFrom = player.get();
    player->addListener(&first);
    player->addListener(&second);
    player->setPlaylist({{"a", 2}, {"b", 2}});
    // first removes itself inside its first videoEvent. second, registered after it, still hears
    // that same event and everything later, so removal during notification skips no other
    // listener.
    player->notifyEvent(1, 0, 0);
    player->notifyEvent(2, 0, 0);
    EXPECT_EQ(first.calls, std::vector<std::string>{"event a 1"});
    EXPECT_EQ(second.calls, (std::vector<std::string>{"event a 1", "event b 2", "playlist 2"}));
}

TEST(VideoPlayer, PlaysNothingAndTellsNobody)
{
    lang::Ptr<pf::VideoPlayer> player(new pf::VideoPlayer);
    RecordingListener listener;
    // The plain VideoPlayer's impl plays neither a single video nor a playlist and never calls its
    // listener.
    pf::VideoPlayerImplBase* impl = player->getImpl();
    impl->addListener(&listener);
    impl->setVideo("movie.ogv");
    EXPECT_FALSE(impl->playFromStart());
    impl->setPlaylist({{"a", 2}, {"b", 1}});
    EXPECT_FALSE(impl->playFromStart());
    EXPECT_TRUE(listener.calls.empty());
    impl->removeListener(&listener);
}

} // namespace
