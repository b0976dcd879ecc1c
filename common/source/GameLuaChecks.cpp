#include "GameLua.h"

#include "InstalledGames.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lang/Func.h"
#include "lang/Log.h"
#include "lang/Thread.h"
#include "lua/CallbackSlot.h"
#include "net/HttpFileInputStream.h"
#include "net/HttpRequest.h"
#include "pf/Updater.h"
#include "util/JSONValue.h"

#include <exception>

// The update check through the updater program and the installed-games
// download. Both workers touch no Lua state: they hand their results over
// through atomics and `checkMutex`, and the frame update passes them on.

void GameLua::registerCheckNatives()
{
    setMethod("checkInstalledAppsOnline", this, &GameLua::checkInstalledApps);
    setMethod("checkInstalledAppsOffline", this, &GameLua::checkInstalledAppsOffline);
    setMethod("checkForUpdates", this, &GameLua::checkForUpdates);
    setMethod("callVersionUpdater", this, &GameLua::callVersionUpdater);
}

void GameLua::checkForUpdates()
{
    if (checksCancelled)
        return;
    // One worker at a time: the previous check ends before the next starts.
    if (updaterThread)
        updaterThread->join();
    updaterThread = nullptr;
    updaterThread = new lang::Thread(lang::Func(&GameLua::updaterCheckWorker, this), true);
}

void GameLua::updaterCheckWorker()
{
    pf::Updater::CheckResult result = pf::Updater::check(&checksCancelled);
    if (result == pf::Updater::NO_RESULT)
    {
        updateResultReady.store(false, std::memory_order_release);
        updateAvailable = false;
        return;
    }
    updateAvailable = result == pf::Updater::UPDATE_AVAILABLE;
    updateResultReady.store(true, std::memory_order_release);
}

void GameLua::callVersionUpdater()
{
    if (!pf::Updater::start())
    {
        // A result that no frame update has handed over yet is dropped.
        updateResultReady.store(false, std::memory_order_release);
        updateAvailable = false;
    }
}

void GameLua::InstalledAppsWorker::run()
{
    game->getPossibleInstalledAppsProc(url);
    done = true;
}

void GameLua::checkInstalledApps(std::string url)
{
    if (checksCancelled)
        return;
    // One download at a time. A call while one runs is dropped rather than
    // replacing it: replacing would either keep the main thread waiting for
    // the abort or run two downloads again, and the running one still hands
    // its list to the scripts, which may ask again after that.
    if (installedAppsWorker)
    {
        if (!installedAppsWorker->done)
            return;
        installedAppsWorker->thread->join();
        installedAppsWorker.reset();
    }
    std::unique_ptr<InstalledAppsWorker> worker(new InstalledAppsWorker);
    worker->game = this;
    worker->url = url;
    try
    {
        worker->thread = new lang::Thread(lang::Func(&InstalledAppsWorker::run, worker.get()), true);
    }
    catch (const std::exception&)
    {
        LANG_LOG_ERROR("Failed to create thread for installed games check.\n");
        return;
    }
    installedAppsWorker = std::move(worker);
}

bool GameLua::downloadProgress(double, double, double, double)
{
    return !checksCancelled;
}

void GameLua::getPossibleInstalledAppsProc(const std::string& url)
{
    try
    {
        net::HttpRequest request;
        request.setProgressCallback(CallbackSlot(this, &GameLua::downloadProgress));
        net::HttpFileInputStream in(url, request);
        std::string text;
        char buffer[4096];
        for (int n; (n = in.read(buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        std::lock_guard<std::mutex> guard(checkMutex);
        installedAppsResponse = text;
        installedAppsReady = true;
    }
    catch (const std::exception&)
    {
        LANG_LOG_ERROR("Failed to load possible installed apps\n");
    }
}

std::string GameLua::determineInstalledApps(const std::string& json)
{
    try
    {
        return InstalledGames::evaluate(
            json, [this](const std::string& name) { return canOpenProgram(name); }, installedAppsTtl);
    }
    catch (const std::exception&)
    {
        LANG_LOG_ERROR("Failed to parse possible installed games JSON\n");
        return std::string();
    }
}

void GameLua::checkInstalledAppsOffline(std::string json)
{
    std::string result = determineInstalledApps(json);
    call("setInstalledAppsOffline", result);
}

void GameLua::handOverInstalledApps()
{
    std::string response;
    {
        std::lock_guard<std::mutex> guard(checkMutex);
        if (!installedAppsReady)
            return;
        response = installedAppsResponse;
        installedAppsReady = false;
    }
    try
    {
        util::JSONValue parsed(response.c_str());
        if (parsed.isNull())
            throw lang::Exception(lang::Format("Malformed response"));
        std::string list = determineInstalledApps(response);
        call("setInstalledApps", list, static_cast<float>(installedAppsTtl), response);
    }
    catch (const std::exception&)
    {
        LANG_LOG_ERROR("Received an invalid game list JSON from the server\n");
    }
}

void GameLua::stopCheckWorkers()
{
    checksCancelled = true;
    if (installedAppsWorker)
        installedAppsWorker->thread->join();
    installedAppsWorker.reset();
    if (updaterThread)
        updaterThread->join();
    updaterThread = nullptr;
}
