// The text group reader on one container file: the language list, every
// language alone and all at once, then a formatted lookup.

#include "FuzzDataFolder.h"

#include "game/TextFormatter.h"
#include "game/TextGroup.h"
#include "game/TextGroupSet.h"
#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::DataFolder folder({});
    folder.write("texts.dat", data, size);
    try
    {
        lang::Ptr<game::TextGroupSet> set(new game::TextGroupSet("texts.dat"));
        set->read();
        const std::vector<std::string> languages = set->getLanguages();
        game::TextFormatter formatter;
        formatter.setValue("{s}", "hello", true);
        for (const std::string& language : languages)
        {
            try
            {
                if (game::TextGroup* group = set->loadLanguage(language))
                    for (const std::string& id : group->getIds())
                        group->format(id, formatter);
            }
            catch (const lang::Exception&)
            {
                // One language may fail while the others load.
            }
        }
        set->loadLanguage("ALL");
        set->releaseLanguage("ALL");
    }
    catch (const lang::Exception&)
    {
        // Refusing a file is the expected answer to most inputs.
    }
    return 0;
}
