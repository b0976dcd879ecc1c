// libFuzzer target for the JSON reader and the Lua JSON converters. Each
// input is parsed with a visitor that checks that every begin has its end,
// read through util::JSONValue, imported into a fresh Lua table, and the
// exported text of that table must parse again.

#include "lang/Exception.h"
#include "lua/JSONExporter.h"
#include "lua/JSONImporter.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "util/JSON.h"
#include "util/JSONValue.h"
#include "util/JSONVisitor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

class BalanceCheck : public util::JSONVisitor
{
public:
    void onNull(const char*) override {}
    void onBoolean(const char*, bool) override {}
    void onNumber(const char*, double) override {}
    void onString(const char*, const char* value) override { check(value != nullptr); }
    void onObjectBegin(const char*) override { open.push_back('}'); }
    void onObjectEnd() override { close('}'); }
    void onArrayBegin(const char*) override { open.push_back(']'); }
    void onArrayEnd() override { close(']'); }

    void finish() const { check(open.empty()); }

private:
    std::vector<char> open;

    static void check(bool holds)
    {
        if (!holds)
            std::abort();
    }
    void close(char bracket)
    {
        check(!open.empty() && open.back() == bracket);
        open.pop_back();
    }
};

// Reads every child the handle offers, as the game runtime would.
void readAll(const util::JSONValue& value, int depth)
{
    if (depth > 64)
        return;
    int size = value.size();
    for (int i = -1; i <= size; ++i)
    {
        (void)value.getStringAt(i);
        (void)value.getIntAt(i);
        (void)value.getFloatAt(i);
        (void)value.getBoolAt(i);
        util::JSONValue item = value.getItem(i);
        if (i >= 0 && item.size() > 0)
            readAll(item, depth + 1);
    }
    (void)value.getInt("name", 0);
    (void)value.getString("name");
    (void)value.getMember("name").size();
}

lua::LuaState& interpreter()
{
    static lua::LuaState* state = new lua::LuaState();
    return *state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    BalanceCheck balance;
    bool parsed = true;
    try
    {
        util::JSON::parse(text.c_str(), balance);
        balance.finish();
    }
    catch (const lang::Exception&)
    {
        parsed = false;
    }

    util::JSONValue value(text.c_str());
    if (value.isNull() == parsed)
    {
        // JSONValue and JSON::parse share the parser: they must agree.
        std::abort();
    }
    readAll(value, 0);
    if (!parsed)
        return 0;

    lua::LuaState& state = interpreter();
    lua::LuaTable table(&state);
    lua::JSONImporter importer(table);
    try
    {
        util::JSON::parse(text.c_str(), importer);
    }
    catch (const lua::LuaException&)
    {
        // A store that Lua refuses.
        return 0;
    }

    lua::JSONExporter exporter;
    try
    {
        table.accept(exporter);
    }
    catch (const lua::LuaException&)
    {
        // Deeper than the walk allows.
        return 0;
    }
    BalanceCheck again;
    util::JSON::parse(exporter.getText().c_str(), again);
    again.finish();
    return 0;
}
