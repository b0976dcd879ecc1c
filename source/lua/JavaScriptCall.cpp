/*
 * Splits a script's call text into a name and argument strings, with one flag per argument telling
 * quoted strings from numbers.
 */
#include "lua/JavaScriptCall.h"

#include "lang/String.h"

namespace lua
{

namespace
{

bool isQuote(char c)
{
    return c == '\'' || c == '"';
}

} // namespace

JavaScriptCall parseJavaScriptCall(const std::string& text)
{
    JavaScriptCall call;
    size_t open = text.find('(');
    if (open == std::string::npos || open == 0)
        return call;
    // The first ')' after '(' must end the text, so a nested call such as f(g(1)) is not valid.
    size_t close = text.find(')', open + 1);
    if (close == std::string::npos || close != text.size() - 1)
        return call;
    call.valid = true;
    call.name = text.substr(0, open);
    std::vector<std::string> pieces = lang::split(text.substr(open + 1, close - open - 1), ",");
    // An empty or blank list, as in f(), gives no arguments rather than one empty one.
    if (pieces.size() == 1 && lang::trim(pieces[0]).empty())
        return call;
    for (const std::string& piece : pieces)
    {
        std::string argument = lang::trim(piece);
        bool isString = !argument.empty() && isQuote(argument.front());
        if (isString)
            argument.erase(0, 1);
        if (!argument.empty() && isQuote(argument.back()))
            argument.pop_back();
        call.arguments.push_back(argument);
        call.isNumber.push_back(!isString);
    }
    return call;
}

} // namespace lua
