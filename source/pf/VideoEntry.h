#pragma once

#include <cstdint>
#include <string>

namespace pf
{

/// One playlist entry.
struct VideoEntry
{
    VideoEntry() : kind(2) {}
    VideoEntry(const std::string& path, int32_t kind) : path(path), kind(kind) {}

    std::string path;
    /// 2 plays with the play flag set.
    int32_t kind;
};

} // namespace pf
