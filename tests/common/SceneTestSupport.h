#pragma once

#include "ObjectsTestSupport.h"

#include "lang/ReportException.h"
#include "lua/LuaState.h"

#include <string>

namespace test
{

inline lang::ReportChoice ignoreSceneReport(const char*, const char*)
{
    return lang::ReportChoice::Ignore;
}

/// ObjectsFixture with a bitmap font "FONT_BASIC" (every glyph 10 pixels
/// wide, tracking 0) and an exception presenter that answers Ignore.
class SceneFixture : public ObjectsFixture
{
protected:
    SceneFixture()
    {
        std::vector<GlyphRecord> glyphs;
        const std::string characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.,!";
        for (size_t i = 0; i < characters.size(); ++i)
            glyphs.push_back({static_cast<uint32_t>(static_cast<unsigned char>(characters[i])),
                              static_cast<int>(i % 6) * 10, 0, 10, 12, 10});
        glyphs.push_back({0x20AC, 0, 12, 10, 12, 10});
        glyphs.push_back({0xE9, 10, 12, 10, 12, 10});
        Bytes bytes = container({fontChunk("sheet.png", 2, 0, glyphs)});
        writeFile(harness.folder.file("FONT_BASIC.dat"), std::string(bytes.begin(), bytes.end()));
        resources()->createBitmapFont("FONT_BASIC.dat", false);
        // Theme sprites; sizes are signed 16-bit in the container.
        writeSheet("theme.dat", {{"WIDE", 0, 0, 100, 20, 0, 0},
                                 {"GROUND", 0, 0, 64, 40, 0, 30},
                                 {"ZERO", 0, 0, 0, 10, 0, 0},
                                 {"NEG", 0, 0, -8, 10, 0, 0},
                                 {"ONE", 0, 0, 1, 10, 0, 0},
                                 {"CLOUD", 0, 0, 20, 10, 5, 5}});
        resources()->createSpriteSheet("theme.dat", false);
    }

    ~SceneFixture() override { lang::setExceptionPresenter(previousPresenter); }

    /// The value of a Lua expression evaluated in the GameLua table, as text.
    std::string eval(const std::string& expression)
    {
        run("__result = _G.tostring(" + expression + ")");
        return harness.game->getString("__result");
    }

    lang::ExceptionPresenter previousPresenter = lang::setExceptionPresenter(&ignoreSceneReport);
};

} // namespace test
