#pragma once
// Writes a complete game folder: config.lua with its renderer, size, names,
// shader folder and data keys, the OpenGL effect files copied unchanged, a
// sprite sheet holding one opaque 16x16 sprite of one colour, and the
// encrypted game-logic, star-limit and block scripts. Used by the end-to-end
// test and the host's program tests; config.lua, the keys and the container
// are written by write_game's own code.

#include "support/ContainerFixtures.h"
#include "support/ImageFixtures.h"
#include "writegame/FolderKeys.h"
#include "writegame/GameSettings.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace test
{

/// The sprite's colour, 0xRRGGBB.
const uint32_t GAME_SPRITE_COLOUR = 0x20C040;
/// The text colour, 0xRRGGBB.
const uint32_t GAME_TEXT_COLOUR = 0xFFFF00;
/// The clearing colour: the game's background until a script sets one.
const uint32_t GAME_BACKGROUND_COLOUR = 0xFFFFFF;
/// Where the script draws: the sprite's centre and the word's top-left.
const int GAME_SPRITE_X = 60;
const int GAME_SPRITE_Y = 60;
const int GAME_TEXT_X = 120;
const int GAME_TEXT_Y = 150;

struct GameFolderFixture
{
    /// The folder to write; created when missing.
    std::string folder;
    /// A folder of effect and GLSL files copied whole to shaders/gl; none
    /// when empty.
    std::string shaderSource;
    /// 64 hexadecimal digits each; an empty text leaves the entry out.
    std::string scriptKey;
    std::string saveKey;
    /// The game-logic script in plain text; defaultGameLogic() when empty.
    std::string gameLogic;
    std::string name = "Tarvolo Test Game";
    std::string renderer = "gl";
    int width = 320;
    int height = 240;
    std::string publisher = "TestPublisher";
    std::string product = "TestProduct";
    /// Appended to config.lua.
    std::string extraConfig;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::vector<uint8_t> keyFromHex(const std::string& text)
{
    return writegame::FolderKeys::bytes(text);
}

inline std::string encryptWithKey(const std::string& keyHex, const std::string& text)
{
    return writegame::FolderKeys::encrypt(keyHex, text);
}

/// `text` as a Lua string literal.
inline std::string luaString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
        {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

/// Draws the sprite and a word every frame, captures frame 30 into
/// capture.png and, when the Lua expression `exitCondition` holds, asks to
/// exit at frame 31 (else it runs until the window closes); counts its runs
/// in settings.runs.
inline std::string defaultGameLogic(const std::string& exitCondition = "true")
{
    auto number = [](uint32_t value, int shift) { return std::to_string((value >> shift) & 0xFF); };
    std::string script = "local G = _G\n"
                         "frame = 0\n"
                         "function updateValues()\n"
                         "  settings.runs = (settings.runs or 0) + 1\n"
                         "  bi_data.lastFrame = 0\n"
                         "end\n"
                         "function createStartUpAssets()\n"
                         "  G.res.createSpriteSheet('images/sprites.dat')\n"
                         "  G.res.createSystemFont('word', 'DejaVu Sans', 32, 255, " +
                         number(GAME_TEXT_COLOUR, 16) + ", " + number(GAME_TEXT_COLOUR, 8) + ", " +
                         number(GAME_TEXT_COLOUR, 0) +
                         ")\n"
                         "  G.res.useFont('word')\n"
                         "end\n"
                         "function applyForcesAtPhysicsStep() end\n"
                         "function removeBlocks() end\n"
                         "function clearLuaForceFunctions() end\n"
                         "function calculatePlaytime() bi_data.lastFrame = frame end\n"
                         "function gamePaused() end\n"
                         "function gameResumed() end\n"
                         "function resolutionChanged(w, h) end\n"
                         "function update(dt)\n"
                         "  frame = frame + 1\n"
                         "  setRenderState(0, 0, 1, 1, 0, 0, 0, 1)\n"
                         "  G.res.drawSprite('BLOCK', " +
                         std::to_string(GAME_SPRITE_X) + ", " + std::to_string(GAME_SPRITE_Y) +
                         ")\n"
                         "  G.res.drawString('', 'Hello', " +
                         std::to_string(GAME_TEXT_X) + ", " + std::to_string(GAME_TEXT_Y) +
                         ")\n"
                         "  if frame == 30 then captureScreen('capture.png') end\n";
    script += "  if frame == 31 and (" + exitCondition + ") then requestExit() end\n";
    script += "end\n";
    return script;
}

/// config.lua of `setup`, as write_game writes it.
inline void writeConfig(const GameFolderFixture& setup)
{
    writegame::GameSettings settings;
    settings.set("name", setup.name);
    settings.set("renderer", setup.renderer);
    settings.set("width", std::to_string(setup.width));
    settings.set("height", std::to_string(setup.height));
    settings.set("framerate", "30");
    settings.set("publisher", setup.publisher);
    settings.set("product", setup.product);
    writeBytes(setup.folder + "/config.lua",
               settings.configText(setup.scriptKey, setup.saveKey) + setup.extraConfig + "\n");
}

/// The effect files of `setup.shaderSource`, copied whole to shaders/gl.
inline void copyShaders(const GameFolderFixture& setup)
{
    namespace fs = std::filesystem;
    if (setup.shaderSource.empty())
        return;
    fs::create_directories(setup.folder + "/shaders/gl");
    for (const fs::directory_entry& entry : fs::directory_iterator(setup.shaderSource))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), fs::path(setup.folder) / "shaders/gl" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
}

inline void writeGameFolder(const GameFolderFixture& setup)
{
    std::filesystem::create_directories(setup.folder);
    writeConfig(setup);
    copyShaders(setup);

    // One opaque 16x16 sprite of one colour, over a 16x16 BMP.
    BmpFixture bmp;
    bmp.width = 16;
    bmp.height = 16;
    bmp.bitsPerPixel = 24;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
        {
            bmp.pixels.push_back(static_cast<uint8_t>(GAME_SPRITE_COLOUR & 0xFF));
            bmp.pixels.push_back(static_cast<uint8_t>((GAME_SPRITE_COLOUR >> 8) & 0xFF));
            bmp.pixels.push_back(static_cast<uint8_t>((GAME_SPRITE_COLOUR >> 16) & 0xFF));
        }
    Bytes image = makeBmp(bmp);
    writeBytes(setup.folder + "/images/tiles.bmp", std::string(image.begin(), image.end()));
    Bytes sheet = container({sprtChunk("tiles.bmp", {{"BLOCK", 0, 0, 16, 16, 8, 8}})});
    writeBytes(setup.folder + "/images/sprites.dat", std::string(sheet.begin(), sheet.end()));

    if (!setup.scriptKey.empty())
    {
        std::string logic = setup.gameLogic.empty() ? defaultGameLogic() : setup.gameLogic;
        writeBytes(setup.folder + "/scripts/gamelogic.lua", encryptWithKey(setup.scriptKey, logic));
        writeBytes(setup.folder + "/scripts/starLimits.lua",
                   encryptWithKey(setup.scriptKey, "level1 = {1, 2, 3}\n"));
        writeBytes(setup.folder + "/scripts/blocks.lua",
                   encryptWithKey(setup.scriptKey, "wood = {strength = 10}\nstone = {strength = 40}\n"));
    }
}

} // namespace test
