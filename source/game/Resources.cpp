/*
 * Keeps reference-counted caches of sprite sheets, composite sprite sets, fonts, text group sets
 * and audio clips, loaded from a resource folder and mostly keyed by the file's base name. Sprites
 * and compositions from every sheet and set share one name index (drawables), which the draw, size
 * and pivot lookups go through; replacing or releasing a sheet or set updates that index before
 * the map entry changes. Loads can be queued and then run one at a time in order, or all at once.
 * Audio clips from files or data need an audio output first, and most audio calls throw without
 * one. Text goes through the current font chosen by useFont and through strings from the current
 * locale.
 */
#include "game/Resources.h"

#include "audio/AudioClip.h"
#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "audio/AudioReader.h"
#include "audio/CompositeAudioClip.h"
#include "game/BitmapFont.h"
#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/IFont.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "game/SystemFont.h"
#include "game/TextGroup.h"
#include "game/TextGroupSet.h"
#include "gfx/Context.h"
#include "gfx/Image.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayInputStream.h"
#include "io/DataFolders.h"
#include "io/FileFormat.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/FloatToInt.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace game
{

namespace
{

// Cache keys come from here, so two files with the same base name in different folders share one
// cache entry.
std::string baseName(const std::string& file)
{
    return io::PathName(file).getBasename();
}

/// `value` printed with "%.Nf" in full, however long the text.
std::string printFixed(double value, int decimals)
{
    // With a null buffer and size 0, snprintf writes nothing and returns the length needed, or a
    // negative value on error. Example: 3.14159 with 2 decimals gives "3.14", length 4, so the
    // buffer is 5 bytes and is then cut back to 4.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (length <= 0)
        return std::string();
    // The extra byte holds the terminating NUL that snprintf always writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), "%.*f", decimals, value);
    text.resize(static_cast<size_t>(length));
    return text;
}

/// Reads until `count` bytes arrived or the reader has no more; returns the
/// number read.
int readFully(audio::AudioReader& reader, uint8_t* buffer, int count, int position)
{
    int done = 0;
    while (done < count)
    {
        // The position moves with the bytes already read, so each call continues where the last
        // stopped; a result of 0 or less ends the loop so a reader at its end cannot spin forever.
        const int n = reader.readData(buffer + done, count - done, position + done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

// The locale starts as en_EN, and getString uses it until it is changed; clipRect starts from the
// values -10000 and 10000.
Resources::Resources(gfx::Context* context)
    : context(context), clipRect(-10000, -10000, 10000, 10000), locale("en_EN")
{
}

Resources::~Resources() {}

void Resources::setPath(const std::string& path)
{
    // Stored as given; fullPath joins files under it.
    resourcePath = io::PathName(path);
}

std::string Resources::fullPath(const char* function, const std::string& file) const
{
    // The file is first passed through io::resolveInFolder, tagged with the caller's name; with an
    // empty resource path that result is used unchanged, otherwise it is joined under the folder.
    const std::string inside = io::resolveInFolder(function, file);
    const std::string folder = resourcePath.toString();
    if (folder.empty())
        return inside;
    return io::PathName(folder, inside).toString();
}

// ---------------------------------------------------------------- registration

void Resources::registerSheet(const std::string& key, SpriteSheet* sheet)
{
    // Each sprite name maps to its sheet key and object. Sprites and compositions share this
    // index, so a name registered later overwrites an earlier entry of either kind.
    for (const auto& entry : sheet->getSprites())
        drawables[entry.first] = Drawable{Drawable::SPRITE, key, entry.second.get()};
}

void Resources::unregisterSheet(SpriteSheet* sheet)
{
    // Entries are erased by name alone, including one that another sheet or set registered later
    // under the same name.
    for (const auto& entry : sheet->getSprites())
        drawables.erase(entry.first);
}

void Resources::registerSet(const std::string& key, CompoSpriteSet* set)
{
    for (const auto& entry : set->getCompositions())
        drawables[entry.first] = Drawable{Drawable::COMPOSITION, key, entry.second.get()};
}

void Resources::unregisterSet(CompoSpriteSet* set)
{
    for (const auto& entry : set->getCompositions())
        drawables.erase(entry.first);
}

void Resources::replaceSheet(const std::string& key, SpriteSheet* sheet)
{
    // The Ptr holds the new sheet for the whole call. The old sheet's names are erased before the
    // new ones are added, so names both sheets share end up pointing at the new sheet; the other
    // order would erase them. Assigning the map entry last drops the old sheet only after nothing
    // in drawables points into it.
    lang::Ptr<SpriteSheet> held(sheet);
    auto it = spriteSheets.find(key);
    if (it != spriteSheets.end())
        unregisterSheet(it->second.get());
    registerSheet(key, sheet);
    spriteSheets[key] = held;
}

void Resources::replaceSet(const std::string& key, CompoSpriteSet* set)
{
    // Same order as replaceSheet: unregister the old set, register the new one, then swap the map
    // entry.
    lang::Ptr<CompoSpriteSet> held(set);
    auto it = compoSpriteSets.find(key);
    if (it != compoSpriteSets.end())
        unregisterSet(it->second.get());
    registerSet(key, set);
    compoSpriteSets[key] = held;
}

// ---------------------------------------------------------------- loading

SpriteSheet* Resources::createSpriteSheet(const std::string& file, bool forceReload)
{
    const std::string key = baseName(file);
    auto it = spriteSheets.find(key);
    if (!forceReload && it != spriteSheets.end())
        return it->second.get();
    // With forceReload an existing entry is replaced through replaceSheet; otherwise the cached
    // sheet is returned and the file is not read.
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(fullPath("createSpriteSheet", file), context);
    replaceSheet(key, sheet.get());
    return sheet.get();
}

CompoSpriteSet* Resources::createCompoSpriteSet(const std::string& file, bool forceReload)
{
    const std::string key = baseName(file);
    auto it = compoSpriteSets.find(key);
    if (!forceReload && it != compoSpriteSets.end())
        return it->second.get();
    // The inner block ends the file stream once the bytes are in memory, before the set is
    // registered.
    lang::Ptr<CompoSpriteSet> set;
    {
        // The whole file in memory, parsed from there.
        io::BundleInputStream in(fullPath("createCompoSpriteSet", file));
        io::ByteArrayInputStream bytes(in);
        set = new CompoSpriteSet(this, bytes);
    }
    replaceSet(key, set.get());
    return set.get();
}

IFont* Resources::createBitmapFont(const std::string& file, bool forceReload)
{
    const std::string key = baseName(file);
    auto it = fonts.find(key);
    if (!forceReload && it != fonts.end())
        return it->second.get();
    // fonts[key] replaces any earlier font under the key; currentFont keeps the font it was given
    // by useFont until useFont is called again.
    lang::Ptr<IFont> font = new BitmapFont(fullPath("createBitmapFont", file), context);
    fonts[key] = font;
    return font.get();
}

IFont* Resources::createSystemFont(const std::string& name, const std::string& family, int size,
                                   uint32_t colour, bool forceReload)
{
    // System fonts are keyed by the given name, not a base name, and share the map with bitmap
    // fonts, so the same name replaces either kind.
    auto it = fonts.find(name);
    if (!forceReload && it != fonts.end())
        return it->second.get();
    lang::Ptr<IFont> font = new SystemFont(family, size, colour);
    fonts[name] = font;
    return font.get();
}

TextGroupSet* Resources::createTextGroupSet(const std::string& file, bool forceReload)
{
    const std::string key = baseName(file);
    auto it = textGroupSets.find(key);
    if (!forceReload && it != textGroupSets.end())
        return it->second.get();
    lang::Ptr<TextGroupSet> set = new TextGroupSet(fullPath("createTextGroupSet", file));
    textGroupSets[key] = set;
    set->read();
    return set.get();
}

// Null is ignored; the name is used as the key directly, without baseName.
void Resources::addSpriteSheet(const std::string& name, SpriteSheet* sheet)
{
    if (sheet)
        replaceSheet(name, sheet);
}

void Resources::addCompoSpriteSet(const std::string& name, CompoSpriteSet* set)
{
    if (set)
        replaceSet(name, set);
}

void Resources::captureSprite(const std::string& name)
{
    // A sheet with this name and an image receives the frame in that image, and the sheet's
    // sprites are left as they are.
    auto it = spriteSheets.find(name);
    if (it != spriteSheets.end() && it->second->getImage())
    {
        context->captureScreen(it->second->getImage());
        return;
    }
    lang::Ptr<gfx::Image> image = context->captureScreen(nullptr);
    // A sheet without an image has nowhere to keep the frame.
    if (!image || it != spriteSheets.end())
        return;
    // A one-sprite sheet covering the whole capture, with pivot 0,0, registered under the same
    // name as the sprite.
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(image);
    sheet->addSprite(name, 0, 0, image->getWidth(), image->getHeight(), 0, 0);
    addSpriteSheet(name, sheet.get());
}

// ---------------------------------------------------------------- audio objects

audio::AudioOutput* Resources::createAudioOutput(const audio::AudioFormat& format)
{
    // The old output is released before the new one is constructed.
    audioOutput = nullptr;
    audioOutput = new audio::AudioOutput(format);
    return audioOutput.get();
}

audio::AudioInput* Resources::createAudioInput(const audio::AudioFormat& format)
{
    audioInput = nullptr;
    audioInput = new audio::AudioInput(format);
    return audioInput.get();
}

// A clip already stored under the name is stopped on the output, if there is one, before the map
// entry is replaced.
void Resources::putClip(const std::string& name, audio::AudioClip* clip)
{
    lang::Ptr<audio::AudioClip> held(clip);
    auto it = audioClips.find(name);
    if (it != audioClips.end() && audioOutput)
        audioOutput->stop(it->second.get());
    audioClips[name] = held;
}

audio::AudioClip* Resources::createAudio(const std::string& file, const std::string& name, bool streamed)
{
    // Checked before the file is opened, so without an output nothing is read.
    requireOutput("Trying to create audio but no audio output has been created");
    lang::Ptr<io::InputStream> stream = new io::BundleInputStream(fullPath("createAudio", file));
    // The decoder format is chosen from the file name.
    const int fileFormat = static_cast<int>(io::getFileFormat(file));
    lang::Ptr<audio::AudioClip> clip;
    if (streamed)
    {
        // Streamed clips read from the stream as they play; otherwise the whole clip is decoded
        // into memory below.
        clip = new audio::AudioClip(stream, fileFormat);
    }
    else
    {
        lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(stream, fileFormat);
        std::vector<uint8_t> buffer;
        // A negative size means the reader does not know the decoded length. With a known length,
        // readFully may return fewer bytes if the reader ends early, and the clip takes that
        // count.
        int size = reader->getDataSize();
        if (size >= 0)
        {
            buffer.resize(static_cast<size_t>(size));
            size = readFully(*reader, buffer.data(), size, 0);
        }
        else
        {
            // Unknown length: grow at least geometrically, so copying stays linear.
            const size_t step = 4096;
            size_t used = 0;
            for (;;)
            {
                // Positions and the clip's size are ints.
                if (used > static_cast<size_t>(INT32_MAX) - step)
                    throw io::IOException(lang::Format("Decoded audio of {0} is over 2 GiB", file));
                // Example with step 4096: the empty buffer becomes 4096 bytes; after one full read
                // it grows to max(8192, 8192) = 8192; after the next, to max(16384, 12288) =
                // 16384.
                if (buffer.size() - used < step)
                    buffer.resize(std::max(buffer.size() * 2, buffer.size() + step));
                const int n =
                    reader->readData(buffer.data() + used, static_cast<int>(step), static_cast<int>(used));
                used += static_cast<size_t>(std::max(n, 0));
                // A read shorter than one step marks the end; a negative result adds nothing to
                // the count.
                if (n < static_cast<int>(step))
                    break;
            }
            size = static_cast<int>(used);
        }
        // The clip takes the decoded format from the reader, not from the output.
        audio::AudioFormat format;
        format.channels = reader->getChannels();
        format.bitsPerSample = reader->getBitsPerSample();
        format.samplesPerSecond = reader->getSampleRate();
        clip = new audio::AudioClip(buffer.data(), size, format);
    }
    putClip(name, clip.get());
    return clip.get();
}

audio::AudioClip* Resources::createAudioFromData(const std::string& name, const void* data, int size,
                                                 const audio::AudioFormat& format)
{
    requireOutput("Trying to create audio but no audio output has been created");
    // The clip is built from the caller's data and format; no file is read.
    lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(data, size, format);
    putClip(name, clip.get());
    return clip.get();
}

audio::CompositeAudioClip*
Resources::createCompositeAudio(const std::string& name,
                                const std::vector<lang::Ptr<audio::AudioClip>>& clips)
{
    // Unlike the other audio creators, this one does not require an audio output.
    lang::Ptr<audio::CompositeAudioClip> clip = new audio::CompositeAudioClip(clips);
    putClip(name, clip.get());
    return clip.get();
}

// ---------------------------------------------------------------- deferred loads

void Resources::queue(const std::string& file, int32_t kind)
{
    // Duplicates are found by file alone, whatever the kind, so queueing one file as a sprite
    // sheet and then as a font keeps only the first entry.
    for (const PendingLoad& load : pendingLoads)
        if (load.file == file)
            return;
    pendingLoads.push_back(PendingLoad{file, std::string(), kind});
}

void Resources::queueSpriteSheet(const std::string& file)
{
    queue(file, PendingLoad::SPRITE_SHEET);
}

void Resources::queueCompoSpriteSet(const std::string& file)
{
    queue(file, PendingLoad::COMPO_SPRITE_SET);
}

void Resources::queueBitmapFont(const std::string& file)
{
    queue(file, PendingLoad::BITMAP_FONT);
}

void Resources::queueTextGroupSet(const std::string& file)
{
    queue(file, PendingLoad::TEXT_GROUP_SET);
}

void Resources::queueAudio(const std::string& file, const std::string& name)
{
    // Audio is deduplicated by clip name, so one file queued under two names loads twice.
    for (const PendingLoad& load : pendingLoads)
        if (load.kind == PendingLoad::AUDIO && load.name == name)
            return;
    pendingLoads.push_back(PendingLoad{file, name, PendingLoad::AUDIO});
}

int Resources::pendingLoadCount() const
{
    return static_cast<int>(pendingLoads.size());
}

void Resources::loadNextPending()
{
    if (pendingLoads.empty())
        return;
    // The front is copied before erase, which would invalidate a reference. The entry leaves the
    // queue before it loads, so a load that throws is not retried. Loads use forceReload false, so
    // already cached files are skipped.
    const PendingLoad load = pendingLoads.front();
    pendingLoads.erase(pendingLoads.begin());
    switch (load.kind)
    {
    case PendingLoad::SPRITE_SHEET:
        createSpriteSheet(load.file, false);
        break;
    case PendingLoad::COMPO_SPRITE_SET:
        createCompoSpriteSet(load.file, false);
        break;
    case PendingLoad::BITMAP_FONT:
        createBitmapFont(load.file, false);
        break;
    case PendingLoad::TEXT_GROUP_SET:
        createTextGroupSet(load.file, false);
        break;
    case PendingLoad::AUDIO:
        // Queued audio is always streamed, and like createAudio it throws without an audio output.
        createAudio(load.file, load.name, true);
        break;
    default:
        break;
    }
}

void Resources::loadAllPending()
{
    // Each call removes one entry, so the loop ends; an exception stops it and leaves the later
    // entries queued.
    while (!pendingLoads.empty())
        loadNextPending();
}

// ---------------------------------------------------------------- releasing

void Resources::releaseSpriteSheet(const std::string& file)
{
    auto it = spriteSheets.find(baseName(file));
    if (it == spriteSheets.end())
        return;
    // The local Ptr keeps the sheet alive while its names are erased, since erasing the map entry
    // may drop the last reference.
    lang::Ptr<SpriteSheet> old = it->second;
    unregisterSheet(old.get());
    spriteSheets.erase(it);
}

void Resources::releaseCompoSpriteSet(const std::string& file)
{
    auto it = compoSpriteSets.find(baseName(file));
    if (it == compoSpriteSets.end())
        return;
    lang::Ptr<CompoSpriteSet> old = it->second;
    unregisterSet(old.get());
    compoSpriteSets.erase(it);
}

void Resources::releaseFont(const std::string& name)
{
    // The key passes through baseName, like the file-based loaders; currentFont is not touched.
    fonts.erase(baseName(name));
}

void Resources::releaseTextGroupSet(const std::string& name)
{
    textGroupSets.erase(baseName(name));
}

void Resources::releaseAudio(const std::string& name)
{
    // Unknown names are ignored; a known clip is stopped on the output, if any, before it is
    // removed.
    auto it = audioClips.find(name);
    if (it == audioClips.end())
        return;
    if (audioOutput)
        audioOutput->stop(it->second.get());
    audioClips.erase(it);
}

void Resources::releaseAudioOutput()
{
    // Stored clips remain; later calls that require an output throw until a new one is created.
    audioOutput = nullptr;
}

void Resources::releaseAudioInput()
{
    audioInput = nullptr;
}

// ---------------------------------------------------------------- lookups

const Resources::Drawable* Resources::findDrawable(const std::string& name) const
{
    auto it = drawables.find(name);
    // The pointer stays valid only until drawables next changes.
    return it == drawables.end() ? nullptr : &it->second;
}

Sprite* Resources::getSprite(const std::string& name)
{
    const Drawable* d = findDrawable(name);
    // Null for an unknown name and for a composition.
    return d && d->kind == Drawable::SPRITE ? static_cast<Sprite*>(d->object) : nullptr;
}

CompoSprite* Resources::getCompoSprite(const std::string& name) const
{
    const Drawable* d = findDrawable(name);
    return d && d->kind == Drawable::COMPOSITION ? static_cast<CompoSprite*>(d->object) : nullptr;
}

SpriteSheet* Resources::getSpriteSheet(const std::string& key) const
{
    auto it = spriteSheets.find(key);
    return it == spriteSheets.end() ? nullptr : it->second.get();
}

SpriteSheet* Resources::getSpriteSheetOf(const std::string& spriteName) const
{
    const Drawable* d = findDrawable(spriteName);
    // The sheet is found through the owner key recorded at registration.
    return d && d->kind == Drawable::SPRITE ? getSpriteSheet(d->owner) : nullptr;
}

CompoSpriteSet* Resources::getCompoSpriteSet(const std::string& key) const
{
    auto it = compoSpriteSets.find(key);
    return it == compoSpriteSets.end() ? nullptr : it->second.get();
}

CompoSpriteSet* Resources::getCompoSpriteSetOf(const std::string& compositionName) const
{
    const Drawable* d = findDrawable(compositionName);
    return d && d->kind == Drawable::COMPOSITION ? getCompoSpriteSet(d->owner) : nullptr;
}

TextGroupSet* Resources::getTextGroupSet(const std::string& key) const
{
    auto it = textGroupSets.find(key);
    return it == textGroupSets.end() ? nullptr : it->second.get();
}

audio::AudioClip* Resources::getAudioClip(const std::string& name) const
{
    auto it = audioClips.find(name);
    return it == audioClips.end() ? nullptr : it->second.get();
}

int Resources::getSpriteWidth(const std::string& name) const
{
    // Works for both kinds; an unknown name gives 0.
    const Drawable* d = findDrawable(name);
    if (!d)
        return 0;
    return d->kind == Drawable::SPRITE ? static_cast<Sprite*>(d->object)->getWidth()
                                       : static_cast<CompoSprite*>(d->object)->getWidth();
}

int Resources::getSpriteHeight(const std::string& name) const
{
    const Drawable* d = findDrawable(name);
    if (!d)
        return 0;
    return d->kind == Drawable::SPRITE ? static_cast<Sprite*>(d->object)->getHeight()
                                       : static_cast<CompoSprite*>(d->object)->getHeight();
}

int Resources::getSpritePivotX(const std::string& name) const
{
    const Drawable* d = findDrawable(name);
    if (!d)
        return 0;
    // Compositions report their origin as the pivot.
    return d->kind == Drawable::SPRITE ? static_cast<Sprite*>(d->object)->getPivotX()
                                       : static_cast<CompoSprite*>(d->object)->getOriginX();
}

int Resources::getSpritePivotY(const std::string& name) const
{
    const Drawable* d = findDrawable(name);
    if (!d)
        return 0;
    return d->kind == Drawable::SPRITE ? static_cast<Sprite*>(d->object)->getPivotY()
                                       : static_cast<CompoSprite*>(d->object)->getOriginY();
}

// ---------------------------------------------------------------- drawing

void Resources::drawSprite(const std::string& name, float x, float y, gfx::Alignment anchors)
{
    const Drawable* d = findDrawable(name);
    if (!d)
        return;
    if (d->kind == Drawable::SPRITE)
        static_cast<Sprite*>(d->object)->draw(context, x, y, anchors);
    else
        static_cast<CompoSprite*>(d->object)->draw(context, x, y, anchors);
}

void Resources::drawSprite(const std::string& name, float x, float y, float width, float height,
                           gfx::Alignment anchors)
{
    const Drawable* d = findDrawable(name);
    if (!d)
        return;
    // Compositions ignore width and height and draw at their own size.
    if (d->kind == Drawable::SPRITE)
        static_cast<Sprite*>(d->object)->draw(context, x, y, width, height, anchors);
    else
        static_cast<CompoSprite*>(d->object)->draw(context, x, y, anchors);
}

void Resources::drawString(const std::string& text, const std::string& textGroupSet, float x, float y,
                           gfx::Alignment anchors)
{
    // Held for the call: the font may be released while it draws.
    lang::Ptr<IFont> font(&requireFont("No font is set while trying to draw string"));
    // With an unknown text group set, or no group for the locale, the text itself is drawn.
    font->drawString(context, getString(textGroupSet, text), x, y, anchors);
}

void Resources::drawString(const std::string& text, const std::string& textGroupSet, int count, float x,
                           float y, gfx::Alignment anchors)
{
    lang::Ptr<IFont> font(&requireFont("No font is set while trying to draw string"));
    // Draws the first count characters of the looked-up string.
    font->drawString(context, getString(textGroupSet, text), 0, count, x, y, anchors);
}

void Resources::drawNumber(float value, int decimals, float x, float y, gfx::Alignment anchors)
{
    // Example: 3.14159 with 2 decimals is drawn as "3.14"; with 0 or fewer decimals the value goes
    // through lang::floatToInt and prints as an integer.
    if (decimals > 9)
        throw lang::Exception(
            lang::Format("drawNumber supports only digits up to 9, trying to use {0}", decimals));
    std::string text;
    if (decimals >= 1)
        text = printFixed(static_cast<double>(value), decimals);
    else
        text = std::to_string(lang::floatToInt(value));
    drawString(text, std::string(), static_cast<int>(text.size()), x, y, anchors);
}

// ---------------------------------------------------------------- text and fonts

IFont& Resources::requireFont(const char* message) const
{
    // The message is passed through lang::Format before it is thrown.
    if (!currentFont)
        throw lang::Exception(lang::Format(message));
    return *currentFont;
}

void Resources::useFont(const std::string& name)
{
    // An unknown name is ignored and the current font stays.
    auto it = fonts.find(name);
    if (it == fonts.end())
        return;
    currentFont = it->second;
    currentFontName = name;
}

const std::string& Resources::getString(const std::string& textGroupSet, const std::string& textId)
{
    // The result refers to textId when the set or the locale's group is missing, so callers must
    // keep that argument alive while they use it.
    auto it = textGroupSets.find(textGroupSet);
    if (it == textGroupSets.end())
        return textId;
    TextGroup* group = it->second->getTextGroup(locale);
    if (!group)
        return textId;
    return group->getText(textId);
}

int Resources::getStringWidth(const std::string& text, int start, int count) const
{
    return requireFont("No font is set while trying to get string width").getStringWidth(text, start, count);
}

int Resources::getFontMaxAscending() const
{
    return requireFont("No font is set while trying to get font max ascending").getMaxAscending();
}

int Resources::getFontMaxDescending() const
{
    return requireFont("No font is set while trying to get font max descending").getMaxDescending();
}

int Resources::getFontLeading() const
{
    return requireFont("No font is set while trying to get font leading").getLeading();
}

int Resources::getFontTracking() const
{
    return requireFont("No font is set while trying to get font tracking").getTracking();
}

int Resources::getFontHeight() const
{
    const IFont& font = requireFont("No font is set while trying to get font height!");
    // The height is the sum of ascent and descent, without leading.
    return font.getMaxDescending() + font.getMaxAscending();
}

void Resources::loadLocale(const std::string& textGroupSet, const std::string& language)
{
    // An unknown set is ignored. releaseLanguage("ALL") runs before the new language loads, and
    // the current locale is not changed here.
    auto it = textGroupSets.find(textGroupSet);
    if (it == textGroupSets.end())
        return;
    lang::Ptr<TextGroupSet> set = it->second;
    set->releaseLanguage("ALL");
    set->loadLanguage(language);
}

// ---------------------------------------------------------------- audio

audio::AudioOutput& Resources::requireOutput(const char* message) const
{
    if (!audioOutput)
        throw lang::Exception(lang::Format(message));
    return *audioOutput;
}

int Resources::playAudio(const std::string& name, float volume, bool loop, int track)
{
    // Throws without an output even for an unknown clip; an unknown clip returns -1, otherwise the
    // output's play id.
    audio::AudioOutput& output =
        requireOutput("Trying to play audio clip but no audio output has been created");
    audio::AudioClip* clip = getAudioClip(name);
    if (!clip)
        return -1;
    return output.play(clip, volume, loop, track);
}

void Resources::stopAudio(const std::string& name)
{
    audio::AudioOutput& output =
        requireOutput("Trying to stop audio clip but no audio output has been created");
    // An unknown name does nothing, but a missing output still throws.
    if (audio::AudioClip* clip = getAudioClip(name))
        output.stop(clip);
}

void Resources::pauseAllAudio()
{
    requireOutput("Trying to pause all audio clips but no audio output has been created").pauseAll();
}

void Resources::resumeAllAudio()
{
    requireOutput("Trying to resume all audio clips but no audio output has been created").resumeAll();
}

void Resources::stopAllAudio()
{
    requireOutput("Trying to stop all audio clips but no audio output has been created").stopAll();
}

bool Resources::isAudioPlaying(const std::string& name) const
{
    audio::AudioClip* clip = getAudioClip(name);
    // Without an output, or for an unknown clip, this returns false instead of throwing.
    return audioOutput && clip && audioOutput->isPlaying(clip);
}

bool Resources::isAudioPlaying(int playId) const
{
    return audioOutput && audioOutput->isPlaying(playId);
}

void Resources::setMasterVolume(float volume)
{
    // Without an output the call does nothing, and the volume is not kept for an output created
    // later.
    if (audioOutput)
        audioOutput->setMasterVolume(volume);
}

float Resources::getMasterVolume() const
{
    return audioOutput ? audioOutput->getMasterVolume() : 0.0f;
}

bool Resources::startAudioOutput()
{
    return requireOutput("Trying to start audio output but no audio output has been created").start();
}

void Resources::stopAudioOutput()
{
    // Unlike startAudioOutput, this does not throw without an output.
    if (audioOutput)
        audioOutput->stop();
}

bool Resources::startAudioInput()
{
    // Checks the input directly, since requireOutput checks only the output.
    if (!audioInput)
        throw lang::Exception(
            lang::Format("Trying to start audio input but no audio input has been created"));
    return audioInput->start();
}

} // namespace game
