#pragma once

#include <atomic>
#include <string>

namespace pf
{

/// Starts the updater program that may ship beside the game, "updater" in
/// the program's folder, by that fixed path. A child left running is never
/// killed; it is reaped in the background.
class Updater
{
public:
    enum CheckResult
    {
        /// Not started, not ended within the limit, or not waitable.
        NO_RESULT = -1,
        NO_UPDATE = 0,
        UPDATE_AVAILABLE = 1
    };

    /// The folder of the updater: the program's folder, as the host resolves
    /// it once at start-up (the link it reads changes once the program file
    /// is replaced). Empty at first: nothing then starts.
    static void setFolder(const std::string& folder);
    static std::string getFolder();
    /// How long check waits, 10000 ms at first.
    static void setTimeLimitMillis(int milliseconds);
    static int getTimeLimitMillis();

    /// Runs "updater /justcheck" and waits up to the limit: exit status 0
    /// means an update is available, any other ending (a signal included)
    /// none. The wait ends with NO_RESULT as soon as `cancelled` is set.
    static CheckResult check(const std::atomic<bool>* cancelled = nullptr);
    /// Starts "updater /checknow" without waiting; false when it did not
    /// start.
    static bool start();

private:
    static std::string path();
};

} // namespace pf
