#pragma once

#include "lua/LuaObject.h"
#include "lua/LuaTable.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace game
{
class Resources;
}

/// Loads and releases groups of sprite sheets and composite sprite sets by
/// name for the scripts, counting references per file so that a file that
/// several current groups name is loaded once and released when none needs
/// it. Its methods are published in its own table, bound (no `self`).
/// Main thread only.
class DynamicHandler : public lua::LuaObject
{
public:
    /// `gamelua` is the scripts' environment, where the profile choice, the
    /// load-list loader and `loadlist` live. `resources` is not retained and
    /// must outlive the handler.
    DynamicHandler(const lua::LuaTable& gamelua, game::Resources* resources, const std::string& baseFolder);
    /// Releases the file of every entry ever counted; errors are ignored.
    ~DynamicHandler() override;

    int load(lua::LuaState* state);
    int queueload(lua::LuaState* state);
    int loadqueued(lua::LuaState* state);
    int release(lua::LuaState* state);
    int delayrelease(lua::LuaState* state);
    void clear();
    void delayclear();
    void reload();
    void printloaded();
    int addreq(lua::LuaState* state);

    /// The current asset-group ids, in byte order.
    const std::set<std::string>& getCurrentGroups() const { return currentGroups; }
    /// The reference count of a file path, -1 when it was never named.
    int getCount(const std::string& path) const;

private:
    struct Entry
    {
        int32_t count;
        int32_t kind;
    };

    game::Resources* resources;
    std::string baseFolder;
    std::map<std::string, std::vector<std::string>> requirements;
    std::map<std::string, Entry> entries;
    std::set<std::string> currentGroups;
    lua::LuaTable gamelua;

    /// The group ids of argument 1: one string or number, or an array of them.
    std::vector<std::string> readGroups(lua::LuaState* state);
    void loadOrQueue(lua::LuaState* state, bool queued);
    void releaseGroups(lua::LuaState* state, bool delayed);
    void clearAll(bool delayed);

    void addToCurrent(const std::string& id);
    void removeFromCurrent(const std::string& id, bool delayed);
    void loadGroup(const std::string& group);
    void unloadGroup(const std::string& group, bool delayed);
    /// Calls `visit(path, kind)` for each entry of the group's load list in
    /// the profile that the scripts choose for it.
    template <class Visit> void forEachFile(const std::string& group, Visit visit);

    void queueFile(const std::string& path, int32_t kind);
    void releaseFile(const std::string& path, int32_t kind);
    void createFile(const std::string& path, int32_t kind);
};
