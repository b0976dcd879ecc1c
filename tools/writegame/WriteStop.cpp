/*
 * Holds a stop request set by a signal handler in a sig_atomic_t flag, which check() turns into an
 * exception between the steps of a write.
 */
#include "writegame/WriteStop.h"

#include "lang/Exception.h"

#include <csignal>

namespace writegame
{

namespace
{

volatile std::sig_atomic_t stopRequested = 0;

} // namespace

void WriteStop::request()
{
    stopRequested = 1;
}

void WriteStop::check()
{
    if (stopRequested)
        throw lang::Exception(lang::Format("{0}", "interrupted; what the write had begun is removed"));
}

bool WriteStop::requested()
{
    return stopRequested != 0;
}

} // namespace writegame
