/*
 * Checks and stores the entries of a plain "key = value" settings file and writes them back out as
 * config.lua. parse() reads the lines through SourceText, runs each value through check() against
 * the ENTRIES table and keeps the value and its line number. get() falls back to the table's
 * defaults when an entry was not given. checkFolders() reports only entries that parse() saw,
 * because it looks each one up in `lines`. configText() walks ENTRIES in table order, so
 * config.lua keeps that order whatever order the settings file used.
 */
#include "writegame/GameSettings.h"

#include "writegame/SourceText.h"

#include "gfx/PlatformId.h"
#include "lang/Exception.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace writegame
{

// Its config.lua is refused past a megabyte anyway (FolderKeys).
const size_t GameSettings::MAX_FILE_BYTES = size_t(1) << 20;

namespace
{

// Decides how check() tests a value and how configText() writes it as Lua.
enum class Kind
{
    // Any value without control bytes, written as a quoted Lua string.
    TEXT,
    /// A folder or file name inside the game folder.
    PATH,
    /// One level of the save folder's name.
    FOLDER_NAME,
    // A decimal whole number from `low` to `high`, written bare.
    NUMBER,
    // Exactly "true" or "false", written bare.
    FLAG,
    // Comma-separated platform short names, written as a Lua table of strings.
    RENDERERS,
};

// One known key; `low` and `high` are read only for NUMBER entries.
struct Entry
{
    // Compared byte for byte with the setting's key.
    const char* key;
    Kind kind;
    int low;
    int high;
    /// Written when the settings leave the entry out: the writer's layout.
    const char* fallback;
};

// In the order config.lua lists them.
const Entry ENTRIES[] = {
    {"name", Kind::TEXT, 0, 0, nullptr},
    {"publisher", Kind::FOLDER_NAME, 0, 0, nullptr},
    {"product", Kind::FOLDER_NAME, 0, 0, nullptr},
    {"renderer", Kind::RENDERERS, 0, 0, "gl"},
    {"width", Kind::NUMBER, 1, 16384, nullptr},
    {"height", Kind::NUMBER, 1, 16384, nullptr},
    {"framerate", Kind::NUMBER, 0, 1000, nullptr},
    {"orientation", Kind::NUMBER, 0, 270, nullptr},
    {"showCursor", Kind::FLAG, 0, 0, nullptr},
    {"singleton", Kind::FLAG, 0, 0, nullptr},
    {"icon", Kind::NUMBER, 0, 65535, nullptr},
    {"datapath", Kind::PATH, 0, 0, nullptr},
    {"scriptPath", Kind::PATH, 0, 0, "scripts"},
    {"commonScriptPath", Kind::PATH, 0, 0, "scripts"},
    {"levelPath", Kind::PATH, 0, 0, nullptr},
    {"imagePath", Kind::PATH, 0, 0, "images"},
    {"fontPath", Kind::PATH, 0, 0, nullptr},
    {"audioPath", Kind::PATH, 0, 0, nullptr},
    {"localizationPath", Kind::PATH, 0, 0, nullptr},
    {"shaderPath", Kind::PATH, 0, 0, "shaders"},
    {"deviceModel", Kind::TEXT, 0, 0, nullptr},
    {"isLiteVersion", Kind::FLAG, 0, 0, nullptr},
    {"isHDVersion", Kind::FLAG, 0, 0, nullptr},
    {"isBetaVersion", Kind::FLAG, 0, 0, nullptr},
};

// parse() throws when any of these is absent; none of them has a fallback.
const char* const REQUIRED[] = {"name", "publisher", "product"};

// A linear search of ENTRIES; nullptr for an unknown key, which check() refuses and get() treats
// as having no fallback.
const Entry* entryOf(const std::string& key)
{
    for (const Entry& e : ENTRIES)
        if (key == e.key)
            return &e;
    return nullptr;
}

/// `text` as a single-quoted Lua string that reads back byte for byte.
std::string luaString(const std::string& text)
{
    // Bytes from 0x80 up are copied unchanged. For example "a'b" followed by a newline becomes
    // 'a\'b\010'.
    std::string out = "'";
    for (char c : text)
    {
        // Compared unsigned, so that bytes from 0x80 up do not count as control bytes.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (u < 0x20 || u == 0x7F)
        {
            // Three digits, so that a digit after it is not read into it.
            const std::string digits = std::to_string(u);
            out += "\\" + std::string(3 - digits.size(), '0') + digits;
        }
        else
            out += c;
    }
    return out + "'";
}

// Always returns at least one part: "" gives {""}, and "gl, gl1" gives {"gl", "gl1"}. A trailing
// comma adds an empty last part.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t comma = list.find(',', start);
        // When no comma is left, `comma - start` wraps around, and substr() clamps it to the end
        // of the text.
        parts.push_back(SourceText::trim(list.substr(start, comma - start)));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

/// Whether the game cannot start without the folder of the entry `key`,
/// drawing with one of `renderers`: the scripts that it runs at start lie
/// in it or below it, or the effect files of a renderer that draws with
/// them (as GameApp loads them).
bool neededAtStart(const std::string& key, const std::string& renderers)
{
    // These folders are needed whatever renderer is used.
    if (key == "datapath" || key == "scriptPath" || key == "commonScriptPath")
        return true;
    if (key != "shaderPath")
        return false;
    // A single listed renderer that matches one of these three platforms is enough to make the
    // effect files needed.
    for (const std::string& name : split(renderers))
        for (int id : {gfx::PLATFORM_GLES2, gfx::PLATFORM_GL, gfx::PLATFORM_DX11})
            if (name == gfx::platformShortName(id))
                return true;
    return false;
}

// Empty when `value` names a folder inside the game folder, else the fault. An empty value passes.
std::string checkPath(const std::string& value)
{
    if (value.find('\\') != std::string::npos)
        return "a folder inside the game folder is written with '/'";
    // Joined to the game folder, a leading '/' would name the file system's root.
    if (!value.empty() && value[0] == '/')
        return "'" + value + "' starts with '/'; name a folder inside the game folder, as 'shaders'";
    size_t start = 0;
    // The `<=` also checks the part after the last '/'. Only a whole part equal to ".." is
    // refused: "a/../b" fails, while "a/..b" passes.
    while (start <= value.size())
    {
        size_t slash = value.find('/', start);
        if (slash == std::string::npos)
            slash = value.size();
        if (value.compare(start, slash - start, "..") == 0)
            return "'..' names a folder outside the game folder";
        start = slash + 1;
    }
    return std::string();
}

} // namespace

// The checks run in order: the reserved data keys, unknown keys, control bytes, then the entry's
// kind.
std::string GameSettings::check(const std::string& key, const std::string& value)
{
    // These keys are not in ENTRIES, so they are caught here first to give a specific reason
    // rather than "unknown entry".
    if (key == "scriptDataKey" || key == "saveDataKey")
        return "the data keys are the game's own: write_game makes them and keeps them in game.keys";
    const Entry* entry = entryOf(key);
    if (!entry)
    {
        std::string known;
        for (const Entry& e : ENTRIES)
            known += (known.empty() ? "" : ", ") + std::string(e.key);
        return "unknown entry '" + key + "'; the entries are " + known;
    }
    // The tab is refused here too, although SourceText lets it through.
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20)
            return "control byte in the value";
    switch (entry->kind)
    {
    case Kind::TEXT:
        return std::string();
    case Kind::PATH:
        return checkPath(value);
    case Kind::FOLDER_NAME:
        if (value.empty() || value == "." || value == ".." || value.find_first_of("/\\") != std::string::npos)
            return "names one folder of the save folder: not empty, '.', '..', nor with '/' or '\\'";
        return std::string();
    case Kind::NUMBER:
    {
        long number = 0;
        if (!SourceText::decimal(value, false, number))
            return "'" + value + "' is not a whole number";
        // Tested before the range check, so "45" is refused as not a multiple of 90, while "360"
        // passes this test and fails the 0 to 270 range.
        if (key == "orientation" && number % 90 != 0)
            return "orientation is 0, 90, 180 or 270";
        // A number too long for decimal() is capped above every `high`, so it lands here.
        if (number < entry->low || number > entry->high)
            return value + " is outside " + std::to_string(entry->low) + " to " + std::to_string(entry->high);
        return std::string();
    }
    case Kind::FLAG:
        return value == "true" || value == "false" ? std::string()
                                                   : "'" + value + "' is neither true nor false";
    case Kind::RENDERERS:
        for (const std::string& name : split(value))
        {
            bool known = false;
            // Any platform's short name is accepted, not just the three that neededAtStart() looks
            // for.
            for (int id = 0; id < gfx::PLATFORM_COUNT; ++id)
                known = known || name == gfx::platformShortName(id);
            if (!known)
                return "unknown renderer '" + name + "' (this build has gl and gl1)";
        }
        return std::string();
    }
    return std::string();
}

