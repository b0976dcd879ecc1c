/*
 * Renders a Format's pattern by copying literal characters, honouring backslash escapes, and
 * replacing each "{digit options}" placeholder with its argument's own rendering. render writes
 * through a bounded output that truncates but keeps counting, so one pass gives both a cut text
 * and the full length. formatInto reports that length, and format retries with a doubled buffer
 * until the text fits. A malformed placeholder throws FormatException, whose message carries the
 * pattern and position as arguments.
 */
#include "lang/Format.h"

#include "lang/FormatException.h"

#include <climits>
#include <cstring>
#include <vector>

namespace lang
{

namespace
{

// Collects the rendering into a fixed buffer, counting what did not fit.
class BoundedOutput
{
public:
    BoundedOutput(char* buffer, size_t capacity) : buffer(buffer), capacity(capacity), length(0) {}

    void put(const char* text, size_t count)
    {
        // Copies only while a byte is left for the terminator, but length keeps growing past
        // capacity: with capacity 4 and length 3 nothing is copied, yet length still rises by
        // count.
        if (length + 1 < capacity)
        {
            size_t room = capacity - 1 - length;
            memcpy(buffer + length, text, count < room ? count : room);
        }
        length += count;
    }

    size_t finish()
    {
        // Terminates at the length or, after a cut, at the last byte; a zero capacity writes
        // nothing.
        if (capacity > 0)
            buffer[length < capacity ? length : capacity - 1] = 0;
        return length;
    }

private:
    char* buffer;
    size_t capacity;
    size_t length;
};

[[noreturn]] void fail(const char* message, const std::string& pattern, size_t position)
{
    // The bad pattern is an argument here, never parsed again.
    throw FormatException(Format(message, pattern, position));
}

} // namespace

Format::Format(const std::string& pattern, int count, const Formattable* list) : pattern(pattern), argCount(0)
{
    if (!list || count < 0)
        count = 0;
    if (count > MAX_ARGS)
        count = MAX_ARGS;
    argCount = count;
    for (int i = 0; i < count; ++i)
        args[i] = list[i];
}

size_t Format::render(char* buffer, size_t capacity) const
{
    BoundedOutput out(buffer, capacity);
    std::string argument;
    const size_t size = pattern.size();
    bool escape = false;
    for (size_t i = 0; i < size; ++i)
    {
        const char c = pattern[i];
        if (escape)
        {
            out.put(&c, 1);
            escape = false;
            continue;
        }
        if (c == '\\')
        {
            escape = true;
            continue;
        }
        // A '{' as the last character is printed as is, and so is any '}' met outside a
        // placeholder.
        if (c != '{' || i + 1 == size)
        {
            out.put(&c, 1);
            continue;
        }

        const size_t p = i + 1;
        const size_t close = pattern.find('}', p);
        if (close == std::string::npos)
            fail("Failed to format \"{0}\", '}' not found after {1}", pattern, p);
        if (close == p)
            fail("Failed to format \"{0}\", argument index not found at {1}", pattern, p);
        if (pattern[p] < '0' || pattern[p] > '9')
            fail("Failed to format \"{0}\", digit expected at {1}", pattern, p);
        // One digit only: "{12}" is argument 1 rendered with the options "2".
        const int index = pattern[p] - '0';
        if (index >= argCount)
            fail("Failed to format \"{0}\", invalid argument index at {1}", pattern, p);
        size_t options = p + 1;
        // An optional comma between the digit and the options is skipped.
        if (options < close && pattern[options] == ',')
            ++options;

        argument.clear();
        args[index].formatInto(argument, pattern.data() + options, close - options);
        out.put(argument.data(), argument.size());
        // Resumes after the closing brace; the loop's increment steps past it.
        i = close;
    }
    return out.finish();
}

int Format::formatInto(char* buffer, int capacity) const
{
    size_t length = render(buffer, capacity > 0 ? static_cast<size_t>(capacity) : 0);
    // Adding one counts the terminator: "ab" returns 3 with capacity 3 (it fit) and also with
    // capacity 2, which is above the capacity.
    return length < static_cast<size_t>(INT_MAX) ? static_cast<int>(length + 1) : INT_MAX;
}

std::string Format::format() const
{
    // Most messages fit the first buffer; a longer one is rendered again
    // into a buffer twice the size until it fits.
    std::vector<char> buffer(512);
    for (;;)
    {
        size_t length = render(buffer.data(), buffer.size());
        // The text fits only when its terminator fits too, so a length equal to the size retries.
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace lang
