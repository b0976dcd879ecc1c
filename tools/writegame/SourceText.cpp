#include "writegame/SourceText.h"

#include "lang/Exception.h"

namespace writegame
{

SourceText::SourceText(const std::string& text, const std::string& fileName) : text(text), fileName(fileName)
{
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
    at = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            fail("control byte " + std::to_string(static_cast<unsigned char>(c)) + " in the text");
    const size_t comment = line.find('#');
    if (comment != std::string::npos)
        line.erase(comment);
    return true;
}

void SourceText::fail(const std::string& fault) const
{
    throw lang::Exception(lang::Format("{0}:{1}: {2}", fileName, lineNumber, fault));
}

int SourceText::integer(const std::string& field, const std::string& what, int low, int high) const
{
    size_t i = field.size() > 1 && field[0] == '-' ? 1 : 0;
    bool digits = i < field.size() && field.size() - i <= 9;
    for (; digits && i < field.size(); ++i)
        digits = field[i] >= '0' && field[i] <= '9';
    if (!digits)
        fail(what + " '" + field + "' is not a whole number");
    const long value = std::stol(field);
    if (value < low || value > high)
        fail(what + " " + field + " is outside " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<int>(value);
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

std::string SourceText::trim(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

} // namespace writegame