// Repeated keys and lines without '=' are refused by SourceText::nextEntry(), and faults found by
// check() are thrown by fail() with the current line. The missing-entry check runs only after the
// whole file, so its fault carries no line number.
GameSettings GameSettings::parse(const std::string& text, const std::string& fileName)
{
    GameSettings settings;
    SourceText source(text, fileName);
    std::string key;
    std::string value;
    while (source.nextEntry(key, value, "a setting"))
    {
        const std::string fault = check(key, value);
        if (!fault.empty())
            source.fail(fault);
        settings.values[key] = value;
        // checkFolders() uses this line both to order its faults and to know that the entry came
        // from the file.
        settings.lines[key] = source.line();
    }
    settings.fileName = fileName;
    for (const char* key : REQUIRED)
        if (settings.values.count(key) == 0)
            throw lang::Exception(lang::Format("{0}: entry '{1}' is missing", fileName, key));
    return settings;
}

// No line is recorded here, so a folder entry given only through set() is never checked by
// checkFolders().
void GameSettings::set(const std::string& key, const std::string& value)
{
    const std::string fault = check(key, value);
    if (!fault.empty())
        throw lang::Exception(lang::Format("entry '{0}': {1}", key, fault));
    values[key] = value;
}

// For example, an unset "shaderPath" gives "shaders", and an unset "width" gives "".
std::string GameSettings::get(const std::string& key) const
{
    auto found = values.find(key);
    if (found != values.end())
        return found->second;
    const Entry* entry = entryOf(key);
    return entry && entry->fallback ? entry->fallback : "";
}

