/*
 * Gathers every file of a game folder as a list of outputs before anything is written. addSources
 * walks the source folder in sorted order: it encrypts scripts after a compile check, turns frame
 * lists and their PNG images into sprite containers, and only looks at other files, which are
 * copied later. addEffects adds the effect folder's files below the shader path. Each output goes
 * through take, which normalizes its name, keeps it inside the game folder and refuses a name
 * already taken, so the names set is shared by every add. An output either holds its bytes or
 * names the file to copy, with the size it had when looked at.
 */
#include "writegame/GameOutputs.h"

#include "writegame/ContainerWriter.h"
#include "writegame/FileCopy.h"
#include "writegame/FolderFiles.h"
#include "writegame/FolderKeys.h"
#include "writegame/FolderRecord.h"
#include "writegame/FrameList.h"
#include "writegame/WriteStop.h"

#include "img/ImageReader.h"
#include "io/AppDataOutputStream.h"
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
#include <filesystem>
#include <memory>
#include <utility>

namespace fs = std::filesystem;

namespace writegame
{

// Far above any game's file, far below what holding one (twice, while it is
// compiled or encrypted) would cost: a script of 64 MiB is a million lines,
// a frame list of 16 MiB many times the 32767 frames of a sprite container,
// and a PNG image of 256 MiB more than the largest texture a renderer takes.
const size_t GameOutputs::MAX_SCRIPT_BYTES = size_t(64) << 20;
const size_t GameOutputs::MAX_FRAMES_BYTES = size_t(16) << 20;
const size_t GameOutputs::MAX_IMAGE_BYTES = size_t(256) << 20;

namespace
{

bool hasSuffix(const std::string& text, const std::string& suffix)
{
    // The size is compared first so the subtraction below cannot wrap: "x" against ".lua" is false
    // at once.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// Compiles the script without running it, so that a syntax error names
/// its file and line now rather than when the game starts.
void checkLua(const std::string& text, const std::string& name)
{
    // Lua precompiled chunks begin with the ESC byte, so one is refused before the loader would
    // take it.
    if (!text.empty() && text[0] == '\x1b')
        FolderFiles::fail(name + ": a precompiled chunk; the game loads Lua source text only");
    // A fresh state for each script, closed by the unique_ptr on every exit, including the throw
    // from fail.
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), lua_close);
    if (!state)
        FolderFiles::fail(name + ": out of memory");
    const std::string chunkName = "@" + name;
    // A load fault leaves its message on the top of the stack; fail throws with it, and the state
    // is closed after.
    if (luaL_loadbuffer(state.get(), text.data(), text.size(), chunkName.c_str()) != 0)
        FolderFiles::fail(lua_tostring(state.get(), -1));
}

/// The size of the PNG image `bytes` from `name`.
std::pair<int, int> imageSize(const std::string& bytes, const std::string& name)
{
    try
    {
        lang::Ptr<io::ByteArrayInputStream> in(
            new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())));
        // Only the width and height are taken from the reader; the bytes were bounded by
        // readSource.
        img::ImageReader reader(in.get(), io::FileFormat::PNG);
        return {reader.getWidth(), reader.getHeight()};
    }
    catch (const lang::Exception& e)
    {
        FolderFiles::fail(name + ": not a readable PNG image: " + e.what());
    }
}

/// Refuses the source `relative` below `root` when the name of one of its
/// folders, or its own, holds a control byte, naming that one: the record
/// holds one name a line, and a later write must read it back as it was.
void refuseControlBytes(const fs::path& root, const std::string& relative)
{
    fs::path at = root;
    // The path is built part by part so the message names the first part that holds a control
    // byte: for "a\tb/c.png" it names the folder root/a\tb, not the file.
    for (const fs::path& part : fs::path(relative))
    {
        at /= part;
        const std::string name = part.string();
        // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from counting as negative and
        // being refused.
        if (std::any_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            FolderFiles::fail(at.string() +
                              ": a control byte in the name; rename it without line breaks, tabs or other "
                              "bytes below 0x20, or " +
                              FolderFiles::OUT_OF_SOURCES);
    }
}

} // namespace

