#pragma once

#include <filesystem>

namespace writegame
{

/// An exclusive flock on a game folder swapped out of its place, and on its
/// config.lua, tried once without waiting. A running game holds the folder
/// it works in with a shared one for its whole life (its config.lua where
/// it may enter the folder but not read it): a folder it holds is neither
/// removed nor kept as earlier while it runs. Held while the folder is
/// judged and removed, so that a game starting right then takes the folder
/// at the place instead.
class SwappedFolderLock
{
public:
    explicit SwappedFolderLock(const std::filesystem::path& folder);
    ~SwappedFolderLock();

    SwappedFolderLock(const SwappedFolderLock&) = delete;
    SwappedFolderLock& operator=(const SwappedFolderLock&) = delete;

    /// Whether a running game holds the folder. False too for what is no
    /// folder or cannot be locked (a file system without flock): that is
    /// judged as it was before games held their folders.
    bool heldByGame() const { return held; }

private:
    int fd = -1;
    int configFd = -1;
    bool held = false;
};

} // namespace writegame