// For example, with datapath "data" and imagePath "img", `held` is asked about "data/img".
// datapath itself is asked about alone.
std::vector<std::string> GameSettings::checkFolders(const std::function<bool(const std::string&)>& held) const
{
    const auto base = values.find("datapath");
    // Line, entry and folder, in the order of the file: the first refused is the first there.
    std::vector<std::tuple<int, std::string, std::string>> unheld;
    for (const Entry& entry : ENTRIES)
    {
        const auto line = lines.find(entry.key);
        if (entry.kind != Kind::PATH || line == lines.end())
            continue;
        std::string folder = values.at(entry.key);
        if (base != values.end() && std::string(entry.key) != "datapath")
            folder = base->second + "/" + folder;
        if (!held(folder))
            unheld.emplace_back(line->second, entry.key, folder);
    }
    // Tuples sort by line first, so the faults follow the order of the file.
    std::sort(unheld.begin(), unheld.end());
    const auto fault = [&](const std::tuple<int, std::string, std::string>& entry, const char* outcome)
    {
        return lang::Format("{0}:{1}: {2} names the folder '{3}', which the game folder will not hold: no "
                            "source is written into it, and {4}; name a folder of the sources, or leave the "
                            "entry out",
                            fileName, std::get<0>(entry), std::get<1>(entry), std::get<2>(entry), outcome)
            .format();
    };
    // Throws on the first needed folder in file order. In that case no warnings are returned for
    // the other unheld folders.
    for (const auto& entry : unheld)
        if (neededAtStart(std::get<1>(entry), get("renderer")))
            throw lang::Exception(lang::Format("{0}", fault(entry, "the game would fail at start")));
    std::vector<std::string> warnings;
    for (const auto& entry : unheld)
        warnings.push_back(fault(entry, "the game finds nothing there"));
    return warnings;
}

// Entries with a fallback, such as renderer and scriptPath, are always written. The keys are
// placed inside the quotes unescaped, and an empty key leaves its line out.
std::string GameSettings::configText(const std::string& scriptKey, const std::string& saveKey) const
{
    std::string text = "-- Written by write_game from the game's sources: change those and write again.\n";
    for (const Entry& entry : ENTRIES)
    {
        if (values.count(entry.key) == 0 && !entry.fallback)
            continue;
        const std::string value = get(entry.key);
        std::string lua;
        switch (entry.kind)
        {
        case Kind::NUMBER:
        case Kind::FLAG:
            lua = value;
            break;
        case Kind::RENDERERS:
            // For example, "gl, gl1" becomes {'gl', 'gl1'}.
            for (const std::string& name : split(value))
                lua += (lua.empty() ? "" : ", ") + luaString(name);
            lua = "{" + lua + "}";
            break;
        default:
            lua = luaString(value);
            break;
        }
        text += std::string(entry.key) + " = " + lua + "\n";
    }
    if (!scriptKey.empty())
        text += "scriptDataKey = '" + scriptKey + "'\n";
    if (!saveKey.empty())
        text += "saveDataKey = '" + saveKey + "'\n";
    return text;
}

} // namespace writegame
