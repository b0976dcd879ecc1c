#include "writegame/WriteStop.h"

#include "lang/Exception.h"

#include <csignal>

namespace writegame
{

namespace
{

volatile std::sig_atomic_t requested = 0;

} // namespace

void WriteStop::request()
{
    requested = 1;
}

void WriteStop::check()
{
    if (requested)
        throw lang::Exception(lang::Format("{0}", "interrupted; what the write had begun is removed"));
}

} // namespace writegame
