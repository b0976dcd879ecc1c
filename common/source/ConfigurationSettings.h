#pragma once

#include <string>

/// The paths, texts and edition flags that the configuration reader fills
/// for the game application, which hands them to the scripts.
struct ConfigurationSettings
{
    std::string datapath;
    std::string imagePath;
    std::string fontPath;
    std::string audioPath;
    std::string localizationPath;
    std::string levelPath;
    std::string commonScriptPath;
    std::string scriptPath;
    std::string deviceModel;
    /// Folder of the effect files.
    std::string shaderPath;
    bool isLiteVersion = false;
    bool isHDVersion = false;
    bool isBetaVersion = false;
    /// The data keys as written in the configuration (hexadecimal text);
    /// empty when absent. Never logged.
    std::string scriptDataKey;
    std::string saveDataKey;

    /// The process-wide settings (made on first use).
    static ConfigurationSettings& getInstance();
};
