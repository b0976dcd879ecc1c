#pragma once

#include <string>

namespace writegame
{

/// The steps that put written files and folders in place whole: renames
/// that replace nothing or swap two names in one step, and syncs that make
/// the written bytes and names last before they are relied on.
class AtomicRename
{
public:
    /// Swaps the names of the folders (or files) `a` and `b` in one step.
    /// Throws lang::Exception naming `b`; both stay as they were then.
    static void exchange(const std::string& a, const std::string& b);
    /// Moves `from` to `to` unless something is at `to`: false then, and
    /// nothing moved. Throws lang::Exception naming `to` for other faults.
    static bool moveIfAbsent(const std::string& from, const std::string& to);
    /// Waits until the file or folder at `path` is on the disk. Throws
    /// lang::Exception naming it when the system reports a fault.
    static void sync(const std::string& path);
    /// The id of this process: it marks the temporaries of a write, so that
    /// a later one tells whether their writer still runs.
    static long processId();
};

} // namespace writegame
