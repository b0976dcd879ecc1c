/*
 * Keeps the updater's settings process-wide: the folder string under a mutex, because a string
 * cannot be read while it is written, and the time limit as an atomic int.
 */
#include "pf/Updater.h"

#include <atomic>
#include <mutex>

namespace pf
{

namespace
{

std::mutex& settingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& folderSetting()
{
    static std::string folder;
    return folder;
}

std::atomic<int> timeLimit(10000);

} // namespace

void Updater::setFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(settingsMutex());
    folderSetting() = folder;
}

std::string Updater::getFolder()
{
    std::lock_guard<std::mutex> guard(settingsMutex());
    return folderSetting();
}

void Updater::setTimeLimitMillis(int milliseconds)
{
    timeLimit = milliseconds;
}

int Updater::getTimeLimitMillis()
{
    return timeLimit;
}

std::string Updater::path()
{
    std::string folder = getFolder();
    // An empty folder gives an empty path, which check and start treat as nothing to run.
    return folder.empty() ? std::string() : folder + "/updater";
}

} // namespace pf
