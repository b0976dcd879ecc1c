#pragma once

namespace writegame
{

/// The stop of a write by a signal: requested from a handler, and taken
/// between the steps of a write, which then removes what it had begun.
class WriteStop
{
public:
    /// Safe in a signal handler.
    static void request();

    /// Throws lang::Exception when a stop was requested.
    static void check();

    static bool requested();
};

} // namespace writegame
