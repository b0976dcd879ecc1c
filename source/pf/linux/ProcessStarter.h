#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pf
{

/// Starts child programs the same way for every service: never through a
/// shell, without our descriptors beyond the standard three, with an empty
/// signal mask and the default SIGPIPE action. A child nobody waits for is
/// handed to reapLater, so it never stays a zombie.
class ProcessStarter
{
public:
    /// Starts `program` with `arguments` (argv[0] first) and the program's
    /// environment; PATH is searched only with `searchPath`. -1 when it did
    /// not start (a failed exec included).
    static pid_t start(const std::string& program, const std::vector<std::string>& arguments,
                       bool searchPath);
    /// Waits for `pid` on a thread of its own. Only that pid is waited for,
    /// so exit statuses that others wait for are never taken.
    static void reapLater(pid_t pid);
};

} // namespace pf
