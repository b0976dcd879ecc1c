/*
 * Reads the configuration script into the application config and the shared ConfigurationSettings.
 * readConfiguration picks the file from the command line or the default name and runs it in a
 * fresh Lua state through a bundle stream. It then copies each recognised key with the small
 * readers below, which leave a field untouched when its key is absent or has another type, so
 * earlier values act as defaults. The table lives in an inner block, so it is destroyed before the
 * state that holds it.
 */
#include "ConfigurationReader.h"

#include "ConfigurationSettings.h"
#include "framework/AppConfig.h"
#include "framework/OSInterface.h"
#include "gfx/PlatformId.h"
#include "io/BundleInputStream.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "lang/FloatToInt.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <cerrno>

namespace
{

// Assigns only when the key holds a string; otherwise the caller's value stays.
void readString(const lua::LuaTable& table, const char* key, std::string& out)
{
    if (table.isString(key))
        out = table.getString(key);
}

// The number is converted with lang::floatToInt before it is stored as an int.
void readInt(const lua::LuaTable& table, const char* key, int& out)
{
    if (table.isNumber(key))
        out = lang::floatToInt(table.getNumber(key));
}

void readBool(const lua::LuaTable& table, const char* key, bool& out)
{
    if (table.isBoolean(key))
        out = table.getBoolean(key);
}

// Maps a rotation in degrees to an orientation index: 90 gives 1, 180 gives 2, 270 gives 3; 0 and
// any other value, such as 45, give 0.
int orientationOf(int degrees)
{
    switch (degrees)
    {
    case 90:
        return 1;
    case 180:
        return 2;
    case 270:
        return 3;
    default:
        return 0;
    }
}

// An absent or non-table "renderer" entry leaves `out` as it was.
void readRenderers(const lua::LuaTable& table, std::vector<gfx::PlatformId>& out)
{
    if (!table.isTable("renderer"))
        return;
    lua::LuaTable list = table.getTable("renderer");
    // Reads the array from index 1 and stops at the first entry that is not a string; each name is
    // compared with every platform short name, so unknown names add nothing.
    for (int i = 1; list.isString(i); ++i)
    {
        std::string name = list.getString(i);
        for (int id = 0; id < gfx::PLATFORM_COUNT; ++id)
            if (name == gfx::platformShortName(id))
                out.push_back(static_cast<gfx::PlatformId>(id));
    }
}

} // namespace

void readConfiguration(framework::AppConfig& config, framework::OSInterface& os)
{
    // Orientations 1 and 3 are appended before the file is read, not replaced, so they are added
    // on every call.
    config.autoOrientations.push_back(1);
    config.autoOrientations.push_back(3);

    std::string file = "config.lua";
    const std::vector<std::string>& arguments = os.getArguments();
    // The host has made the argument's folder the working directory, so the
    // file is opened by its name, which also holds for absolute arguments.
    if (arguments.size() > 1)
    {
        // Only argument 1 counts, and its folder part is dropped: "levels/config.lua" opens
        // "config.lua".
        file = io::PathName(arguments[1]).getFileName();
        // A folder: naming it beats opening the working directory.
        if (file.empty())
            throw io::IOException(lang::Format("Failed to open {0} with errno {1}", arguments[1], EISDIR));
    }
    std::string basePath = os.getBasePath();

    lang::Ptr<lua::LuaState> state(new lua::LuaState);
    {
        lua::LuaTable table(state.get());
        lang::Ptr<io::InputStream> in(new io::BundleInputStream(io::PathName(basePath, file).toString()));
        // The stream is released right after loading, so the file is closed before any value is
        // read.
        table.load(*in);
        in = nullptr;

        ConfigurationSettings& settings = ConfigurationSettings::getInstance();
        // The datapath is joined to the base path directly, with no separator added between them.
        if (table.isString("datapath"))
            settings.datapath = basePath + table.getString("datapath");
        readString(table, "name", config.name);
        readInt(table, "width", config.width);
        readInt(table, "height", config.height);
        readInt(table, "framerate", config.framerate);
        // Always windowed, whatever the file says.
        config.fullscreen = false;
        readBool(table, "showCursor", config.showCursor);
        if (table.isNumber("orientation"))
            config.orientation = orientationOf(lang::floatToInt(table.getNumber("orientation")));
        readString(table, "imagePath", settings.imagePath);
        readString(table, "fontPath", settings.fontPath);
        readString(table, "audioPath", settings.audioPath);
        readString(table, "localizationPath", settings.localizationPath);
        readString(table, "levelPath", settings.levelPath);
        readString(table, "commonScriptPath", settings.commonScriptPath);
        readString(table, "scriptPath", settings.scriptPath);
        readString(table, "shaderPath", settings.shaderPath);
        readString(table, "deviceModel", settings.deviceModel);
        readString(table, "product", config.product);
        readString(table, "publisher", config.publisher);
        readBool(table, "singleton", config.singleton);
        // Unlike readBool, the three edition flags are set to false when their key is absent or is
        // not a boolean.
        settings.isLiteVersion = table.isBoolean("isLiteVersion") && table.getBoolean("isLiteVersion");
        settings.isHDVersion = table.isBoolean("isHDVersion") && table.getBoolean("isHDVersion");
        settings.isBetaVersion = table.isBoolean("isBetaVersion") && table.getBoolean("isBetaVersion");
        readInt(table, "icon", config.iconResourceID);
        readRenderers(table, config.renderer);
        // The data keys stay as text here; setDataKeys turns them into bytes later.
        readString(table, "scriptDataKey", settings.scriptDataKey);
        readString(table, "saveDataKey", settings.saveDataKey);
    }
}