void GameOutputs::addSources(const std::string& root, const std::string& settings,
                             const std::string& scriptKey)
{
    std::vector<fs::path> files;
    const std::string otherwise = FolderFiles::OUT_OF_SOURCES;
    auto it = FolderFiles::lookThrough(root, fs::directory_options::follow_directory_symlink, otherwise);
    for (; it != fs::recursive_directory_iterator(); FolderFiles::next(it, otherwise))
    {
        const std::string shown = it->path().string();
        std::error_code error;
        const fs::file_status status = FolderFiles::statusOf(*it, true, error, otherwise);
        // A name starting with '.' is skipped; for a folder, disable_recursion_pending keeps the
        // iterator out of it, so everything below it is skipped too.
        if (it->path().filename().string()[0] == '.')
        {
            if (fs::is_directory(status))
                it.disable_recursion_pending();
            continue;
        }
        // Links are followed: whatever a source is, it is written or refused, never dropped unsaid.
        if (error && error != std::errc::no_such_file_or_directory)
            FolderFiles::fail(shown + ": cannot be followed (" + error.message() +
                              "); make it a file or folder, or move it out of the sources");
        if (!fs::exists(status))
            FolderFiles::fail(shown + ": a link to nothing (" + fs::read_symlink(it->path(), error).string() +
                              "); make it lead to a file, or remove it");
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status))
            FolderFiles::fail(shown + ": neither a file nor a folder (a pipe, socket or device); move it out "
                                      "of the sources");
        // A key file that another write is saving.
        if (!io::AppDataOutputStream::isTemporaryName(it->path().filename().string()))
            files.push_back(it->path());
    }
    // Sorting makes the output order, and which source a shared name is blamed on, the same
    // whatever order the file system lists entries in.
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files)
    {
        const std::string relative = file.lexically_relative(root).generic_string();
        const std::string shown = file.string();
        refuseControlBytes(root, relative);
        // The settings and the key file are read by the writer itself; the key file is never
        // copied into the game folder.
        if (relative == settings || relative == FolderKeys::FILE_NAME)
            continue;
        if (relative == "config.lua")
            FolderFiles::fail(shown + ": config.lua is written from " + settings +
                              "; put the settings there");
        // A .png image is copied here as well, even beside a .frames file that makes a .dat from
        // it.
        if (!hasSuffix(relative, ".lua") && !hasSuffix(relative, ".frames"))
        {
            addCopy(relative, shown);
            continue;
        }
        std::string target = relative;
        const bool script = hasSuffix(relative, ".lua");
        std::string bytes = script ? FolderFiles::readSource(file, MAX_SCRIPT_BYTES, "a script of the game")
                                   : FolderFiles::readSource(file, MAX_FRAMES_BYTES, "a frame list");
        if (script)
        {
            // The check runs on the plain text so that a syntax error names the source's own line,
            // before encryption.
            checkLua(bytes, shown);
            bytes = FolderKeys::encrypt(scriptKey, bytes);
        }
        else if (hasSuffix(relative, ".frames"))
        {
            fs::path image = file;
            image.replace_extension(".png");
            if (!fs::is_regular_file(image))
                FolderFiles::fail(shown + ": its image " + image.string() + " is missing");
            const std::pair<int, int> size = imageSize(
                FolderFiles::readSource(image, MAX_IMAGE_BYTES, "the image of a frame list"), image.string());
            // The image's size bounds every frame rectangle.
            const std::vector<Frame> frames = FrameList::parse(bytes, shown, size.first, size.second);
            bytes = std::string();
            const ContainerWriter::Bytes sheet =
                ContainerWriter::spriteSheet(image.filename().string(), frames);
            bytes.assign(sheet.begin(), sheet.end());
            // "ui/sheet.frames" is written as "ui/sheet.dat".
            target = fs::path(relative).replace_extension(".dat").generic_string();
        }
        add(target, std::move(bytes), shown);
    }
}

