#pragma once

#include "game/Resources.h"
#include "lua/LuaObject.h"

#include <string>

namespace gfx
{
class Context;
} // namespace gfx

namespace game
{

/// The resource manager published to the scripts as the global table `res`.
/// The table's functions call this object without holding it; lua::LuaObject
/// stops them once it is destroyed. Main thread only.
class LuaResources : public lua::LuaObject
{
public:
    /// Publishes the functions and sets the global "res".
    LuaResources(lua::LuaState* state, gfx::Context* context);
    ~LuaResources() override;

    Resources* getResources() { return &resources; }
    /// 0 without an audio output.
    float getMasterVolume() const { return resources.getMasterVolume(); }

    /// The resource folder as the game sets it; it may lie anywhere.
    void setPath(const std::string& path);
    void setMasterVolume(float volume);

private:
    /// The table's setPath: the folder must lie inside the data folder.
    void setScriptPath(const std::string& path);
    // Typed functions: the bridge reads and checks their arguments.
    void createAudioOutput(int channels, int bitsPerSample, int samplesPerSecond);
    void createAudioInput(int channels, int bitsPerSample, int samplesPerSecond);
    /// The table's clips by name from index 1 on, until an entry that is
    /// neither a string nor a number; unknown names are skipped.
    void createCompositeAudio(const std::string& name, lua::LuaTable clips);
    void captureSprite(const std::string& name);
    void releaseSpriteSheet(const std::string& file);
    void releaseCompoSpriteSet(const std::string& file);
    void releaseFont(const std::string& name);
    void releaseTextGroupSet(const std::string& name);
    void loadLocale(const std::string& textGroupSet, const std::string& language);
    void useLocale(const std::string& name);
    void useFont(const std::string& name);
    lua::LuaTable getAvailableSystemFonts();
    /// Left, top, right and bottom truncated from the float sums; also the
    /// live render state's scissor.
    void setClipRect(float x, float y, float width, float height);
    std::string getLocalizedString(const std::string& textGroupSet, const std::string& textId);
    void stopAudio(const std::string& name);
    void stopAllAudio();
    int getStringWidth(const std::string& text);
    int getFontMaxAscending();
    int getFontMaxDescending();
    int getFontLeading();
    int getFontTracking();
    int getFontHeight();
    std::string getLocale();
    void startAudioOutput();
    void stopAudioOutput();
    void startAudioInput();
    void stopAudioInput();
    /// Without an output nothing happens.
    void setTrackVolume(float volume, int track);
    /// 0 without an output.
    float getTrackVolume(int track);
    /// Only http:, https: and mailto: links, as one argument and never
    /// through a shell; false when refused or when nothing could start.
    bool openURL(const std::string& url);

    // Raw functions: they read their own arguments.
    int createSpriteSheet(lua::LuaState* state);
    int createCompoSpriteSet(lua::LuaState* state);
    int createBitmapFont(lua::LuaState* state);
    int createSystemFont(lua::LuaState* state);
    int createTextGroupSet(lua::LuaState* state);
    int createAudio(lua::LuaState* state);
    /// (name, x, y [, anchor [, anchor [, width, height]]]), or the same
    /// after the table when called with the colon syntax.
    int drawSprite(lua::LuaState* state);
    int drawString(lua::LuaState* state);
    int getClipRect(lua::LuaState* state);
    int playAudio(lua::LuaState* state);
    /// By play id for a number or a numeric string, else by clip name.
    int isAudioPlaying(lua::LuaState* state);
    int getSpriteBounds(lua::LuaState* state);
    int getSpritePivot(lua::LuaState* state);
    int getCompoSpriteBounds(lua::LuaState* state);
    /// {{spriteName, x, y}, ...} in part order; empty for a name that is
    /// no composition.
    int getCompoSpriteData(lua::LuaState* state);

    Resources resources;
};

} // namespace game
