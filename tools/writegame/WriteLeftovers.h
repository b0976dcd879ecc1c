#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace writegame
{

class FolderLock;

/// The temporaries that writes of a game folder put beside its place,
/// named ".<name>.write_game-<writer>-<random>": the new folder being
/// staged, the same under a swap mark once it is about to be swapped in
/// (and so the earlier folder right after), and earlier folders kept on
/// purpose. What an ended writer left goes at the next write, but for an
/// earlier folder that holds what the game folder does not: that one is
/// kept, and named at every write until it is gone. An earlier folder that
/// a running game works in is left under a name of its own, quietly, until
/// the game has ended.
///
/// The file of the write's turn records these names, each before it
/// appears, so that a write finds them in a parent it may not list.
class WriteLeftovers
{
public:
    /// `place` is the game folder's canonical path; `game` names it in
    /// warnings; `turn`, held for as long as this lives, records the names.
    WriteLeftovers(std::filesystem::path place, std::string game, FolderLock& turn);

    /// Leaves the names that are still there recorded, and the file of the
    /// turn with them when the parent cannot be listed.
    ~WriteLeftovers();

    WriteLeftovers(const WriteLeftovers&) = delete;
    WriteLeftovers& operator=(const WriteLeftovers&) = delete;

    /// A name beside the place that nothing else uses, marked with this
    /// process's id; `swapping` marks the whole new folder about to be
    /// swapped in.
    std::filesystem::path temporary(bool swapping = false);

    /// Removes what ended writers left, but keeps an earlier folder that
    /// was swapped out with something in it that would be lost; warns of
    /// the earlier folders kept. Judges what the parent lists and what the
    /// turn records.
    void removeEnded();

    /// The entries of `folder`, a whole game folder swapped out of the
    /// place, that would be lost with it, sorted: all but the files of its
    /// own record as recorded, and what the folder at the place holds as
    /// well (the same file or bytes, a folder, a link to the same target).
    /// Throws when it cannot be looked through.
    std::vector<std::string> unaccountedIn(const std::filesystem::path& folder) const;

    /// Moves `folder`, an earlier folder of the place, to a name that no
    /// later write removes; the name it has then.
    std::filesystem::path keepAsEarlier(const std::filesystem::path& folder);

    /// Moves `folder`, an earlier folder of the place that a running game
    /// holds, to a name that later writes judge once no game holds it; the
    /// name it has then.
    std::filesystem::path leaveHeld(const std::filesystem::path& folder);

private:
    /// What a name beside the place is.
    enum class Leftover
    {
        NONE,
        /// Being written, or left by a writer that ended while it was.
        STAGED,
        /// The whole new folder about to be swapped in, or the earlier one after.
        SWAPPED,
        /// An earlier folder that a running game held.
        HELD,
        /// An earlier folder kept on purpose.
        KEPT,
    };

    /// The first entries of `folder` that would be lost with it, for a
    /// warning; what keeps it from being looked through, when something does.
    std::string lostWith(const std::filesystem::path& folder) const;

    /// What the name `name` beside the place is, with the writer's id in
    /// it for STAGED and SWAPPED.
    Leftover kindOf(const std::string& name, long& writer) const;

    /// Moves `folder` to a new name beside the place marked with `mark`;
    /// the name it has then, or `folder` when it cannot be moved.
    std::filesystem::path moveMarked(const std::filesystem::path& folder, const char* mark);

    /// Records the name of `path`, beside the place, before it appears.
    void remember(const std::filesystem::path& path);

    std::filesystem::path place;
    std::string game;
    FolderLock& turn;
    /// The leftovers' names that the turn records, or is to.
    std::vector<std::string> known;
};

} // namespace writegame
