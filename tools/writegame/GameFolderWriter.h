#pragma once

#include <string>
#include <utility>
#include <vector>

namespace writegame
{

/// Writes a runnable game folder from a folder of plain sources:
///   game.txt          the settings (GameSettings) -> config.lua with the
///                     folder's data keys (made on the first write, kept on
///                     later ones so that saves stay readable)
///   *.lua             scripts and levels, encrypted with the script key
///   <sheet>.frames    the frames (FrameList) of <sheet>.png beside it ->
///                     the sprite container <sheet>.dat
///   anything else     copied as it is (images, sounds, fonts)
/// and the effect files of `effectFolder` in <shaderPath>/gl. Names starting
/// with '.' are skipped.
///
/// Every source is read and checked before anything is written, then each
/// file is written beside its place and renamed over it: a fault leaves the
/// old folder as it was.
class GameFolderWriter
{
public:
    /// The name of the settings file in the source folder.
    static const char* const SETTINGS_FILE;

    GameFolderWriter(std::string sourceFolder, std::string gameFolder, std::string effectFolder);

    /// Throws lang::Exception naming the file (and line or entry) at fault.
    void write();

private:
    using Output = std::pair<std::string, std::string>;

    void addSources(const std::string& scriptKey);
    void addEffects(const std::string& shaderPath);
    void commit();

    std::string source;
    std::string game;
    std::string effects;
    /// Path relative to the game folder, bytes.
    std::vector<Output> outputs;
};

} // namespace writegame
