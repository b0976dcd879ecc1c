#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace writegame
{

/// The entries of a game's config.lua, from a plain settings file of
///     key = value
/// lines ('#' starts a comment). Keys are those the game reads at start:
/// texts (name, publisher, product, deviceModel), folders inside the game
/// folder (scriptPath, imagePath, ...), whole numbers (width, height,
/// framerate, orientation, icon), true/false flags, and `renderer` as a
/// comma-separated list of back ends in the order to try. The data keys
/// are the game's own (game.keys) and never come from the settings.
class GameSettings
{
public:
    /// The most bytes of a settings file that is read.
    static const size_t MAX_FILE_BYTES;

    /// Entries of `text`. Throws lang::Exception "<fileName>:<line>: <fault>"
    /// for an unknown, repeated or malformed entry, "<fileName>: ..." for a
    /// missing name, publisher or product.
    static GameSettings parse(const std::string& text, const std::string& fileName);

    /// Sets `key` as the line "key = value" does. Throws lang::Exception
    /// naming the entry when the key is unknown or the value does not fit.
    void set(const std::string& key, const std::string& value);
    /// The value as given, else the writer's default (empty when none).
    std::string get(const std::string& key) const;

    /// The folder entries of the settings file whose folders `held` says
    /// the game folder will not hold. The first of them that the game
    /// cannot start without (datapath, scriptPath, commonScriptPath, and
    /// shaderPath with a renderer that draws with effect files) is refused,
    /// as "<fileName>:<line>: ..."; the others are returned as warnings,
    /// in the order of the file. Other folder entries lie below datapath
    /// when it is given, as the game reads them.
    std::vector<std::string> checkFolders(const std::function<bool(const std::string&)>& held) const;

    /// config.lua: every entry as Lua, then the data keys (64 hexadecimal
    /// digits each; an empty key is left out).
    std::string configText(const std::string& scriptKey, const std::string& saveKey) const;

private:
    /// Empty when `value` fits `key`, else the fault.
    static std::string check(const std::string& key, const std::string& value);

    std::map<std::string, std::string> values;
    /// The file that parse() read, and the line of each entry in it.
    std::string fileName;
    std::map<std::string, int> lines;
};

} // namespace writegame
