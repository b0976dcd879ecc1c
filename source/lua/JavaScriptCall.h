#pragma once

#include <string>
#include <vector>

namespace lua
{

/// A call that a page's script makes into Lua: name(arguments).
struct JavaScriptCall
{
    bool valid = false;
    std::string name;
    std::vector<std::string> arguments;
    /// One flag per argument: false for a quoted (string) argument.
    std::vector<bool> isNumber;
};

/// Parses "name(a, 'b', ...)": the closing bracket must be the last byte and
/// the name must not be empty, else the call is not valid. Arguments are
/// split at every comma (quoted ones too) and trimmed; a leading quote makes
/// a string and is dropped with a trailing one; the rest are numbers.
JavaScriptCall parseJavaScriptCall(const std::string& call);

} // namespace lua
