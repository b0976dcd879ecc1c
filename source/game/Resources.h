#pragma once

#include "audio/AudioFormat.h"
#include "game/SpriteProvider.h"
#include "gfx/Alignment.h"
#include "gfx/Rect.h"
#include "io/PathName.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace audio
{
class AudioClip;
class AudioInput;
class AudioOutput;
class CompositeAudioClip;
} // namespace audio

namespace gfx
{
class Context;
} // namespace gfx

namespace game
{

class CompoSprite;
class CompoSpriteSet;
class IFont;
class Sprite;
class SpriteSheet;
class TextGroupSet;

/// The registries of every loaded resource by name: sprite sheets, composite
/// sprite sets, fonts, text group sets and audio clips, with the current
/// font and locale, the audio output and input, every drawable name and a
/// queue of deferred loads. File resources are registered under the base
/// name of their file. Main thread only.
class Resources : public lang::Object, public SpriteProvider
{
public:
    /// A sprite or composition name that can be drawn, and the registry key
    /// of the sheet or set that holds it (which keeps `object` alive).
    struct Drawable
    {
        enum Kind : int32_t
        {
            SPRITE = 1,
            COMPOSITION = 2
        };
        int32_t kind;
        std::string owner;
        lang::Object* object;
    };

    struct PendingLoad
    {
        enum Kind : int32_t
        {
            SPRITE_SHEET = 0,
            COMPO_SPRITE_SET = 1,
            BITMAP_FONT = 2,
            TEXT_GROUP_SET = 3,
            AUDIO = 4
        };
        std::string file;
        /// The clip name of an audio load, empty otherwise.
        std::string name;
        int32_t kind;
    };

    /// `context` is not retained and must outlive the manager.
    explicit Resources(gfx::Context* context);
    ~Resources() override;

    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    /// The folder that resource file names are relative to, in the data folder.
    void setPath(const std::string& path);

    // Loading: each returns the object registered under the key afterwards.
    // Without `forceReload` a key in use returns its object and reads nothing.
    SpriteSheet* createSpriteSheet(const std::string& file, bool forceReload);
    CompoSpriteSet* createCompoSpriteSet(const std::string& file, bool forceReload);
    IFont* createBitmapFont(const std::string& file, bool forceReload);
    /// `colour` is 0xAARRGGBB.
    IFont* createSystemFont(const std::string& name, const std::string& family, int size, uint32_t colour,
                            bool forceReload);
    /// Registered before its read, and stays registered when the read fails.
    TextGroupSet* createTextGroupSet(const std::string& file, bool forceReload);
    void addSpriteSheet(const std::string& name, SpriteSheet* sheet);
    void addCompoSpriteSet(const std::string& name, CompoSpriteSet* set);
    /// The current frame as the sprite `name`, its pivot at the top-left; a
    /// sheet already under `name` gets the frame in its image.
    void captureSprite(const std::string& name);

    /// The old output is released first; when the new one throws none remains.
    audio::AudioOutput* createAudioOutput(const audio::AudioFormat& format);
    audio::AudioInput* createAudioInput(const audio::AudioFormat& format);
    /// Streamed: the clip decodes from the file while it plays; otherwise the
    /// PCM data is read into memory now. A clip under `name` is stopped and
    /// replaced.
    audio::AudioClip* createAudio(const std::string& file, const std::string& name, bool streamed);
    audio::AudioClip* createAudioFromData(const std::string& name, const void* data, int size,
                                          const audio::AudioFormat& format);
    audio::CompositeAudioClip* createCompositeAudio(const std::string& name,
                                                    const std::vector<lang::Ptr<audio::AudioClip>>& clips);

    // Deferred loads, run one per loadNextPending in the order queued.
    /// Ignored when an entry of the same file is queued, whatever its kind.
    void queueSpriteSheet(const std::string& file);
    void queueCompoSpriteSet(const std::string& file);
    void queueBitmapFont(const std::string& file);
    void queueTextGroupSet(const std::string& file);
    /// Ignored when an audio entry of the same name is queued.
    void queueAudio(const std::string& file, const std::string& name);
    int pendingLoadCount() const;
    /// The entry leaves the queue before it loads, so one that throws is
    /// not retried.
    void loadNextPending();
    void loadAllPending();

    // Releasing: an unknown name changes nothing. File resources are found
    // by the base name of the argument.
    void releaseSpriteSheet(const std::string& file);
    void releaseCompoSpriteSet(const std::string& file);
    /// The current font stays current (and alive) when it is the one released.
    void releaseFont(const std::string& name);
    void releaseTextGroupSet(const std::string& name);
    /// Stops the clip's playing instances first.
    void releaseAudio(const std::string& name);
    void releaseAudioOutput();
    void releaseAudioInput();

