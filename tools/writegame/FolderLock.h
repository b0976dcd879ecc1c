#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace writegame
{

/// A write's turn at the folders in one parent folder: held with flock on
/// the parent itself, so that writes of one game folder take turns and a
/// killed writer's turn ends with it, leaving no file behind.
class FolderLock
{
public:
    /// Takes the turn at `parent`, making it (and its parents) when
    /// missing. `onWait` is called once when another write holds the turn;
    /// `whileWaiting` between tries, and may throw to end the wait. Throws
    /// lang::Exception naming `parent` when it cannot be made or locked.
    FolderLock(const std::filesystem::path& parent, const std::function<void()>& onWait,
               const std::function<void()>& whileWaiting);

    /// Gives the turn up; the folders it made go again when they are empty,
    /// as after a write that failed.
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    void removeMadeFolders();
    void giveUp();

    int fd = -1;
    /// The folders made for the turn, deepest first.
    std::vector<std::filesystem::path> made;
};

} // namespace writegame
