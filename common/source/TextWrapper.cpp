/*
 * Greedy word wrap of UTF-32 text. wrap measures spans with the caller's width function, called
 * with a start and a length, and adds whole words to a line while the span stays under maxWidth.
 * Breaks fall at spaces, zero-width spaces, hyphens (which stay on the line) and line feeds (which
 * end it). A word too wide alone is cut by code points.
 */
#include "TextWrapper.h"

#include <algorithm>

namespace
{

const char32_t LINE_FEED = 10;
const char32_t SPACE = 32;
const char32_t HYPHEN = 45;
const char32_t ZERO_WIDTH_SPACE = 8203;

bool isBreak(char32_t c)
{
    return c == LINE_FEED || c == SPACE || c == HYPHEN || c == ZERO_WIDTH_SPACE;
}

bool fits(float maxWidth, int width)
{
    // False for NaN.
    return maxWidth > static_cast<float>(width);
}

} // namespace

TextWrapper::Result TextWrapper::wrap(const std::u32string& text, float maxWidth, const WidthFunction& width)
{
    Result result;
    const size_t len = text.size();
    size_t i = 0;
    while (i < len)
    {
        const size_t start = i;
        size_t end = len;
        int words = 0;
        while (i < len)
        {
            size_t wordEnd = len;
            for (size_t k = i; k < len; ++k)
            {
                if (isBreak(text[k]))
                {
                    wordEnd = text[k] == HYPHEN ? k + 1 : k;
                    break;
                }
            }

            // The width covers the whole span from the line start, spaces included, and fits needs
            // strict room. With one unit per code point and maxWidth 4, "ab" fits but "ab cd" goes
            // to a new line.
            if (fits(maxWidth, width(start, wordEnd - start)))
            {
                end = wordEnd;
                i = wordEnd;
                ++words;
                if (end < len && text[end] == LINE_FEED)
                    break;
                while (i < len && (text[i] == SPACE || text[i] == ZERO_WIDTH_SPACE))
                    ++i;
                continue;
            }
            if (words > 0)
                break;

            // The first word alone is too wide: as many code points as fit,
            // at least one unless the line ends at once.
            size_t e = start;
            while (e < wordEnd && fits(maxWidth, width(start, e - start + 1)))
                ++e;
            if (e == start && text[start] != LINE_FEED)
                e = start + 1;
            end = e;
            i = e;
            words = 1;
            break;
        }
        result.widestLine = std::max(result.widestLine, width(start, end - start));
        result.lines.push_back(text.substr(start, end - start));
        if (i < len && text[i] == LINE_FEED)
            ++i;
    }
    return result;
}
