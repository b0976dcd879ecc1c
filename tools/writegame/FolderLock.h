#pragma once

#include <cstddef>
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
///
/// The file also records names beside the game folder, one a line, for the
/// writes of a parent that they may not list: kept at the end of the turn
/// while it records any.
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

    /// Gives the turn up, removing its file unless it is kept; the folders
    /// it made go again when they are empty, as after a write that failed.
    ~FolderLock();

    /// The most bytes of the file read for the names it records.
    static const size_t MAX_RECORD_BYTES;

    /// The names the file records: plain file names, read up to
    /// MAX_RECORD_BYTES; what else it holds is skipped.
    std::vector<std::string> recorded() const;

    /// Records `names`, in place of what the file recorded, when the file
    /// is this user's and has no other name; false when it cannot. Past
    /// MAX_RECORD_BYTES the first names are left out.
    bool record(const std::vector<std::string>& names);

    /// Whether the file stays at the end of the turn, with what it records.
    void keepFile(bool keep) { kept = keep; }

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int openFile(const std::string& game);
    bool holdsFile() const;
    void giveUp();

    std::filesystem::path path;
    int fd = -1;
    /// Whether the file was opened for writing as well.
    bool writable = false;
    bool kept = false;
    /// The folders made for the turn, deepest first.
    std::vector<std::filesystem::path> made;
};

} // namespace writegame
