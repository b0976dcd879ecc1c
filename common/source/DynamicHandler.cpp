/*
 * Gives the scripts reference-counted loading of asset groups. The scripts register which load
 * groups each requirement id needs. load or queueload then counts every file of those groups and
 * queues a file when its count rises to 1. release, delayrelease, clear and delayclear lower the
 * counts; the delayed forms leave files loaded until the next load or queueload releases every
 * entry whose count is 0. The file list of each group comes from the scripts at call time, through
 * the profile they choose.
 */
#include "DynamicHandler.h"

#include "game/Resources.h"
#include "lang/Exception.h"
#include "lang/FloatToInt.h"
#include "lang/Format.h"
#include "lang/Log.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"
#include "lua/LuaTableVisitor.h"

#include <algorithm>
#include <exception>

namespace
{

/// Takes the keys of the tables directly inside the visited table.
class GetKeys : public lua::LuaTableVisitor
{
public:
    std::vector<std::string> keys;

    void visitNil(int) override {}
    void visitBoolean(int, bool) override {}
    void visitNumber(int, double) override {}
    void visitString(int, const char*) override {}
    void visitNil(const char*) override {}
    void visitBoolean(const char*, bool) override {}
    void visitNumber(const char*, double) override {}
    void visitString(const char*, const char*) override {}
    void openTable(const char* name) override
    {
        // Only tables one level below the visited table give keys; the depth counter skips the
        // contents of deeper tables.
        if (++depth != 1)
            return;
        // A table under a non-string key has no name; it is logged and skipped.
        if (name == nullptr)
            LANG_LOG_ERROR("Invalid requirement id in dynamic asset profile, should be a string");
        else
            keys.push_back(name);
    }
    void closeTable() override { --depth; }
    void beginVisit() override { depth = 0; }
    void endVisit() override {}

private:
    int depth = 0;
};

// The kind is the second field of a load-list entry. COUNTED_ONLY files are counted, but
// queueFile, releaseFile and createFile do nothing for them.
enum Kind : int32_t
{
    SPRITE_SHEET = 0,
    COMPO_SPRITE_SET = 1,
    COUNTED_ONLY = 2
};

} // namespace

DynamicHandler::DynamicHandler(const lua::LuaTable& gamelua, game::Resources* resources,
                               const std::string& baseFolder)
    : lua::LuaObject(gamelua.getState()), resources(resources), baseFolder(baseFolder), gamelua(gamelua)
{
    LANG_LOG_INFO("Initializing dynamic asset handler...\n");
    // Raw methods take the Lua state and read their own arguments; setMethod binds the methods
    // that take none.
    setRawMethod("load", this, &DynamicHandler::load);
    setRawMethod("queueload", this, &DynamicHandler::queueload);
    setRawMethod("loadqueued", this, &DynamicHandler::loadqueued);
    setRawMethod("release", this, &DynamicHandler::release);
    setRawMethod("delayrelease", this, &DynamicHandler::delayrelease);
    setMethod("clear", this, &DynamicHandler::clear);
    setMethod("delayclear", this, &DynamicHandler::delayclear);
    setMethod("reload", this, &DynamicHandler::reload);
    setMethod("printloaded", this, &DynamicHandler::printloaded);
    setRawMethod("addreq", this, &DynamicHandler::addreq);
    set("gamelua", gamelua);
}

DynamicHandler::~DynamicHandler()
{
    for (const auto& entry : entries)
    {
        try
        {
            // Releases every entry, even those whose count is already 0.
            releaseFile(entry.first, entry.second.kind);
        }
        catch (const std::exception&)
        {
            // The next file is released all the same.
        }
    }
}

int DynamicHandler::getCount(const std::string& path) const
{
    auto it = entries.find(path);
    // -1 marks a path that no group ever named; 0 is a known path that no current group holds.
    return it != entries.end() ? it->second.count : -1;
}

std::vector<std::string> DynamicHandler::readGroups(lua::LuaState* state)
{
    std::vector<std::string> groups;
    // A single id may be a string or a number, so load(3) names the group "3".
    if (state->getType(1) == LUA_TSTRING || state->getType(1) == LUA_TNUMBER)
    {
        // A number is converted on a copy: converting it in place would
        // change the caller's value.
        lua::LuaStackGuard guard(state);
        state->reserve(1);
        lua_pushvalue(state->getLuaState(), 1);
        size_t length = 0;
        const char* text = lua_tolstring(state->getLuaState(), -1, &length);
        groups.push_back(std::string(text, length));
        return groups;
    }
    // Any other argument is read as an array of strings, stopping at the first entry that is not a
    // string.
    lua::LuaTable list = state->toTable(1);
    for (int i = 1; list.isString(i); ++i)
        groups.push_back(list.getString(i));
    return groups;
}

