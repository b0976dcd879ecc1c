/*
 * Registers the Lua natives that load scripts, particle and level files, save a level description,
 * check level availability online and manage directories. Script paths pass through
 * `io::resolveInFolder` before any file is touched. `loadLevel` resets the level state, reloads
 * the block and particle tables, destroys every body and clears all joint records. It then reads
 * the level file into `loadedObjects`. `saveLevel` copies chosen fields of `objectsTable` and a
 * pruned copy of its `world` entries into a file. The online check and `getOnlineCheckStatus`
 * share `levelAvailability` under `mutex`.
 */
#include "GameLua.h"

#include "DataKeys.h"
#include "GameAppBase.h"
#include "LevelCheck.h"
#include "LuaFileReader.h"
#include "Particles.h"
#include "PhysicsChecks.h"
#include "PhysicsObject.h"

#include "io/BundleInputStream.h"
#include "io/DataFolders.h"
#include "io/FileSystem.h"
#include "io/PathName.h"
#include "io/URI.h"
#include "io/VFS.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "lang/MutexLock.h"
#include "lang/ReportException.h"
#include "lua/LuaException.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"

namespace
{

/// The Lua type of table[key], without conversion.
int typeOf(lua::LuaState* state, const lua::LuaTable& table, const char* key)
{
    // The guard pops the pushed value on return, so the stack is left as it was.
    lua::LuaStackGuard guard(state);
    table.push(key);
    return state->getType(-1);
}

} // namespace

void GameLua::registerLevelNatives()
{
    setMethod("loadLuaFileToObject", this, &GameLua::loadLuaFileToObject);
    setMethod("checkForLuaFile", this, &GameLua::checkForLuaFile);
    setMethod("loadParticleFile", this, &GameLua::loadParticleFile);
    setMethod("loadLevel", this, &GameLua::loadLevel);
    setMethod("saveLevel", this, &GameLua::saveLevel);
    setMethod("checkLevelAvailabilityOnline", this, &GameLua::checkLevelAvailabilityOnline);
    // The raw method receives the Lua state and returns its own count of results.
    setRawMethod("getOnlineCheckStatus", this, &GameLua::getOnlineCheckStatus);
    setMethod("createDirectory", this, &GameLua::createDirectory);
    setMethod("checkDirectory", this, &GameLua::checkDirectory);
}

void GameLua::loadLuaFileToObject(std::string path, lua::LuaTable target, std::string key)
{
    // Failures are logged and reported here and are not passed back to the script.
    try
    {
        const std::string inside = io::resolveInFolder("loadLuaFileToObject", path);
        lang::Ptr<io::InputStream> in(new io::BundleInputStream(app->getPath(inside)));
        std::vector<uint8_t> cipher = LuaFileReader::readAll(*in);
        // With no key, the file loads straight into `target`. Otherwise it loads into a new object
        // that is given a `gamelua` field referring to this object, and that object is stored as
        // `target[key]`.
        if (key.empty())
        {
            LuaFileReader::load(getScriptDataKey(), cipher, target, path);
        }
        else
        {
            lua::LuaObject object(getState());
            object.set("gamelua", *static_cast<lua::LuaTable*>(this));
            LuaFileReader::load(getScriptDataKey(), cipher, object, path);
            target.set(key, static_cast<const lua::LuaTable&>(object));
        }
    }
    catch (const lang::Exception& e)
    {
        LANG_LOG_ERROR("Unable to load lua file %s\n", io::shownName(path).c_str());
        lang::reportException(e);
    }
}

// Opening the stream is the existence test; any exception, including a refused path, gives false.
bool GameLua::checkForLuaFile(std::string path)
{
    try
    {
        const std::string inside = io::resolveInFolder("checkForLuaFile", path);
        lang::Ptr<io::InputStream> in(new io::BundleInputStream(app->getPath(inside)));
        return true;
    }
    catch (const lang::Exception&)
    {
        return false;
    }
}

// Example: scriptPath "scripts" gives "scripts/blocks.lua"; an empty scriptPath gives
// "blocks.lua".
std::string GameLua::scriptFile(const char* name)
{
    const std::string folder = getString("scriptPath");
    return folder.empty() ? std::string(name) : folder + "/" + name;
}

