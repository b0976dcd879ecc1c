#pragma once

#include <map>
#include <string>
#include <vector>

namespace writegame
{

/// Reads a plain source text line by line for the writer's parsers and makes
/// their error messages, which name the file and the line. A UTF-8
/// byte-order mark before the first line is skipped.
class SourceText
{
public:
    enum class Comments
    {
        /// From '#' to the end of the line.
        TRAILING,
        /// Lines that start with '#', for texts whose values may hold one.
        WHOLE_LINES,
    };

    SourceText(const std::string& text, const std::string& fileName, Comments comments = Comments::TRAILING);

    /// The next line without its comment and line break; false at the end.
    /// Refuses NUL and other control bytes but tab.
    bool nextLine(std::string& line);
    /// The next line `key = value` with blanks trimmed, skipping empty ones;
    /// false at the end. Fails for a line without '=' ("<what> is 'key =
    /// value'") and for a key set again.
    bool nextEntry(std::string& key, std::string& value, const std::string& what);
    /// The number of the line read last, from 1.
    int line() const { return lineNumber; }
    /// Throws lang::Exception "<file>:<line>: <fault>".
    [[noreturn]] void fail(const std::string& fault) const;
    /// A decimal integer in [low, high]; `what` names it in the fault.
    int integer(const std::string& field, const std::string& what, int low, int high) const;

    /// `field` as decimal digits, after a '-' when `negative` allows one;
    /// false when it is anything else. A value past nine digits reads as
    /// +-10^10, so that it fails any range check here.
    static bool decimal(const std::string& field, bool negative, long& value);

    /// The blank-separated fields of `line`.
    static std::vector<std::string> fields(const std::string& line);
    /// `text` without leading and trailing blanks.
    static std::string trim(const std::string& text);

private:
    const std::string& text;
    std::string fileName;
    Comments comments;
    size_t at = 0;
    int lineNumber = 0;
    /// The line of each key that nextEntry read.
    std::map<std::string, int> entryLines;
};

} // namespace writegame
