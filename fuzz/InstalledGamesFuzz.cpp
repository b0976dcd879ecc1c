// libFuzzer target for the evaluation of an installed-games list as a
// server returns it. The launcher's answer alternates, so both the joined
// and the empty result are built; a result must be empty when the
// launcher accepted none, and a refused list must come with an exception of
// ours.

#include "InstalledGames.h"

#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int pattern = 0; pattern < 2; ++pattern)
    {
        int asked = 0;
        int accepted = 0;
        InstalledGames::CanOpen canOpen = [&](const std::string&)
        {
            ++asked;
            bool yes = pattern == 1 || asked % 2 == 0;
            accepted += yes ? 1 : 0;
            return yes;
        };
        int ttl = -12345;
        try
        {
            std::string result = InstalledGames::evaluate(text, canOpen, ttl);
            if (accepted == 0 && !result.empty())
                std::abort();
        }
        catch (const lang::Exception&)
        {
        }
    }
    return 0;
}
