#pragma once

#include "GameTestSupport.h"

#include "audio/AudioFormat.h"
#include "support/AudioFixtures.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace gametest
{

/// The glyphs of the test font, each as wide as its position here plus one,
/// so a drawn text reads back from the widths of its sprite draws.
const std::string FONT_GLYPHS = "0123456789.-ABCxyz";

/// A data folder with writers for every kind of resource file, and SDL's
/// silent audio driver for outputs.
class ResourceFolderTest : public DataFolderTest
{
protected:
    ResourceFolderTest() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    ~ResourceFolderTest() override { unsetenv("SDL_AUDIODRIVER"); }

    /// A sprite sheet at `path` over an image beside it.
    void writeSheet(const std::string& path, const std::vector<test::SpriteRecord>& sprites)
    {
        write(folderOf(path) + "sheet.png", Bytes{1, 2, 3});
        write(path, test::container({test::sprtChunk("sheet.png", sprites)}));
    }

    void writeCompositions(const std::string& path, const std::vector<test::CompositionRecord>& compositions)
    {
        write(path, test::container({test::compChunk(compositions)}));
    }

    /// The glyphs of FONT_GLYPHS with `leading` and `tracking`.
    void writeFont(const std::string& path, int leading = 2, int tracking = 0)
    {
        std::vector<test::GlyphRecord> glyphs;
        for (size_t i = 0; i < FONT_GLYPHS.size(); ++i)
            glyphs.push_back({static_cast<uint32_t>(FONT_GLYPHS[i]), 0, 0, static_cast<int>(i) + 1, 8, 6});
        write(folderOf(path) + "glyphs.png", Bytes{4});
        write(path, test::container({test::fontChunk("glyphs.png", leading, tracking, glyphs)}));
    }

    void writeTexts(const std::string& path, const test::TextFileFixture& setup)
    {
        write(path, test::textFile(setup));
    }

    /// A mono 16-bit 8 kHz WAV of `samples` samples.
    void writeWav(const std::string& path, int samples)
    {
        std::vector<int16_t> data;
        for (int i = 0; i < samples; ++i)
            data.push_back(static_cast<int16_t>(1000 + i % 500));
        write(path, test::makePcmWav(1, 8000, 16, test::samples16(data)));
    }

    /// The text that the fake recorded as sprite draws since `from`.
    std::string drawnText(size_t from = 0) const
    {
        std::string text;
        for (size_t i = from; i < context->spriteCalls.size(); ++i)
        {
            const int width = static_cast<int>(context->spriteCalls[i].width);
            text +=
                width >= 1 && width <= static_cast<int>(FONT_GLYPHS.size()) ? FONT_GLYPHS[width - 1] : '?';
        }
        return text;
    }

    static audio::AudioFormat monoFormat()
    {
        audio::AudioFormat f;
        f.channels = 1;
        f.bitsPerSample = 16;
        f.samplesPerSecond = 8000;
        return f;
    }

private:
    static std::string folderOf(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
};

} // namespace gametest
