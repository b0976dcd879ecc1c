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

/// A table text of `count` statements `<key> = 1` (at most 32,768) whose
/// keys of 31 bytes all have one hash, as the interpreter hashes a string
/// shorter than 32 bytes: the hash of each key's blocks of two bytes, from
/// the last down, is one of two blocks found to give the same hash from the
/// hash before them.
inline std::string saveOfCollidingKeys(int count)
{
    const char* chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    const size_t length = 31;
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
    uint32_t h = length;
    for (int b = 0; b < blocks; ++b)
    {
        std::unordered_map<uint32_t, std::string> seen;
        for (int n = 0; n < 63 * 63; ++n)
        {
            const std::string block = {chars[n % 63], chars[n / 63]};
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
        std::string key = "k" + std::string(length - 1 - 2 * pairs.size(), 'a');
        for (size_t b = pairs.size(); b > 0; --b)
            key += (i >> (b - 1)) & 1 ? pairs[b - 1].second : pairs[b - 1].first;
        text += key + " = 1\n";
    }
    return text;
}

} // namespace test
