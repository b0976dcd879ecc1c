#pragma once

#include <string>
#include <vector>

namespace writegame
{

/// Reads a plain source text line by line for the writer's parsers and makes
/// their error messages, which name the file and the line.
class SourceText
{
public:
    SourceText(const std::string& text, const std::string& fileName);

    /// The next line without its comment ('#' to the end) and line break;
    /// false at the end. Refuses NUL and other control bytes but tab.
    bool nextLine(std::string& line);
    /// Throws lang::Exception "<file>:<line>: <fault>".
    [[noreturn]] void fail(const std::string& fault) const;
    /// A decimal integer in [low, high]; `what` names it in the fault.
    int integer(const std::string& field, const std::string& what, int low, int high) const;

    /// The blank-separated fields of `line`.
    static std::vector<std::string> fields(const std::string& line);
    /// `text` without leading and trailing blanks.
    static std::string trim(const std::string& text);

private:
    const std::string& text;
    std::string fileName;
    size_t at = 0;
    int lineNumber = 0;
};

} // namespace writegame
