#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writegame
{

/// The data keys of a game folder: 64 hexadecimal digits each, as
/// config.lua holds them in `scriptDataKey` and `saveDataKey`.
class FolderKeys
{
public:
    /// The key of `entry = '<hex>'` in the text of a config.lua; empty when
    /// the entry is absent. Throws lang::Exception naming `fileName` and the
    /// entry when it is there but not 64 hexadecimal digits.
    static std::string fromConfig(const std::string& config, const std::string& entry,
                                  const std::string& fileName);
    /// A new key from the system's random source.
    static std::string newKey();
    /// The key's bytes.
    static std::vector<uint8_t> bytes(const std::string& hex);
    /// `text` encrypted as the game reads its scripts and levels.
    static std::string encrypt(const std::string& hex, const std::string& text);
};

} // namespace writegame
