#pragma once

#include <string>

namespace test
{

/// A table text of `count` statements `<key> = 1` with keys of 64 bytes.
/// Lua 5.1 hashes a string of that length from every third byte, from the
/// last down, so `colliding` keys, which differ only in bytes 1, 2 and 4,
/// all share one hash chain; the others differ in hashed bytes.
inline std::string saveOfKeys(int count, bool colliding)
{
    const char* chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    const int positions[2][3] = {{3, 6, 9}, {1, 2, 4}};
    std::string text;
    std::string key = "k" + std::string(63, 'a');
    for (int i = 0; i < count; ++i)
    {
        int rest = i;
        for (int position : positions[colliding ? 1 : 0])
        {
            key[static_cast<size_t>(position)] = chars[rest % 63];
            rest /= 63;
        }
        text += key + " = 1\n";
    }
    return text;
}

} // namespace test
