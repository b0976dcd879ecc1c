// Hooks that the patched Lua build (third_party/CMakeLists.txt) calls, so the
// interpreter prints numbers and measures time as the rest of the engine does.
// They are C functions compiled into the Lua library itself.

extern "C"
{
#include <lua.h>
}

#include "lang/NumberFormat.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

// Pads the exponent of a printed number to three digits ("e+06" -> "e+006")
// and, when a field width was asked for, takes the added digits out of the
// field's padding, so the text is as wide as the Windows C runtime makes it.
void widenExponent(char* buffer, size_t size, int width, bool leftAlign, bool zeroPad)
{
    char* e = strpbrk(buffer, "eE");
    if (!e)
        return;
    char* digits = e + 1;
    if (*digits == '+' || *digits == '-')
        ++digits;
    size_t count = strspn(digits, "0123456789");
    if (count >= 3)
        return;
    size_t missing = 3 - count;
    size_t length = strlen(buffer);
    if (length + missing >= size)
        return;
    memmove(digits + missing, digits, strlen(digits) + 1);
    memset(digits, '0', missing);
    length += missing;

    // Give back padding that the wider exponent now fills.
    size_t surplus = width > 0 && length > static_cast<size_t>(width) ? length - width : 0;
    if (surplus == 0)
        return;
    if (leftAlign)
    {
        size_t spaces = 0;
        while (spaces < length && buffer[length - 1 - spaces] == ' ')
            ++spaces;
        size_t cut = spaces < surplus ? spaces : surplus;
        buffer[length - cut] = 0;
        return;
    }
    char* start = buffer;
    if (zeroPad)
    {
        // Leading zeros before the single mantissa digit are padding.
        if (*start == '+' || *start == '-' || *start == ' ')
            ++start;
        size_t mantissa = strcspn(start, ".eE");
        size_t pad = mantissa > 0 ? mantissa - 1 : 0;
        size_t cut = pad < surplus ? pad : surplus;
        memmove(start, start + cut, strlen(start + cut) + 1);
        return;
    }
    size_t spaces = strspn(buffer, " ");
    size_t cut = spaces < surplus ? spaces : surplus;
    memmove(buffer, buffer + cut, strlen(buffer + cut) + 1);
}

} // namespace

extern "C" int tarvolo_lua_number2str(char* s, double n)
{
    // Lua's buffers for this conversion are LUAI_MAXNUMBER2STR bytes.
    return static_cast<int>(lang::formatGInto(s, LUAI_MAXNUMBER2STR, n, 9));
}

extern "C" int tarvolo_lua_formatnumber(char* buffer, size_t size, const char* form, double n)
{
    // The plain forms go through the shared helper itself.
    size_t formLength = strlen(form);
    char conversion = form[formLength - 1];
    if (conversion == 'g')
    {
        if (formLength == 2)
            return static_cast<int>(lang::formatGInto(buffer, size, n, 6));
        int precision = 0;
        if (sscanf(form, "%%.%d", &precision) == 1 && form[1] == '.' &&
            strspn(form + 2, "0123456789") == formLength - 3)
            return static_cast<int>(lang::formatGInto(buffer, size, n, precision));
    }

    // Flags and widths: string.format's own checks limit the form to flags,
    // two width digits and two precision digits, which `size` holds.
    const char* p = form + 1;
    bool leftAlign = false;
    bool zeroPad = false;
    for (; *p && strchr("-+ #0", *p); ++p)
    {
        leftAlign = leftAlign || *p == '-';
        zeroPad = zeroPad || *p == '0';
    }
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        width = width * 10 + (*p - '0');
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int written = snprintf(buffer, size, form, n);
#pragma GCC diagnostic pop
    if (written < 0 || static_cast<size_t>(written) >= size)
        return written;
    widenExponent(buffer, size, width, leftAlign, zeroPad && !leftAlign);
    return static_cast<int>(strlen(buffer));
}

extern "C"
{
__thread unsigned long tarvolo_lua_chain_steps = 0;
}

namespace
{

const uint64_t HASH_MULTIPLIER = 0x9e3779b97f4a7c15ull;

uint64_t mixWord(uint64_t state, uint64_t word)
{
    state = (state ^ word) * HASH_MULTIPLIER;
    return state ^ (state >> 29);
}

uint64_t loadWord(const char* at)
{
    uint64_t word;
    memcpy(&word, at, sizeof word);
    return word;
}

uint64_t rotate(uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

} // namespace

// Every byte of a string of 32 bytes or more, in four lanes of eight bytes
// so that the multiplications overlap: a few times the cost of copying it.
extern "C" unsigned int tarvolo_lua_hash_long(const char* str, size_t length)
{
    uint64_t lanes[4] = {length, length + 1, length + 2, length + 3};
    size_t at = 0;
    for (; at + 32 <= length; at += 32)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = mixWord(lanes[lane], loadWord(str + at + 8 * lane));
    uint64_t h = lanes[0] ^ rotate(lanes[1], 16) ^ rotate(lanes[2], 32) ^ rotate(lanes[3], 48);
    for (; at + 8 <= length; at += 8)
        h = mixWord(h, loadWord(str + at));
    for (; at < length; ++at)
        h = mixWord(h, static_cast<unsigned char>(str[at]));
    // The table index takes the low bits: every bit of the state reaches them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<unsigned int>(h);
}

extern "C" double tarvolo_lua_clock(void)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}
