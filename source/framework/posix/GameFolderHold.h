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
    /// and holds it. Throws io::IOException naming the folder when it cannot
    /// be entered; a folder that cannot be read or locked is entered all the
    /// same, unheld.
    explicit GameFolderHold(const std::string& folder);
    /// Gives up the hold; the working directory stays.
    ~GameFolderHold();

    GameFolderHold(const GameFolderHold&) = delete;
    GameFolderHold& operator=(const GameFolderHold&) = delete;

    /// Why the folder is not held (it may be entered but not read, a file
    /// system without flock, or another process holding it alone for too
    /// long); "" when it is.
    const std::string& notHeldBecause() const { return unheld; }

private:
    int fd = -1;
    std::string unheld;
};

} // namespace framework
