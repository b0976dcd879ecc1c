#include "writegame/GameFolderWriter.h"

#include "writegame/ContainerWriter.h"
#include "writegame/FolderKeys.h"
#include "writegame/FrameList.h"
#include "writegame/GameSettings.h"

#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "io/FileFormat.h"
#include "lang/Exception.h"
#include "lang/Ptr.h"
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace writegame
{

const char* const GameFolderWriter::SETTINGS_FILE = "game.txt";

namespace
{

[[noreturn]] void fail(const std::string& message)
{
    throw lang::Exception(lang::Format("{0}", message));
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || in.bad())
        fail(path.string() + ": cannot be read (" + std::strerror(errno) + ")");
    return text.str();
}

bool hasSuffix(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// Whether `inner` is `outer` or lies below it.
bool within(const fs::path& inner, const fs::path& outer)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end() && !o->empty(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

fs::path canonicalFolder(const std::string& name)
{
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(name), error);
    if (error)
        fail(name + ": " + error.message());
    return path;
}

/// Compiles the script without running it, so that a syntax error names
/// its file and line now rather than when the game starts.
void checkLua(const std::string& text, const std::string& name)
{
    if (!text.empty() && text[0] == '\x1b')
        fail(name + ": a precompiled chunk; the game loads Lua source text only");
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), lua_close);
    if (!state)
        fail(name + ": out of memory");
    const std::string chunkName = "@" + name;
    if (luaL_loadbuffer(state.get(), text.data(), text.size(), chunkName.c_str()) != 0)
        fail(lua_tostring(state.get(), -1));
}

/// The size of the PNG image `bytes` from `name`.
std::pair<int, int> imageSize(const std::string& bytes, const std::string& name)
{
    try
    {
        lang::Ptr<io::ByteArrayInputStream> in(
            new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())));
        img::ImageReader reader(in.get(), io::FileFormat::PNG);
        return {reader.getWidth(), reader.getHeight()};
    }
    catch (const lang::Exception& e)
    {
        fail(name + ": not a readable PNG image: " + e.what());
    }
}

} // namespace

GameFolderWriter::GameFolderWriter(std::string sourceFolder, std::string gameFolder, std::string effectFolder)
    : source(std::move(sourceFolder)), game(std::move(gameFolder)), effects(std::move(effectFolder))
{
}

void GameFolderWriter::write()
{
    outputs.clear();
    if (!fs::is_directory(source))
        fail(source + ": not a folder of game sources");
    const fs::path sourcePath = canonicalFolder(source);
    const fs::path gamePath = canonicalFolder(game);
    if (within(gamePath, sourcePath) || within(sourcePath, gamePath))
        fail(game + ": the game folder and the source folder " + source + " must not hold each other");
    const fs::path config = gamePath / "config.lua";
    // Only a game folder is written over: a wrong argument must not fill
    // another folder with game files.
    if (fs::exists(gamePath) && !fs::exists(config) &&
        !(fs::is_directory(gamePath) && fs::is_empty(gamePath)))
        fail(game + ": holds files but no config.lua; give a new or empty folder, or a game folder");

    const fs::path settingsPath = sourcePath / SETTINGS_FILE;
    if (!fs::is_regular_file(settingsPath))
        fail(settingsPath.string() + ": missing; the settings of the game (name, publisher, product, ...)");
    const GameSettings settings = GameSettings::parse(readFile(settingsPath), settingsPath.string());

    std::string scriptKey;
    std::string saveKey;
    if (fs::exists(config))
    {
        const std::string earlier = readFile(config);
        scriptKey = FolderKeys::fromConfig(earlier, "scriptDataKey", config.string());
        saveKey = FolderKeys::fromConfig(earlier, "saveDataKey", config.string());
    }
    if (scriptKey.empty())
        scriptKey = FolderKeys::newKey();
    if (saveKey.empty())
        saveKey = FolderKeys::newKey();

    addSources(scriptKey);
    addEffects(settings.get("shaderPath"));
    // Last, so that the folder's keys change only with everything they read.
    outputs.emplace_back("config.lua", settings.configText(scriptKey, saveKey));
    commit();
}

void GameFolderWriter::addSources(const std::string& scriptKey)
{
    const fs::path root = canonicalFolder(source);
    std::vector<fs::path> files;
    fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink);
    for (; it != fs::recursive_directory_iterator(); ++it)
    {
        if (it->path().filename().string()[0] == '.')
        {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file())
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());

    std::set<std::string> written;
    for (const fs::path& file : files)
    {
        const std::string relative = file.lexically_relative(root).generic_string();
        const std::string shown = file.string();
        if (relative == SETTINGS_FILE)
            continue;
        if (relative == "config.lua")
            fail(shown + ": config.lua is written from " + SETTINGS_FILE + "; put the settings there");
        std::string target = relative;
        std::string bytes = readFile(file);
        if (hasSuffix(relative, ".lua"))
        {
            checkLua(bytes, shown);
            bytes = FolderKeys::encrypt(scriptKey, bytes);
        }
        else if (hasSuffix(relative, ".frames"))
        {
            fs::path image = file;
            image.replace_extension(".png");
            if (!fs::is_regular_file(image))
                fail(shown + ": its image " + image.string() + " is missing");
            const std::pair<int, int> size = imageSize(readFile(image), image.string());
            const std::vector<Frame> frames = FrameList::parse(bytes, shown, size.first, size.second);
            bytes = std::string();
            const ContainerWriter::Bytes sheet =
                ContainerWriter::spriteSheet(image.filename().string(), frames);
            bytes.assign(sheet.begin(), sheet.end());
            target = fs::path(relative).replace_extension(".dat").generic_string();
        }
        if (!written.insert(target).second)
            fail(shown + ": " + target + " is written from another source as well");
        outputs.emplace_back(target, bytes);
    }
}

void GameFolderWriter::addEffects(const std::string& shaderPath)
{
    if (!fs::is_directory(effects))
        fail(effects + ": not a folder of effect files");
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(effects))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    if (files.empty())
        fail(effects + ": holds no effect files");
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        outputs.emplace_back((fs::path(shaderPath) / "gl" / file.filename()).generic_string(),
                             readFile(file));
}

void GameFolderWriter::commit()
{
    const fs::path root = fs::absolute(game);
    const std::string suffix = ".write_game-new";
    std::vector<fs::path> staged;
    try
    {
        for (const Output& output : outputs)
        {
            const fs::path path = root / output.first;
            fs::create_directories(path.parent_path());
            const fs::path temporary = path.string() + suffix;
            staged.push_back(temporary);
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(output.second.data(), static_cast<std::streamsize>(output.second.size()));
            out.close();
            if (!out)
                fail(path.string() + ": cannot be written (" + std::strerror(errno) + ")");
        }
        for (size_t i = 0; i < outputs.size(); ++i)
            fs::rename(staged[i], root / outputs[i].first);
    }
    catch (const fs::filesystem_error& e)
    {
        for (const fs::path& path : staged)
            std::remove(path.c_str());
        fail(e.what());
    }
    catch (...)
    {
        for (const fs::path& path : staged)
            std::remove(path.c_str());
        throw;
    }
}

} // namespace writegame