int DynamicHandler::load(lua::LuaState* state)
{
    loadOrQueue(state, false);
    return 0;
}

int DynamicHandler::queueload(lua::LuaState* state)
{
    loadOrQueue(state, true);
    return 0;
}

void DynamicHandler::loadOrQueue(lua::LuaState* state, bool queued)
{
    // Ids that are already current are skipped inside addToCurrent, so loading the same id twice
    // counts its files once.
    for (const std::string& id : readGroups(state))
        addToCurrent(id);
    // Delayed releases take effect here, after the new groups have counted
    // the files they share with the old ones.
    for (const auto& entry : entries)
        if (entry.second.count == 0)
            releaseFile(entry.first, entry.second.kind);
    // queueload stops here and leaves the queue to loadqueued.
    if (!queued)
        resources->loadAllPending();
}

int DynamicHandler::loadqueued(lua::LuaState* state)
{
    // Returns how many loads were run: with no argument or nil, all of them; otherwise at most the
    // argument. For example, with 5 pending and an argument of 2, it loads 2 and returns 2.
    int pending = resources->pendingLoadCount();
    if (state->getTop() == 0 || state->isNil(1))
    {
        resources->loadAllPending();
    }
    else
    {
        pending = std::min(pending, lang::floatToInt(state->toNumber(1)));
        for (int i = 0; i < pending; ++i)
            resources->loadNextPending();
    }
    state->pushNumber(static_cast<float>(pending));
    return 1;
}

int DynamicHandler::release(lua::LuaState* state)
{
    releaseGroups(state, false);
    return 0;
}

int DynamicHandler::delayrelease(lua::LuaState* state)
{
    releaseGroups(state, true);
    return 0;
}

void DynamicHandler::releaseGroups(lua::LuaState* state, bool delayed)
{
    for (const std::string& id : readGroups(state))
        removeFromCurrent(id, delayed);
}

void DynamicHandler::clear()
{
    clearAll(false);
}

void DynamicHandler::delayclear()
{
    clearAll(true);
}

void DynamicHandler::clearAll(bool delayed)
{
    for (auto& entry : entries)
    {
        // Counts drop to 0, but entries stay in the map, so getCount then gives 0, not -1.
        entry.second.count = 0;
        if (!delayed)
            releaseFile(entry.first, entry.second.kind);
    }
    // Every id is forgotten, so a later load of any id counts its files again.
    currentGroups.clear();
}

void DynamicHandler::reload()
{
    // Releases all files first and then recreates them, going over every entry in the map whatever
    // its count.
    for (const auto& entry : entries)
        releaseFile(entry.first, entry.second.kind);
    for (const auto& entry : entries)
        createFile(entry.first, entry.second.kind);
}

void DynamicHandler::printloaded()
{
    LANG_LOG_INFO("Currently loaded:\n");
    for (const std::string& id : currentGroups)
        LANG_LOG_INFO("  %s\n", id.c_str());
}

int DynamicHandler::addreq(lua::LuaState* state)
{
    // Expects a table of requirement id to an array of group names; the groups are appended to
    // what the id already had, duplicates included.
    lua::LuaTable table = state->toTable(1);
    GetKeys visitor;
    table.accept(visitor);
    for (const std::string& key : visitor.keys)
    {
        lua::LuaTable groups = table.getTable(key);
        std::vector<std::string>& list = requirements[key];
        for (int i = 1; groups.isString(i); ++i)
            list.push_back(groups.getString(i));
    }
    return 0;
}

void DynamicHandler::addToCurrent(const std::string& id)
{
    auto it = requirements.find(id);
    // An unregistered id is logged and ignored, not thrown.
    if (it == requirements.end())
    {
        LANG_LOG_ERROR("Asset requirements missing for %s\n", id.c_str());
        return;
    }
    if (currentGroups.count(id) != 0)
        return;
    // A copy: a script called while loading may add requirements.
    std::vector<std::string> groups = it->second;
    for (const std::string& group : groups)
        loadGroup(group);
    currentGroups.insert(id);
}

