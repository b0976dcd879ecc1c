/*
 * Turns a walk over a Lua table into JSON text. Each visit call appends an entry to the innermost
 * table on the saved stack. openTable pushes a table, and closeTable renders it into its parent
 * under the key it was opened with. beginVisit must come first, since it sets up the root that
 * endVisit renders into text.
 */
#include "lua/JSONExporter.h"

#include "lang/NumberFormat.h"

#include <cmath>
#include <cstdio>

namespace lua
{

namespace
{

std::string numberText(double value)
{
    // NaN and the infinities have no JSON number form.
    return std::isfinite(value) ? formatJSONNumber(value) : "null";
}

std::string stringText(const char* value)
{
    return "\"" + escapeJSONString(value) + "\"";
}

} // namespace

std::string formatJSONNumber(double value)
{
    return lang::formatG(value, 16);
}

std::string escapeJSONString(const char* text)
{
    std::string out;
    if (!text)
        return out;
    // Read as unsigned bytes, so UTF-8 bytes of 0x80 and above are copied rather than passing the
    // below-0x20 test as negative chars.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        switch (*p)
        {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '/':
            out += "\\/";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (*p < 0x20)
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", *p);
                out += escape;
            }
            else
                out += static_cast<char>(*p);
            break;
        }
    }
    return out;
}

JSONExporter::JSONExporter() {}

void JSONExporter::beginVisit()
{
    text.clear();
    saved.clear();
    // The root table has no slot, since endVisit renders it directly.
    saved.push_back(Table{Entry{}, false, {}});
}

void JSONExporter::endVisit()
{
    // Only the root's entries are rendered; tables still open at this point are dropped with the
    // stack.
    text = saved.empty() ? "{}" : render(saved.front().entries);
    saved.clear();
}

std::string JSONExporter::render(const std::vector<Entry>& entries)
{
    // An empty table is an object, so it renders as {} rather than []. One named entry among
    // numeric ones makes the whole table an object: 1 = "a", x = true gives {"1":"a","x":true}.
    bool array = !entries.empty();
    for (const Entry& entry : entries)
        array = array && entry.indexed;
    std::string out(1, array ? '[' : '{');
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i > 0)
            out += ',';
        if (!array)
            out += "\"" + entries[i].key + "\":";
        out += entries[i].value;
    }
    out += array ? ']' : '}';
    return out;
}

void JSONExporter::add(Entry entry)
{
    // Entries outside a walk, or inside a table that is left out, go nowhere.
    if (saved.empty() || saved.back().skipped)
        return;
    saved.back().entries.push_back(std::move(entry));
}

// Nil values add nothing, so they leave no member or array slot.
void JSONExporter::visitNil(int) {}

void JSONExporter::visitBoolean(int index, bool value)
{
    add(Entry{std::to_string(index), true, value ? "true" : "false"});
}

void JSONExporter::visitNumber(int index, double value)
{
    add(Entry{std::to_string(index), true, numberText(value)});
}

void JSONExporter::visitString(int index, const char* value)
{
    add(Entry{std::to_string(index), true, stringText(value)});
}

void JSONExporter::visitNil(const char*) {}

// A null name is a negative numeric key: no JSON key stands for it.
void JSONExporter::visitBoolean(const char* name, bool value)
{
    if (name)
        add(Entry{escapeJSONString(name), false, value ? "true" : "false"});
}

void JSONExporter::visitNumber(const char* name, double value)
{
    if (name)
        add(Entry{escapeJSONString(name), false, numberText(value)});
}

void JSONExporter::visitString(const char* name, const char* value)
{
    if (name)
        add(Entry{escapeJSONString(name), false, stringText(value)});
}

void JSONExporter::open(Entry slot, bool skipped)
{
    // Everything opened under a skipped table is skipped too, so its entries never reach add.
    bool inSkipped = !saved.empty() && saved.back().skipped;
    saved.push_back(Table{std::move(slot), skipped || inSkipped, {}});
}

void JSONExporter::openTable(const char* name)
{
    open(Entry{name ? escapeJSONString(name) : std::string(), false, std::string()}, name == nullptr);
}

void JSONExporter::openTable(int index)
{
    open(Entry{std::to_string(index), true, std::string()}, false);
}

void JSONExporter::closeTable()
{
    // The root stays until endVisit.
    if (saved.size() < 2)
        return;
    Table table = std::move(saved.back());
    saved.pop_back();
    if (table.skipped)
        return;
    // The slot's value stays empty until now; here it takes the table's rendered text.
    table.slot.value = render(table.entries);
    add(std::move(table.slot));
}

} // namespace lua
