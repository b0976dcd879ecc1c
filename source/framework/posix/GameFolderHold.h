#pragma once

#include <string>

namespace framework
{

/// The folder a game works in, held for the program's life: a shared flock
/// on it, which write_game honours by leaving a held folder beside the new
/// one it swaps in, and the working directory made that very folder, so
/// that every relative open finds what the game started with, whatever a
/// write does at its path meanwhile.
class GameFolderHold
{
public:
    /// Makes `folder` ("" for the working directory) the working directory
    /// and holds it; one that may be entered but not read, by its
    /// config.lua. Throws io::IOException naming the folder when it cannot
    /// be entered; a folder that cannot be held is entered all the same.
    explicit GameFolderHold(const std::string& folder);
    /// Gives up the hold; the working directory stays.
    ~GameFolderHold();

    GameFolderHold(const GameFolderHold&) = delete;
    GameFolderHold& operator=(const GameFolderHold&) = delete;

    /// Why the folder is not held (neither it nor its config.lua may be
    /// read, a file system without flock, or another process holding it
    /// alone for too long); "" when it is.
    const std::string& notHeldBecause() const { return unheld; }

private:
    void release();

    int fd = -1;
    /// The lock of a folder that may not be read; -1 otherwise.
    int configFd = -1;
    std::string unheld;
};

} // namespace framework