    // Lookups: null or 0 for an unknown name.
    Sprite* getSprite(const std::string& name) override;
    CompoSprite* getCompoSprite(const std::string& name) const;
    SpriteSheet* getSpriteSheet(const std::string& key) const;
    SpriteSheet* getSpriteSheetOf(const std::string& spriteName) const;
    CompoSpriteSet* getCompoSpriteSet(const std::string& key) const;
    CompoSpriteSet* getCompoSpriteSetOf(const std::string& compositionName) const;
    TextGroupSet* getTextGroupSet(const std::string& key) const;
    audio::AudioClip* getAudioClip(const std::string& name) const;
    audio::AudioOutput* getAudioOutput() const { return audioOutput.get(); }
    audio::AudioInput* getAudioInput() const { return audioInput.get(); }
    /// For a composition: width, height, originX and originY.
    int getSpriteWidth(const std::string& name) const;
    int getSpriteHeight(const std::string& name) const;
    int getSpritePivotX(const std::string& name) const;
    int getSpritePivotY(const std::string& name) const;

    // Drawing: an unknown name draws nothing.
    void drawSprite(const std::string& name, float x, float y, gfx::Alignment anchors);
    /// A composition is drawn at its own size.
    void drawSprite(const std::string& name, float x, float y, float width, float height,
                    gfx::Alignment anchors);
    /// Draws getString(textGroupSet, text) in the current font.
    void drawString(const std::string& text, const std::string& textGroupSet, float x, float y,
                    gfx::Alignment anchors);
    /// The first `count` characters only.
    void drawString(const std::string& text, const std::string& textGroupSet, int count, float x, float y,
                    gfx::Alignment anchors);
    /// With 1 to 9 decimals as "%.Nf"; with 0 or fewer truncated toward zero
    /// to an integer. More than 9 decimals throw.
    void drawNumber(float value, int decimals, float x, float y, gfx::Alignment anchors);

    /// An unknown name changes nothing.
    void useFont(const std::string& name);
    IFont* getCurrentFont() const { return currentFont.get(); }
    const std::string& getCurrentFontName() const { return currentFontName; }
    /// The text of `textId` in the current locale; `textId` itself when the
    /// set is not registered. An id the group lacks is added as its own text.
    const std::string& getString(const std::string& textGroupSet, const std::string& textId);
    int getStringWidth(const std::string& text, int start, int count) const;
    int getFontMaxAscending() const;
    int getFontMaxDescending() const;
    int getFontLeading() const;
    int getFontTracking() const;
    int getFontHeight() const;

    void setLocale(const std::string& name) { locale = name; }
    const std::string& getLocale() const { return locale; }
    /// Drops every loaded language of the set, then loads `language`. The
    /// set is looked up by its key as given.
    void loadLocale(const std::string& textGroupSet, const std::string& language);

    /// The play id, or -1 for an unknown name or when the output refuses.
    int playAudio(const std::string& name, float volume, bool loop, int track);
    void stopAudio(const std::string& name);
    void pauseAllAudio();
    void resumeAllAudio();
    void stopAllAudio();
    bool isAudioPlaying(const std::string& name) const;
    bool isAudioPlaying(int playId) const;
    /// Without an output nothing happens.
    void setMasterVolume(float volume);
    /// 0 without an output.
    float getMasterVolume() const;
    bool startAudioOutput();
    /// Without an output nothing happens.
    void stopAudioOutput();
    bool startAudioInput();
    void stopAudioInput() {}

    const gfx::Rect& getClipRect() const { return clipRect; }
    void setClipRect(const gfx::Rect& rect) { clipRect = rect; }
    gfx::Context* getContext() const { return context; }

private:
    /// The data-folder path of a resource file, which must lie inside the
    /// resource folder; `function` names the caller in the refusal.
    std::string fullPath(const char* function, const std::string& file) const;
    void registerSheet(const std::string& key, SpriteSheet* sheet);
    void unregisterSheet(SpriteSheet* sheet);
    void registerSet(const std::string& key, CompoSpriteSet* set);
    void unregisterSet(CompoSpriteSet* set);
    void replaceSheet(const std::string& key, SpriteSheet* sheet);
    void replaceSet(const std::string& key, CompoSpriteSet* set);
    /// Stops the clip under `name` and puts `clip` in its place.
    void putClip(const std::string& name, audio::AudioClip* clip);
    void queue(const std::string& file, int32_t kind);
    const Drawable* findDrawable(const std::string& name) const;
    IFont& requireFont(const char* message) const;
    audio::AudioOutput& requireOutput(const char* message) const;

    gfx::Context* context;
    gfx::Rect clipRect;
    lang::Ptr<audio::AudioOutput> audioOutput;
    lang::Ptr<audio::AudioInput> audioInput;
    /// Counted, so that releasing or reloading the font under it leaves it
    /// drawable.
    lang::Ptr<IFont> currentFont;
    std::string currentFontName;
    io::PathName resourcePath;
    std::string locale;
    std::map<std::string, lang::Ptr<TextGroupSet>> textGroupSets;
    std::map<std::string, lang::Ptr<SpriteSheet>> spriteSheets;
    std::map<std::string, lang::Ptr<CompoSpriteSet>> compoSpriteSets;
    std::map<std::string, lang::Ptr<IFont>> fonts;
    std::map<std::string, lang::Ptr<audio::AudioClip>> audioClips;
    std::map<std::string, Drawable> drawables;
    std::vector<PendingLoad> pendingLoads;
};

} // namespace game
