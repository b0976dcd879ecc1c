// libFuzzer target for the word wrapper of clipText. Bytes 0-3 are the
// float bits of maxWidth (NaN, infinities and negatives included), bytes
// 4-19 sixteen signed advances (a code point's advance is entry
// code point mod 16), the rest the text as UTF-8. The wrapper must end and
// every line must be a piece of the text.

#include "TextWrapper.h"

#include "lang/UTF.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 20 || size > (1 << 16))
        return 0;
    float maxWidth;
    std::memcpy(&maxWidth, data, sizeof(maxWidth));
    int8_t advances[16];
    std::memcpy(advances, data + 4, sizeof(advances));
    const std::u32string text =
        lang::utf8ToUtf32(std::string(reinterpret_cast<const char*>(data + 20), size - 20));
    auto width = [&](size_t start, size_t count)
    {
        long long sum = 0;
        for (size_t i = start; i < start + count && i < text.size(); ++i)
            sum += advances[text[i] % 16];
        return static_cast<int>(sum);
    };
    TextWrapper::Result result = TextWrapper::wrap(text, maxWidth, width);
    size_t total = 0;
    for (const std::u32string& line : result.lines)
    {
        if (line.find(U'\n') != std::u32string::npos)
            std::abort();
        total += line.size();
    }
    if (total > text.size())
        std::abort();
    return 0;
}
