/*
 * Builds Lua tables from JSON visitor events. levels is a stack whose bottom is the target. Each
 * begin stores a fresh table in the current level and pushes it, and each end pops back to the
 * parent.
 */
#include "lua/JSONImporter.h"

#include "lua/LuaState.h"

namespace lua
{

JSONImporter::JSONImporter(LuaTable& target)
{
    levels.push_back(Level{target, -1, 1});
}

template <class V> void JSONImporter::store(const char* name, const V& value)
{
    Level& level = levels.back();
    // At an array level, values go to consecutive positions, e.g. 1 then 2. At an object level, a
    // name picks the field, and an unnamed value takes the next free position.
    if (level.index >= 0)
        level.table.set(level.index++, value);
    else if (name)
        level.table.set(name, value);
    else
        level.table.set(level.position++, value);
}

void JSONImporter::onNull(const char* name)
{
    store(name, LuaTable());
}

void JSONImporter::onBoolean(const char* name, bool value)
{
    store(name, value);
}

void JSONImporter::onNumber(const char* name, double value)
{
    store(name, static_cast<float>(value));
}

void JSONImporter::onString(const char* name, const char* value)
{
    store(name, value);
}

void JSONImporter::begin(const char* name, bool array)
{
    LuaTable table(levels.back().table.getState());
    store(name, table);
    levels.push_back(Level{table, array ? 1 : -1, 1});
}

void JSONImporter::end()
{
    // The bottom level is the target; a stray end leaves it.
    if (levels.size() > 1)
        levels.pop_back();
}

void JSONImporter::onObjectBegin(const char* name)
{
    begin(name, false);
}

void JSONImporter::onObjectEnd()
{
    end();
}

void JSONImporter::onArrayBegin(const char* name)
{
    begin(name, true);
}

void JSONImporter::onArrayEnd()
{
    end();
}

} // namespace lua
