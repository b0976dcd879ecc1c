#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace writegame
{

/// The data keys of a game, 64 hexadecimal digits each: `scriptDataKey`
/// encrypts its scripts and levels, `saveDataKey` its players' saves. They
/// belong to the game's sources (FILE_NAME beside game.txt, `key = value`
/// lines, '#' comments) and every game folder written from them gets them
/// in its config.lua.
class FolderKeys
{
public:
    /// The name of the key file in the source folder.
    static const char* const FILE_NAME;
    /// The most bytes of a config.lua whose keys are read.
    static const size_t MAX_CONFIG_BYTES;
    /// The most bytes of a key file that is read.
    static const size_t MAX_FILE_BYTES;

    std::string scriptKey;
    std::string saveKey;

    /// Two new keys from the system's random source.
    static FolderKeys made();
    /// The keys of a key file's `text`. Throws lang::Exception "<fileName>:<line>:
    /// <fault>" for an unknown, repeated or malformed entry, "<fileName>: ..."
    /// for a missing key: a damaged file never gives new keys.
    static FolderKeys parse(const std::string& text, const std::string& fileName);
    /// Whether both keys are those of `other`, in either case of the digits.
    bool sameAs(const FolderKeys& other) const;
    /// The key file's text: a comment on keeping it, then both keys.
    std::string fileText() const;
    /// The keys that the config.lua `text` sets. It runs as Lua in an
    /// interpreter of its own without any library, within bounds of
    /// instructions, memory and processor time, so that any form of
    /// assignment counts and nothing else happens. Throws lang::Exception naming `fileName` when it
    /// does not run or either key is not 64 hexadecimal digits.
    static FolderKeys fromConfig(const std::string& text, const std::string& fileName);

    /// A new key from the system's random source.
    static std::string newKey();
    /// Whether `text` is 64 hexadecimal digits.
    static bool isKey(const std::string& text);
    /// The key's bytes.
    static std::vector<uint8_t> bytes(const std::string& hex);
    /// `text` encrypted as the game reads its scripts and levels.
    static std::string encrypt(const std::string& hex, const std::string& text);
};

} // namespace writegame
