#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace writegame
{

/// A write's turn at a game folder: held with flock on a file beside it,
/// ".<name>.write_game-turn", so that writes of one game folder take turns,
/// whatever the parent lets them list, and a killed writer's turn ends with
/// it. The file goes at the end of the turn; one that a killed writer left
/// serves the next turn, which removes it.
class FolderLock
{
public:
    /// Takes the turn at the game folder `place`, making its parent (and
    /// theirs) when missing. `onWait` is called once when another write
    /// holds the turn; `whileWaiting` between tries, and may throw to end
    /// the wait. Throws lang::Exception naming the file of the turn when it
    /// cannot be locked, and the folder that needs write permission when it
    /// cannot be made; `game` names the game folder there.
    FolderLock(const std::filesystem::path& place, const std::string& game,
               const std::function<void()>& onWait, const std::function<void()>& whileWaiting);

    /// Gives the turn up, removing its file; the folders it made go again
    /// when they are empty, as after a write that failed.
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int openFile(const std::string& game) const;
    bool holdsFile() const;
    void giveUp();

    std::filesystem::path path;
    int fd = -1;
    /// The folders made for the turn, deepest first.
    std::vector<std::filesystem::path> made;
};

} // namespace writegame
