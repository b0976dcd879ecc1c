/*
 * Splits a source text into lines and "key = value" entries. The text is read once through the
 * shared `at` and `lineNumber`. nextLine() strips a leading byte-order mark, a trailing CR and
 * comments, and refuses control bytes. nextEntry() skips blank lines and remembers the line of
 * each key to refuse repeats. fail() reports the current `lineNumber`, so it points at the last
 * line read. The static helpers parse numbers and fields without that state.
 */
#include "writegame/SourceText.h"

#include "lang/Exception.h"

#include <algorithm>

namespace writegame
{

SourceText::SourceText(const std::string& text, const std::string& fileName, Comments comments)
    : text(text), fileName(fileName), comments(comments)
{
    // The byte-order mark that some editors put before UTF-8 text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
}

bool SourceText::nextLine(std::string& line)
{
    if (at >= text.size())
        return false;
    ++lineNumber;
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    line = text.substr(at, end - at);
    // This can pass the end of the text: for "a\n", `at` becomes 2 and the next call returns
    // false, so a final newline adds no empty line.
    at = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            fail("control byte " + std::to_string(static_cast<unsigned char>(c)) + " in the text");
    // In TRAILING mode the first '#' anywhere starts a comment. Otherwise only a '#' at the very
    // start of the line does, so an indented '#' stays as text.
    const size_t comment = comments == Comments::TRAILING ? line.find('#') : line.rfind('#', 0);
    if (comment != std::string::npos)
        line.erase(comment);
    return true;
}

bool SourceText::nextEntry(std::string& key, std::string& value, const std::string& what)
{
    std::string line;
    do
    {
        if (!nextLine(line))
            return false;
    } while (trim(line).empty());
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        fail(what + " is 'key = value'");
    key = trim(line.substr(0, equals));
    value = trim(line.substr(equals + 1));
    // emplace() keeps the first line, which the fault then quotes.
    const auto first = entryLines.emplace(key, lineNumber);
    if (!first.second)
        fail("'" + key + "' is set again (first on line " + std::to_string(first.first->second) + ")");
    return true;
}

void SourceText::fail(const std::string& fault) const
{
    throw lang::Exception(lang::Format("{0}:{1}: {2}", fileName, lineNumber, fault));
}

int SourceText::integer(const std::string& field, const std::string& what, int low, int high) const
{
    long value = 0;
    if (!decimal(field, true, value))
        fail(what + " '" + field + "' is not a whole number");
    if (value < low || value > high)
        fail(what + " " + field + " is outside " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<int>(value);
}

bool SourceText::decimal(const std::string& field, bool negative, long& value)
{
    // Past nine digits the value is held at 10^10, outside every range the
    // callers take, so that a long number is out of range, not malformed.
    const long CAP = 10000000000L;
    // A lone "-" is not treated as a sign; it then fails the digit test.
    const bool minus = negative && field.size() > 1 && field[0] == '-';
    size_t i = minus ? 1 : 0;
    if (i == field.size())
        return false;
    value = 0;
    for (; i < field.size(); ++i)
    {
        if (field[i] < '0' || field[i] > '9')
            return false;
        // The cap keeps the value from overflowing: "12345678901" ends at 10^10 and is then
        // refused by the range check.
        value = std::min(CAP, value * 10 + (field[i] - '0'));
    }
    if (minus)
        value = -value;
    return true;
}

std::vector<std::string> SourceText::fields(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// For example, " ab \t" gives "ab", and a text of only blanks gives "".
std::string SourceText::trim(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

} // namespace writegame
