/*
 * Binds the platform-service natives into the Lua state and implements them. Most forward to a
 * platform object or to the app's OS interface, and the rest return a constant or do nothing. Date
 * tables from Lua, with year, month, day, hour, minutes and seconds, pass through dateField and
 * dateToTime to become epoch seconds, which getTimeDifference splits into days, hours, minutes and
 * seconds. The ad callbacks at the end turn native ad events back into calls to named Lua
 * functions. registerServiceNatives has to run before any script calls these names.
 */
#include "GameLua.h"

#include "DebugConsole.h"
#include "DynamicHandler.h"
#include "GameAppBase.h"

#include "framework/Clipboard.h"
#include "framework/OSInterface.h"
#include "lang/Exception.h"
#include "lang/FloatToInt.h"
#include "lang/Log.h"
#include "lua/JSONExporter.h"
#include "lua/JSONImporter.h"
#include "lua/LuaState.h"
#include "pf/AppSettings.h"
#include "pf/DeviceInfo.h"
#include "pf/Launcher.h"
#include "pf/LocalNotifications.h"
#include "util/JSON.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <exception>

// The platform-service natives: fixed answers for the store, advertising
// and game-centre functions, notifications, launcher and device
// information, window functions, clipboard, dates, JSON and the console.

namespace
{

/// The latest time the 64-bit runtime functions represent:
/// 3000-12-31 23:59:59 UTC.
const int64_t LAST_TIME = 32535215999LL;

/// A date field truncated to an integer, `base` subtracted, or false when
/// the result does not fit a `tm` field.
bool dateField(const lua::LuaTable& date, const char* name, int64_t base, int& out)
{
    // A missing field counts as 0; NaN and out-of-range values do not fit.
    int64_t value = date.isNumber(name) ? lang::floatToInt64(date.getNumber(name)) : 0;
    // INT64_MIN is the value taken as "did not convert". Rejecting it also keeps the subtraction
    // below from going under the int64 range.
    if (value == INT64_MIN)
        return false;
    // For example, year 2024 with base 1900 gives tm_year 124, and month 1 with base 1 gives
    // tm_mon 0, which matches the zero-based months of tm.
    value -= base;
    // A value that is valid as int64 but too large for a tm field makes the whole date fail rather
    // than wrap.
    if (value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

// Each string is the global name scripts call. The native_ names map to methods without the
// prefix. The setRawMethod entries receive the LuaState and push their own result, while the
// others take and return plain values as their signatures show.
void GameLua::registerServiceNatives()
{
    setMethod("getCurrentTime", this, &GameLua::getCurrentTime);
    setRawMethod("getTimeDifference", this, &GameLua::getTimeDifference);
    setRawMethod("getTimeDifferenceInSeconds", this, &GameLua::getTimeDifferenceInSeconds);
    setMethod("postHighscore", this, &GameLua::postHighscore);
    setMethod("unlockAchievement", this, &GameLua::unlockAchievement);
    setMethod("initGameCenter", this, &GameLua::initGameCenter);
    setMethod("getLeaderboardScoresForPlayers", this, &GameLua::getLeaderboardScoresForPlayers);
    setMethod("getLeaderboardScoresForRange", this, &GameLua::getLeaderboardScoresForRange);
    setMethod("showLeaderboards", this, &GameLua::showLeaderboards);
    setMethod("showAchievements", this, &GameLua::showAchievements);
    setMethod("native_requestBannerAd", this, &GameLua::requestBannerAd);
    setMethod("native_showBannerAd", this, &GameLua::showBannerAd);
    setMethod("native_hideBannerAd", this, &GameLua::hideBannerAd);
    setMethod("native_requestExpandableAd", this, &GameLua::requestExpandableAd);
    setMethod("native_showExpandableAd", this, &GameLua::showExpandableAd);
    setMethod("native_hideExpandableAd", this, &GameLua::hideExpandableAd);
    setMethod("native_requestInterstitialAd", this, &GameLua::requestInterstitialAd);
    setMethod("native_showInterstitialAd", this, &GameLua::showInterstitialAd);
    setMethod("iapBuyItem", this, &GameLua::iapBuyItem);
    setMethod("iapInitItemPurchase", this, &GameLua::iapInitItemPurchase);
    setMethod("iapGetItemCount", this, &GameLua::iapGetItemCount);
    setMethod("iapGetItemAt", this, &GameLua::iapGetItemAt);
    setMethod("iapSetItemDescription", this, &GameLua::iapSetItemDescription);
    setMethod("iapRestoreItems", this, &GameLua::iapRestoreItems);
    setMethod("iapIsAllowed", this, &GameLua::iapIsAllowed);
    setMethod("getPurchaseHistory", this, &GameLua::getPurchaseHistory);
    setMethod("isPurchaseHistoryImplemented", this, &GameLua::isPurchaseHistoryImplemented);
    setMethod("activateDebugConsole", this, &GameLua::activateDebugConsole);
    setMethod("deactivateDebugConsole", this, &GameLua::deactivateDebugConsole);
    setMethod("addNotificationAfter", this, &GameLua::addNotificationAfter);
    setMethod("removeNotification", this, &GameLua::removeNotification);
    setMethod("removeAllNotifications", this, &GameLua::removeAllNotifications);
    setMethod("openProgram", this, &GameLua::openProgram);
    setMethod("canOpenProgram", this, &GameLua::canOpenProgram);
    setMethod("getOSName", this, &GameLua::getOSName);
    setMethod("getOSVersion", this, &GameLua::getOSVersion);
    setMethod("getModel", this, &GameLua::getModel);
    setMethod("getManufacturer", this, &GameLua::getManufacturer);
    setMethod("captureMouse", this, &GameLua::captureMouse);
    setMethod("isMouseCaptured", this, &GameLua::isMouseCaptured);
    setMethod("setFullScreenMode", this, &GameLua::setFullScreenMode);
    setMethod("setResolution", this, &GameLua::setResolution);
    setMethod("isInFullScreenMode", this, &GameLua::isInFullScreenMode);
    setMethod("getClipboardText", this, &GameLua::getClipboardText);
    setMethod("setMousePosition", this, &GameLua::setMousePosition);
    setMethod("enableMotion", this, &GameLua::enableMotion);
    setMethod("isMotionEnabled", this, &GameLua::isMotionEnabled);
    setMethod("checkMainMenuAd", this, &GameLua::checkMainMenuAd);
    setMethod("checkGameCompletionUpsell", this, &GameLua::checkGameCompletionUpsell);
    setMethod("exportLuaTableAsJSON", this, &GameLua::exportLuaTableAsJSON);
    setMethod("importJSONToLuaTable", this, &GameLua::importJSONToLuaTable);
    setMethod("registerStoreStatusListener", this, &GameLua::registerStoreStatusListener);
}

// A second call throws. The handler is built from the resources and the script string imagePath,
// then exposed to Lua under name.
void GameLua::createDynamicHandler(std::string name)
{
    if (dynamicHandler)
        throw lang::Exception(lang::Format("Dynamic asset handler already initialized"));
    dynamicHandler.reset(new DynamicHandler(*this, resources, getString("imagePath")));
    set(name, *dynamicHandler);
}

// Reads the wall clock in local time and converts to the script's convention: tm_year 124 becomes
// year 2024 and tm_mon 0 becomes month 1. Every field is stored as a float.
lua::LuaTable GameLua::getCurrentTime()
{
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    lua::LuaTable table(getState());
    table.set("year", static_cast<float>(local.tm_year + 1900));
    table.set("month", static_cast<float>(local.tm_mon + 1));
    table.set("day", static_cast<float>(local.tm_mday));
    table.set("hour", static_cast<float>(local.tm_hour));
    table.set("minutes", static_cast<float>(local.tm_min));
    table.set("seconds", static_cast<float>(local.tm_sec));
    return table;
}

// Returns seconds since the epoch for the date table, or -1 when a field does not fit or mktime's
// answer lies outside 0..LAST_TIME.
int64_t GameLua::dateToTime(const lua::LuaTable& date)
{
    // 64-bit arithmetic: a year of INT_MIN minus 1900 would overflow int.
    struct tm fields = {};
    if (!dateField(date, "year", 1900, fields.tm_year) || !dateField(date, "month", 1, fields.tm_mon) ||
        !dateField(date, "day", 0, fields.tm_mday) || !dateField(date, "hour", 0, fields.tm_hour) ||
        !dateField(date, "minutes", 0, fields.tm_min) || !dateField(date, "seconds", 0, fields.tm_sec))
        return -1;
    // tm_isdst 0 makes mktime read the fields as standard time instead of guessing whether
    // daylight saving applies.
    fields.tm_isdst = 0;
    time_t result = mktime(&fields);
    // The designed runtime represents only 1970 to 3000 and answers -1
    // outside; glibc's mktime goes further.
    if (result < 0 || static_cast<int64_t>(result) > LAST_TIME)
        return -1;
    return static_cast<int64_t>(result);
}

// Neither date is checked separately, so a date that fails conversion enters difftime as -1. The
// sign is dropped, so (a, b) and (b, a) give the same table.
int GameLua::getTimeDifference(lua::LuaState* state)
{
    lua::LuaTable a = state->toTable(1);
    lua::LuaTable b = state->toTable(2);
    double difference = difftime(static_cast<time_t>(dateToTime(a)), static_cast<time_t>(dateToTime(b)));
    // Within the represented range |difference| stays below 2^35.
    uint32_t s = static_cast<uint32_t>(static_cast<int64_t>(std::fabs(difference)));
    lua::LuaTable result(state);
    uint32_t seconds = s % 60;
    s /= 60;
    uint32_t minutes = s % 60;
    s /= 60;
    uint32_t hours = s % 24;
    uint32_t days = s / 24;
    result.set("days", static_cast<float>(days));
    result.set("hours", static_cast<float>(hours));
    result.set("minutes", static_cast<float>(minutes));
    result.set("seconds", static_cast<float>(seconds));
    state->pushTable(&result);
    return 1;
}

// Unlike getTimeDifference, the sign is kept: a later first date gives a positive number. Above
// 2^24 seconds, about 194 days, the float cannot hold every whole second.
int GameLua::getTimeDifferenceInSeconds(lua::LuaState* state)
{
    lua::LuaTable a = state->toTable(1);
    lua::LuaTable b = state->toTable(2);
    double difference = difftime(static_cast<time_t>(dateToTime(a)), static_cast<time_t>(dateToTime(b)));
    state->pushNumber(static_cast<float>(difference));
    return 1;
}

// The game-centre, leaderboard, ad and purchase natives from here down accept their arguments and
// do nothing.
void GameLua::postHighscore(std::string, float, bool) {}
void GameLua::unlockAchievement(std::string, std::string) {}
void GameLua::initGameCenter() {}
void GameLua::getLeaderboardScoresForPlayers() {}
void GameLua::getLeaderboardScoresForRange(std::string, float, float) {}
void GameLua::showLeaderboards() {}
void GameLua::showAchievements() {}
void GameLua::requestBannerAd() {}
void GameLua::showBannerAd() {}
void GameLua::hideBannerAd() {}
void GameLua::requestExpandableAd() {}
void GameLua::showExpandableAd() {}
void GameLua::hideExpandableAd() {}
void GameLua::requestInterstitialAd() {}
void GameLua::showInterstitialAd() {}
void GameLua::iapBuyItem(std::string, std::string) {}
void GameLua::iapInitItemPurchase(std::string) {}

// Zero items are reported, and iapGetItemAt answers an empty table for any index.
float GameLua::iapGetItemCount()
{
    return 0.0f;
}

lua::LuaTable GameLua::iapGetItemAt(float)
{
    return lua::LuaTable(getState());
}

void GameLua::iapSetItemDescription(float, std::string) {}
void GameLua::iapRestoreItems(std::string) {}

// Purchases are reported as not allowed, and isPurchaseHistoryImplemented likewise answers false.
bool GameLua::iapIsAllowed()
{
    return false;
}

void GameLua::getPurchaseHistory() {}

bool GameLua::isPurchaseHistoryImplemented()
{
    return false;
}

// The text is forwarded unchanged. debugConsole must be set before scripts call this or
// deactivateDebugConsole, since neither checks it.
void GameLua::activateDebugConsole(std::string text)
{
    debugConsole->activate(text);
}

void GameLua::deactivateDebugConsole()
{
    debugConsole->deactivate();
}

// When the settings store is supported and gamenotifications is off, nothing is scheduled and
// false is returned. An unsupported store never blocks scheduling. delay and second go to schedule
// as given.
bool GameLua::addNotificationAfter(std::string message, float delay, std::string second)
{
    if (appSettings->isSupported() && !appSettings->getBoolean("gamenotifications"))
        return false;
    return localNotifications->schedule(message, delay, second);
}

// The message string is what names the notification to cancel, and the answer is whatever cancel
// reports.
bool GameLua::removeNotification(std::string message)
{
    return localNotifications->cancel(message);
}

void GameLua::removeAllNotifications()
{
    localNotifications->cancelAll();
}

bool GameLua::openProgram(std::string text)
{
    // The launcher's answer: false when the text is refused or nothing
    // started.
    lang::Ptr<pf::Launcher> launcher(new pf::Launcher);
    return launcher->openProgram(text);
}

bool GameLua::canOpenProgram(std::string text)
{
    // A new launcher is made on each call, and nothing is kept between calls.
    lang::Ptr<pf::Launcher> launcher(new pf::Launcher);
    return launcher->canOpenProgram(text);
}

std::string GameLua::getOSName()
{
    // Each device query builds its own DeviceInfo, held in a lang::Ptr for that call only.
    lang::Ptr<pf::DeviceInfo> info(new pf::DeviceInfo);
    return info->getOSName();
}

std::string GameLua::getOSVersion()
{
    lang::Ptr<pf::DeviceInfo> info(new pf::DeviceInfo);
    return info->getOSVersion();
}

std::string GameLua::getModel()
{
    lang::Ptr<pf::DeviceInfo> info(new pf::DeviceInfo);
    return info->getModel();
}

std::string GameLua::getManufacturer()
{
    lang::Ptr<pf::DeviceInfo> info(new pf::DeviceInfo);
    return info->getManufacturer();
}

// When the app has no OS interface, the window natives do nothing and the queries answer false.
void GameLua::captureMouse(bool on)
{
    if (framework::OSInterface* os = app->getOSInterface())
        os->captureMouse(on);
}

bool GameLua::isMouseCaptured()
{
    framework::OSInterface* os = app->getOSInterface();
    return os != nullptr && os->isMouseCaptured();
}

void GameLua::setFullScreenMode(bool on)
{
    if (framework::OSInterface* os = app->getOSInterface())
        os->setFullScreenMode(on);
}

// Sizes arrive as Lua floats and are turned into integers by floatToInt before the OS call.
void GameLua::setResolution(float width, float height)
{
    if (framework::OSInterface* os = app->getOSInterface())
        os->setResolution(lang::floatToInt(width), lang::floatToInt(height));
}

bool GameLua::isInFullScreenMode()
{
    framework::OSInterface* os = app->getOSInterface();
    return os != nullptr && os->isInFullScreenMode();
}

std::string GameLua::getClipboardText()
{
    return framework::getClipboardText();
}

// Answers false both when there is no OS interface and when the OS refuses the move.
bool GameLua::setMousePosition(int x, int y)
{
    framework::OSInterface* os = app->getOSInterface();
    return os != nullptr && os->setMousePosition(x, y);
}

// Motion input stays off: the argument is ignored, and isMotionEnabled always answers false.
void GameLua::enableMotion(bool) {}

bool GameLua::isMotionEnabled()
{
    return false;
}

// Logs a warning on every call and otherwise ignores its argument. checkGameCompletionUpsell does
// the same.
void GameLua::checkMainMenuAd(std::string)
{
    LANG_LOG_WARNING("Native: checkMainMenuAd() not implemented\n");
}

void GameLua::checkGameCompletionUpsell(std::string)
{
    LANG_LOG_WARNING("Native: checkGameCompletionUpsell() not implemented\n");
}

// Looks up the global table called name and walks it with the exporter. Any std::exception from
// the lookup or the walk is logged and gives an empty string instead of reaching the script.
std::string GameLua::exportLuaTableAsJSON(std::string name)
{
    try
    {
        lua::LuaTable table = getTable(name);
        lua::JSONExporter exporter;
        table.accept(exporter);
        return exporter.getText();
    }
    catch (const std::exception&)
    {
        LANG_LOG_ERROR("AN EXCEPTION WAS THROWN\n");
        return std::string();
    }
}

// Parses json directly into the existing table called name. A failed lookup or parse is only
// logged, and the script receives no result either way.
void GameLua::importJSONToLuaTable(std::string json, std::string name)
{
    try
    {
        lua::LuaTable table = getTable(name);
        lua::JSONImporter importer(table);
        util::JSON::parse(json.c_str(), importer);
    }
    catch (const std::exception&)
    {
        LANG_LOG_ERROR("JSON import to lua table failed!\n");
    }
}

void GameLua::registerStoreStatusListener() {}

// Each ad callback calls a fixed Lua function by name and ignores its first argument. ready
// chooses between the ready handler and the failed handler.
void GameLua::bannerAdLoaded(void*, bool ready)
{
    call(ready ? "onBannerAdReady" : "onBannerAdRequestFailed");
}

void GameLua::expandableAdHidden(void*)
{
    call("onExpandableAdHidden");
}

void GameLua::expandableAdLoaded(void*, bool ready)
{
    call(ready ? "onExpandableAdReady" : "onExpandableAdRequestFailed");
}

void GameLua::interstitialAdHidden(void*)
{
    call("onInterstitialAdHidden");
}
