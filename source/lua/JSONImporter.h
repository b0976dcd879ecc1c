#pragma once

#include "lua/LuaTable.h"
#include "util/JSONVisitor.h"

#include <vector>

namespace lua
{

/// Stores parsed JSON into a Lua table, raw: pass it to util::JSON::parse.
/// Members of a root object become fields of the target; elements of a root
/// array are stored at 1, 2, ... Numbers are stored as float, null removes
/// the field. Fields the JSON does not name keep their values.
class JSONImporter : public util::JSONVisitor
{
public:
    /// `target` must outlive the importer.
    explicit JSONImporter(LuaTable& target);

    void onNull(const char* name) override;
    void onBoolean(const char* name, bool value) override;
    void onNumber(const char* name, double value) override;
    void onString(const char* name, const char* value) override;
    void onObjectBegin(const char* name) override;
    void onObjectEnd() override;
    void onArrayBegin(const char* name) override;
    void onArrayEnd() override;

private:
    // Held by value, so an exception in the middle of a document releases
    // every handle.
    struct Level
    {
        LuaTable table;
        /// -1 for an object level, else the 1-based position of the next
        /// element.
        int index;
        /// The next position for unnamed values at an object level: the
        /// elements of a root array.
        int position;
    };

    std::vector<Level> levels;

    template <class V> void store(const char* name, const V& value);
    void begin(const char* name, bool array);
    void end();
};

} // namespace lua