void GameOutputs::addEffects(const std::string& folder, const std::string& shaderPath)
{
    if (!fs::is_directory(folder))
        FolderFiles::fail(folder + ": not a folder of effect files");
    const std::string otherwise = "name another folder of effect files with --effects";
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::vector<fs::path> files;
    // A fault in increment ends the loop and is reported after it, naming the folder.
    for (; !error && it != fs::directory_iterator(); it.increment(error))
    {
        std::error_code fault;
        const fs::file_status status = FolderFiles::statusOf(*it, true, fault, otherwise);
        if (it->path().filename().string()[0] == '.')
            continue;
        // As among the sources, a link is never left out unsaid.
        if (fault && fault != std::errc::no_such_file_or_directory)
            FolderFiles::fail(it->path().string() + ": cannot be followed (" + fault.message() +
                              "); make it lead to a file, or remove it");
        if (!fs::exists(status))
            FolderFiles::fail(it->path().string() + ": a link to nothing (" +
                              fs::read_symlink(it->path(), fault).string() +
                              "); make it lead to a file, or remove it");
        // Only regular files of the top level are taken; folders in it are passed over without a
        // word.
        if (fs::is_regular_file(status))
            files.push_back(it->path());
    }
    if (error)
        FolderFiles::failToLookThrough(folder, error, otherwise);
    if (files.empty())
        FolderFiles::fail(folder + ": holds no effect files");
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        addCopy((fs::path(shaderPath) / "gl" / file.filename()).generic_string(), file.string());
}

void GameOutputs::add(const std::string& target, std::string bytes, const std::string& from)
{
    Output output;
    // The name is taken before the push, so a refused name adds no output.
    output.name = take(target, from);
    output.bytes = std::move(bytes);
    outputs.push_back(std::move(output));
}

void GameOutputs::addCopy(const std::string& target, const std::string& file)
{
    Output output;
    output.name = take(target, file);
    output.copiedFrom = file;
    // The size is known now, so the record can be sized before any copy is made.
    output.size = FileCopy::look(file, WriteStop::check);
    outputs.push_back(std::move(output));
}

bool GameOutputs::holdsFolder(const std::set<std::string>& files, const std::string& folder)
{
    // "gfx/./ui/" normalizes to "gfx/ui/", and the loop drops the trailing '/'.
    std::string name = fs::path(folder).lexically_normal().generic_string();
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    // An empty name or "." is the game folder itself, which counts as held.
    if (name.empty() || name == ".")
        return true;
    // Names are sorted: the first one past the folder's own tells.
    const std::string below = name + "/";
    // For files {"gfx/a.png"} and folder "gfx", lower_bound of "gfx/" finds "gfx/a.png", which
    // starts with it: true. For folder "gf", lower_bound of "gf/" also finds "gfx/a.png", but it
    // does not start with "gf/": false.
    const auto next = files.lower_bound(below);
    return next != files.end() && next->compare(0, below.size(), below) == 0;
}

std::string GameOutputs::take(const std::string& target, const std::string& from)
{
    // Every name stays inside the game folder whatever the settings hold.
    const fs::path normal = fs::path(target).lexically_normal();
    const std::string name = normal.generic_string();
    // "a/../../x" normalizes to "../x" and is refused, "/x" is not relative, and "a/" keeps its
    // trailing '/' after normalizing.
    if (normal.empty() || !normal.is_relative() || *normal.begin() == ".." || name.back() == '/')
        FolderFiles::fail(from + ": " + target + " lies outside the game folder");
    // Only the first part is compared, so a folder named like the record at the top is refused as
    // well.
    if (*normal.begin() == FolderRecord::FILE_NAME)
        FolderFiles::fail(from + ": " + name + " would take the place of write_game's record");
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            FolderFiles::fail(from + ": a control byte in the name " + name);
    // Sources "a.dat" and "a.frames" both give "a.dat"; in sorted order the copy comes first, so
    // a.frames is the one refused.
    if (!names.insert(name).second)
        FolderFiles::fail(from + ": " + name + " is written from another source as well");
    return name;
}

} // namespace writegame