void DynamicHandler::removeFromCurrent(const std::string& id, bool delayed)
{
    auto it = requirements.find(id);
    if (it == requirements.end())
    {
        LANG_LOG_ERROR("Asset requirements missing for %s\n", id.c_str());
        return;
    }
    // An id that is not current has nothing counted for it, so releasing it does nothing.
    if (currentGroups.count(id) == 0)
        return;
    // Copied for the same reason as in addToCurrent.
    std::vector<std::string> groups = it->second;
    for (const std::string& group : groups)
        unloadGroup(group, delayed);
    currentGroups.erase(id);
}

template <class Visit> void DynamicHandler::forEachFile(const std::string& group, Visit visit)
{
    // The scripts' selectAssetProfile(group) picks the profile, and loadLoadList(profile) must
    // fill loadlist[profile] before it is read below.
    lua::LuaState* state = getState();
    std::string profile;
    {
        lua::LuaStackGuard guard(state);
        gamelua.push("selectAssetProfile");
        state->pushString(group);
        state->call(1, 1);
        // Whole: the profile names a folder of the files it loads.
        state->get(-1, profile);
    }
    gamelua.call("loadLoadList", profile);

    // Guarded so the pushed tables are popped again on return or throw.
    lua::LuaStackGuard guard(state);
    state->reserve(3);
    gamelua.push("loadlist");
    state->checkType(-1, LUA_TTABLE);
    state->pushString(profile);
    state->rawGet(-2);
    state->checkType(-1, LUA_TTABLE);
    state->pushString(group);
    state->rawGet(-2);
    // A group missing from the profile's list is logged, and no file is visited.
    if (!state->isTable(-1))
    {
        LANG_LOG_ERROR("Load group %s is empty for profile %s\n", group.c_str(), profile.c_str());
        return;
    }
    lua::LuaTable list(state, -1);
    // Paths are baseFolder/profile/file: "data", "hd" and "a.png" give "data/hd/a.png".
    const std::string prefix = baseFolder + "/" + profile + "/";
    for (int i = 1; list.isTable(i); ++i)
    {
        lua::LuaTable entry = list.getTable(i);
        std::string file = entry.getString(1);
        // NaN and out-of-range kinds truncate to INT_MIN and are refused.
        int32_t kind = entry.isNumber(2) ? lang::floatToInt(entry.getNumber(2)) : 0;
        if (kind < SPRITE_SHEET || kind > COUNTED_ONLY)
            throw lang::Exception(
                lang::Format("Unrecognized file type in load group {0} in {1} loadlist: [ {2}, {3} ]", group,
                             profile, file, std::to_string(kind)));
        visit(prefix + file, kind);
    }
}

void DynamicHandler::loadGroup(const std::string& group)
{
    forEachFile(group,
                [this](const std::string& path, int32_t kind)
                {
                    // emplace keeps an existing entry, and the kind is then replaced with the
                    // latest one the list gives; only the rise from 0 to 1 queues the file.
                    Entry& entry = entries.emplace(path, Entry{0, kind}).first->second;
                    entry.kind = kind;
                    if (++entry.count == 1)
                        queueFile(path, kind);
                });
}

void DynamicHandler::unloadGroup(const std::string& group, bool delayed)
{
    forEachFile(group,
                [this, delayed](const std::string& path, int32_t kind)
                {
                    // A file that the list gained after the group's load was
                    // never counted: it is left alone, so no count drops
                    // below 0 and its next load still queues it.
                    auto it = entries.find(path);
                    if (it == entries.end() || it->second.count <= 0)
                        return;
                    // A delayed release stops at a count of 0; the next loadOrQueue releases the
                    // file.
                    if (--it->second.count == 0 && !delayed)
                        releaseFile(path, kind);
                });
}

void DynamicHandler::queueFile(const std::string& path, int32_t kind)
{
    if (kind == SPRITE_SHEET)
        resources->queueSpriteSheet(path);
    else if (kind == COMPO_SPRITE_SET)
        resources->queueCompoSpriteSet(path);
}

void DynamicHandler::releaseFile(const std::string& path, int32_t kind)
{
    if (kind == SPRITE_SHEET)
        resources->releaseSpriteSheet(path);
    else if (kind == COMPO_SPRITE_SET)
        resources->releaseCompoSpriteSet(path);
}

void DynamicHandler::createFile(const std::string& path, int32_t kind)
{
    if (kind == SPRITE_SHEET)
        resources->createSpriteSheet(path, false);
    else if (kind == COMPO_SPRITE_SET)
        resources->createCompoSpriteSet(path, false);
}
