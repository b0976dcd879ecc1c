#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace test
{

/// A table text of `count` statements `<key> = 1` with keys of 64 bytes.
/// Stock Lua 5.1 hashes a string of that length from every third byte, from
/// the last down, so `colliding` keys, which differ only in bytes 1, 2 and
/// 4, would all share one hash chain; the others differ in its bytes.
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

/// A table text of `count` statements `<key> = 1` whose keys of 64 bytes
/// all have one hash, as the interpreter hashes every byte: the hash of
/// each key's blocks of three bytes, from the last down, is one of two
/// blocks found to give the same hash from the hash before them.
inline std::string saveOfCollidingKeys(int count)
{
    const char* chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    auto hashBlock = [](uint32_t h, const std::string& block) {
        for (size_t i = block.size(); i > 0; --i)
            h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(block[i - 1]));
        return h;
    };
    int blocks = 0;
    while ((1 << blocks) < count)
        ++blocks;
    // Pairs of blocks, the one at the end of the key first.
    std::vector<std::pair<std::string, std::string>> pairs;
    uint32_t h = 64;
    for (int b = 0; b < blocks; ++b)
    {
        std::unordered_map<uint32_t, std::string> seen;
        for (uint32_t n = 0;; ++n)
        {
            std::string block(3, ' ');
            for (int i = 0, rest = static_cast<int>(n); i < 3; ++i, rest /= 63)
                block[static_cast<size_t>(i)] = chars[rest % 63];
            const uint32_t next = hashBlock(h, block);
            auto found = seen.find(next);
            if (found != seen.end())
            {
                pairs.emplace_back(found->second, block);
                h = next;
                break;
            }
            seen.emplace(next, block);
        }
    }
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        std::string key = "k" + std::string(static_cast<size_t>(63 - 3 * blocks), 'a');
        for (int b = blocks - 1; b >= 0; --b)
            key += (i >> b) & 1 ? pairs[static_cast<size_t>(b)].second : pairs[static_cast<size_t>(b)].first;
        text += key + " = 1\n";
    }
    return text;
}

} // namespace test