void GameLua::loadParticleFile()
{
    loadLuaFile(scriptFile("particles.lua"), "particleTable");
}

void GameLua::loadLevel(std::string name, std::string key)
{
    // Inside a contact callback DestroyBody would skip the bodies while
    // their records go.
    physics_checks::requireUnlocked("loadLevel", name, world.get());
    // A level name is a path of the mounted file system ("/levels/a" or
    // "levels/a"). Refused before the world is touched.
    const std::string levelPath = "/" + io::resolveInFolder("loadLevel", name);

    // The per-level state is reset before loading.
    velocityOverrideObjects.clear();
    accumulator = 0.0f;
    levelTime = 0.0f;
    levelLoading = true;
    waterDepthWarned = false;
    waterForceWarned = false;
    // Restores `levelLoading` to false on every exit, including when an exception is caught below.
    struct LoadingFlag
    {
        bool& flag;
        ~LoadingFlag() { flag = false; }
    } loadingFlag{levelLoading};

    try
    {
        LANG_LOG_INFO("Loading blocks...\n");
        loadLuaFile(scriptFile("blocks.lua"), "blockTable");
        loadParticleFile();
        takeLevelTables();
        b2SetMaxTranslation(2.0f);

        LANG_LOG_INFO("Removing physics objects...\n");
        // Bodies are destroyed before the records are cleared; Box2D removes a body's joints with
        // it, so the joint records are only dropped, not destroyed. The map owns its objects and
        // deletes them.
        for (auto& entry : physicsObjects)
        {
            if (entry.second->body != nullptr)
                world->DestroyBody(entry.second->body);
            delete entry.second;
        }
        jointRecords.clear();
        destroyLinks.clear();
        physicsObjects.clear();

        particles->clearAll();
        particles->setSoftLimit(40.0f, 0.5f);
        particles->setHardLimit(125.0f);
        for (int i = 0; i < 6; ++i)
        {
            trajectoryDots[i].clear();
            trajectoryPuffs[i].clear();
        }

        LANG_LOG_INFO("Loading level from file...\n");
        // The level file's key is derived from the script data key and the caller's `key`.
        std::vector<uint8_t> levelKey = LuaFileReader::levelKey(getScriptDataKey(), key);
        lang::Ptr<io::InputStream> in = io::openInputStream(io::URI(levelPath + ".lua"));
        std::string fileName = io::PathName(in->toString()).getFileName();
        lua::LuaTable level = LuaFileReader::readLevel(getState(), levelKey, LuaFileReader::readAll(*in), fileName);
        set("loadedObjects", level);
    }
    catch (const lang::Exception&)
    {
        // An error after the objects were removed leaves the world empty, and `loadedObjects` is
        // not set.
        LANG_LOG_ERROR("Unable to load level.\n");
    }
}

