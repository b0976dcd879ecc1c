#include "InstalledGames.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "util/JSONValue.h"

std::string InstalledGames::evaluate(const std::string& json, const CanOpen& canOpen, int& ttl)
{
    util::JSONValue root(json.c_str());
    if (root.isNull())
        throw lang::Exception(lang::Format("Malformed response"));
    // getInt saturates, and the loop ends at the first missing entry, so a
    // huge count costs no more than the entries present.
    ttl = root.getInt("ttl", 0);
    const int count = root.getInt("gameCount", 0);
    std::string result;
    for (int i = 0; i < count; ++i)
    {
        util::JSONValue game = root.getMember(lang::Format("game_{0}", i).format().c_str());
        if (game.isNull())
            throw lang::Exception(lang::Format("Malformed response"));
        const char* name = game.getString("name");
        if (name == nullptr)
            throw lang::Exception(lang::Format("Malformed response"));
        // The launcher is asked with the empty text, as the list names no
        // program to open.
        if (canOpen(std::string()))
        {
            if (!result.empty())
                result += ",";
            result += name;
        }
    }
    return result;
}