void GameLua::saveLevel(std::string name)
{
    const std::string inside = io::resolveInFolder("saveLevel", name);
    lua::LuaState* state = getState();
    lua::LuaTable description(state);
    struct Kept
    {
        const char* key;
        int type;
    };
    const Kept kept[] = {{"theme", LUA_TSTRING},         {"projectileCameraData", LUA_TTABLE},
                         {"structureCameraData", LUA_TTABLE}, {"physicsToWorld", LUA_TNUMBER},
                         {"joints", LUA_TTABLE},          {"counts", LUA_TTABLE},
                         {"doNotWaitForMovingObjects", LUA_TBOOLEAN}, {"themeSprites", LUA_TTABLE},
                         {"levelParticles", LUA_TTABLE},  {"worldGravity", LUA_TNUMBER},
                         {"waterLevel", LUA_TNUMBER}};
    // A field is kept only when it already holds the listed Lua type; a missing or wrongly typed
    // value is left out, not converted.
    for (const Kept& k : kept)
    {
        if (typeOf(state, objectsTable, k.key) != k.type)
            continue;
        switch (k.type)
        {
        case LUA_TSTRING:
            description.set(k.key, objectsTable.getString(k.key));
            break;
        case LUA_TNUMBER:
            description.set(k.key, objectsTable.getNumber(k.key));
            break;
        case LUA_TBOOLEAN:
            description.set(k.key, objectsTable.getBoolean(k.key));
            break;
        default:
            description.set(k.key, objectsTable.getTable(k.key));
            break;
        }
    }

    lua::LuaTable worldDescription(state);
    if (objectsTable.isTable("world"))
    {
        lua::LuaTable source = objectsTable.getTable("world");
        lua::LuaStackGuard guard(state);
        // Room for the table, the key, the value and the key copy.
        state->reserve(4);
        state->pushTable(&source);
        const int table = state->getTop();
        state->pushNil();
        // `next` pops the key and pushes the next key and value; the `pop(1)` at the end of the
        // loop removes the value and keeps the key for the following call.
        while (state->next(table))
        {
            const int keyType = state->getType(-2);
            // Only table entries under string or number keys are saved; anything else is skipped.
            if (state->isTable(-1) && (keyType == LUA_TSTRING || keyType == LUA_TNUMBER))
            {
                // Converted on a copy: converting the key itself breaks the walk.
                lua_pushvalue(state->getLuaState(), -2);
                std::string key = lua_tostring(state->getLuaState(), -1);
                state->pop(1);
                lua::LuaTable entry = state->toTable(-1);
                lua::LuaTable saved(state);
                saved.set("angle", entry.getNumber("angle"));
                saved.set("x", entry.getNumber("x"));
                saved.set("y", entry.getNumber("y"));
                // A name or definition that is not a string is saved as ""; `owner` and
                // `startNumber` are saved only when they are numbers.
                saved.set("name", typeOf(state, entry, "name") == LUA_TSTRING ? entry.getString("name") : "");
                saved.set("definition",
                          typeOf(state, entry, "definition") == LUA_TSTRING ? entry.getString("definition") : "");
                if (typeOf(state, entry, "owner") == LUA_TNUMBER)
                    saved.set("owner", entry.getNumber("owner"));
                if (typeOf(state, entry, "startNumber") == LUA_TNUMBER)
                    saved.set("startNumber", entry.getNumber("startNumber"));
                worldDescription.set(key, saved);
            }
            state->pop(1);
        }
    }
    description.set("world", worldDescription);
    writeLuaTableFile(inside + ".lua", description, false);
}

void GameLua::checkLevelAvailabilityOnline()
{
    try
    {
        // With no `LEVEL_URL_BASE`, the URL starts empty and the uid part is appended to it.
        std::string url = isString("LEVEL_URL_BASE") ? getString("LEVEL_URL_BASE") : std::string();
        lua::LuaTable settings = getTable("settings");
        if (settings.isString("uid"))
        {
            std::string uid = settings.getString("uid");
            if (!uid.empty())
                url += "&uid=" + LevelCheck::percentEncode(uid);
        }
        // The frame waits for the answer: a dead server must not hold it long.
        LevelCheck::run(url, 10000, levelAvailability, mutex, checksCancelled);
    }
    catch (const lang::Exception& e)
    {
        LANG_LOG_ERROR("Failed to start the level availability thread: %s\n", e.what());
    }
}

// The values are copied under the lock shared with the check, then pushed after the lock is
// released; the function returns one result, the status table.
int GameLua::getOnlineCheckStatus(lua::LuaState* state)
{
    lua::LuaTable status(state);
    {
        lang::MutexLock lock(mutex);
        status.set("status", static_cast<float>(levelAvailability.status));
        status.set("today", levelAvailability.today);
        status.set("timeToNext", static_cast<float>(levelAvailability.timeToNext));
    }
    state->pushTable(&status);
    return 1;
}

void GameLua::createDirectory(std::string path)
{
    // Unlike `checkDirectory`, exceptions here propagate to the caller.
    io::createDirectory(app->getPath(io::resolveInFolder("createDirectory", path)));
}

bool GameLua::checkDirectory(std::string path)
{
    try
    {
        // Checked where the script wrote it: below the working directory.
        return io::pathExists(io::resolveInFolder("checkDirectory", path));
    }
    catch (const lang::Exception&)
    {
        return false;
    }
}
