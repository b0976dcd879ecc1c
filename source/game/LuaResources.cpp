/*
 * Exposes the resource manager to Lua as the global "res". The constructor binds every script name
 * to a method. Typed methods get their arguments converted by the binding. Raw methods read the
 * Lua stack themselves, to allow optional arguments, colon calls and several return values. Most
 * methods forward to `resources`; the wrappers add their own rules: file names kept whole, script
 * paths resolved in a folder, and links limited to web and mail schemes.
 */
#include "game/LuaResources.h"

#include "audio/AudioClip.h"
#include "audio/AudioOutput.h"
#include "game/Anchors.h"
#include "game/CompoSprite.h"
#include "game/SystemFont.h"
#include "gfx/Context.h"
#include "gfx/RenderState.h"
#include "io/DataFolders.h"
#include "lang/FloatToInt.h"
#include "pf/Launcher.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace game
{

namespace
{

/// A boolean at `index` when there is one; anything else, or nothing, is false.
bool optionalFlag(lua::LuaState* state, int index)
{
    // Example: with one argument, index 2 gives false; a number such as 1 at that index is also
    // false.
    return state->getTop() >= index && state->isBoolean(index) && state->toBoolean(index);
}

/// An anchor name is read as text: a number gives its text as Lua writes it,
/// so that it fails as an unknown anchor rather than as a type.
void readAnchor(lua::LuaState* state, int index, gfx::Alignment& anchors)
{
    if (state->getType(index) == LUA_TNUMBER)
    {
        lua_State* L = state->getLuaState();
        // The copy of the number is pushed so that lua_tostring converts the copy and not the
        // caller's argument slot; the pop leaves the stack as it was.
        state->reserve(1);
        lua_pushvalue(L, index);
        const std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        parseAnchor(text.c_str(), anchors);
        return;
    }
    parseAnchor(state->toString(index), anchors);
}

/// A file name with all its bytes: cut at a zero byte, it would pass the
/// folder check that the whole name fails.
std::string fileArgument(lua::LuaState* state, int index)
{
    std::string name;
    state->get(index, name);
    return name;
}

/// The links a script may open: the web and mail, never local files or programs.
bool isOpenableLink(const std::string& url)
{
    static const char* const schemes[] = {"http:", "https:", "mailto:"};
    for (const char* scheme : schemes)
    {
        size_t i = 0;
        while (scheme[i] && i < url.size() &&
               std::tolower(static_cast<unsigned char>(url[i])) == static_cast<unsigned char>(scheme[i]))
            ++i;
        // Reaching the end of the scheme means the whole scheme matched.
        if (!scheme[i])
            return true;
    }
    return false;
}

} // namespace

LuaResources::LuaResources(lua::LuaState* state, gfx::Context* context) : LuaObject(state), resources(context)
{
    // Scripts reach setScriptPath, which resolves the path in a folder; the C++ setPath takes the
    // path as given.
    setMethod("setPath", this, &LuaResources::setScriptPath);
    setRawMethod("createSpriteSheet", this, &LuaResources::createSpriteSheet);
    setRawMethod("createCompoSpriteSet", this, &LuaResources::createCompoSpriteSet);
    setRawMethod("createBitmapFont", this, &LuaResources::createBitmapFont);
    setRawMethod("createSystemFont", this, &LuaResources::createSystemFont);
    setRawMethod("createTextGroupSet", this, &LuaResources::createTextGroupSet);
    setMethod("createAudioOutput", this, &LuaResources::createAudioOutput);
    setMethod("createAudioInput", this, &LuaResources::createAudioInput);
    setRawMethod("createAudio", this, &LuaResources::createAudio);
    setMethod("createCompositeAudio", this, &LuaResources::createCompositeAudio);
    setMethod("captureSprite", this, &LuaResources::captureSprite);
    setMethod("releaseSpriteSheet", this, &LuaResources::releaseSpriteSheet);
    setMethod("releaseCompoSpriteSet", this, &LuaResources::releaseCompoSpriteSet);
    setMethod("releaseFont", this, &LuaResources::releaseFont);
    setMethod("releaseTextGroupSet", this, &LuaResources::releaseTextGroupSet);
    setMethod("loadLocale", this, &LuaResources::loadLocale);
    setMethod("useLocale", this, &LuaResources::useLocale);
    setMethod("useFont", this, &LuaResources::useFont);
    setMethod("getAvailableSystemFonts", this, &LuaResources::getAvailableSystemFonts);
    setRawMethod("drawSprite", this, &LuaResources::drawSprite);
    // Both script names call drawSprite, which passes the name on to resources.drawSprite.
    setRawMethod("drawCompoSprite", this, &LuaResources::drawSprite);
    setRawMethod("drawString", this, &LuaResources::drawString);
    setMethod("setClipRect", this, &LuaResources::setClipRect);
    setRawMethod("getClipRect", this, &LuaResources::getClipRect);
    setMethod("getString", this, &LuaResources::getLocalizedString);
    setRawMethod("playAudio", this, &LuaResources::playAudio);
    setMethod("stopAudio", this, &LuaResources::stopAudio);
    setMethod("stopAllAudio", this, &LuaResources::stopAllAudio);
    setRawMethod("isAudioPlaying", this, &LuaResources::isAudioPlaying);
    setRawMethod("getSpriteBounds", this, &LuaResources::getSpriteBounds);
    setRawMethod("getSpritePivot", this, &LuaResources::getSpritePivot);
    setRawMethod("getCompoSpriteBounds", this, &LuaResources::getCompoSpriteBounds);
    setRawMethod("getCompoSpriteData", this, &LuaResources::getCompoSpriteData);
    setMethod("getStringWidth", this, &LuaResources::getStringWidth);
    setMethod("getFontMaxAscending", this, &LuaResources::getFontMaxAscending);
    setMethod("getFontMaxDescending", this, &LuaResources::getFontMaxDescending);
    setMethod("getFontLeading", this, &LuaResources::getFontLeading);
    setMethod("getFontTracking", this, &LuaResources::getFontTracking);
    setMethod("getFontHeight", this, &LuaResources::getFontHeight);
    setMethod("getLocale", this, &LuaResources::getLocale);
    setMethod("startAudioOutput", this, &LuaResources::startAudioOutput);
    setMethod("stopAudioOutput", this, &LuaResources::stopAudioOutput);
    setMethod("startAudioInput", this, &LuaResources::startAudioInput);
    setMethod("stopAudioInput", this, &LuaResources::stopAudioInput);
    setMethod("setMasterVolume", this, &LuaResources::setMasterVolume);
    setMethod("setTrackVolume", this, &LuaResources::setTrackVolume);
    setMethod("getTrackVolume", this, &LuaResources::getTrackVolume);
    setMethod("openURL", this, &LuaResources::openURL);
    // The global is set only after every method is bound.
    state->getGlobals().set("res", *this);
}

LuaResources::~LuaResources() {}

void LuaResources::setPath(const std::string& path)
{
    resources.setPath(path);
}

void LuaResources::setScriptPath(const std::string& path)
{
    // "setPath" is passed as the name under which the folder lookup is made.
    resources.setPath(io::resolveInFolder("setPath", path));
}

void LuaResources::setMasterVolume(float volume)
{
    resources.setMasterVolume(volume);
}

// ---------------------------------------------------------------- typed functions

void LuaResources::createAudioOutput(int channels, int bitsPerSample, int samplesPerSecond)
{
    audio::AudioFormat format;
    // The format fields are passed on as given by the script.
    format.channels = channels;
    format.bitsPerSample = bitsPerSample;
    format.samplesPerSecond = samplesPerSecond;
    resources.createAudioOutput(format);
}

void LuaResources::createAudioInput(int channels, int bitsPerSample, int samplesPerSecond)
{
    audio::AudioFormat format;
    format.channels = channels;
    format.bitsPerSample = bitsPerSample;
    format.samplesPerSecond = samplesPerSecond;
    resources.createAudioInput(format);
}

void LuaResources::createCompositeAudio(const std::string& name, lua::LuaTable clips)
{
    std::vector<lang::Ptr<audio::AudioClip>> found;
    // The loop stops at the first index holding no string, so {"a", nil, "b"} reads only "a";
    // names with no clip are dropped.
    for (int i = 1; clips.isString(i); ++i)
        if (audio::AudioClip* clip = resources.getAudioClip(clips.getString(i)))
            found.push_back(clip);
    resources.createCompositeAudio(name, found);
}

void LuaResources::captureSprite(const std::string& name)
{
    resources.captureSprite(name);
}

void LuaResources::releaseSpriteSheet(const std::string& file)
{
    resources.releaseSpriteSheet(file);
}

void LuaResources::releaseCompoSpriteSet(const std::string& file)
{
    resources.releaseCompoSpriteSet(file);
}

void LuaResources::releaseFont(const std::string& name)
{
    resources.releaseFont(name);
}

void LuaResources::releaseTextGroupSet(const std::string& name)
{
    resources.releaseTextGroupSet(name);
}

void LuaResources::loadLocale(const std::string& textGroupSet, const std::string& language)
{
    resources.loadLocale(textGroupSet, language);
}

void LuaResources::useLocale(const std::string& name)
{
    resources.setLocale(name);
}

void LuaResources::useFont(const std::string& name)
{
    resources.useFont(name);
}

lua::LuaTable LuaResources::getAvailableSystemFonts()
{
    lua::LuaTable families(getState());
    // Families fill a Lua array from index 1.
    int index = 1;
    for (const std::string& family : SystemFont::getAvailableFonts())
        families.set(index++, family);
    return families;
}

void LuaResources::setClipRect(float x, float y, float width, float height)
{
    // The rectangle is stored as left, top, right, bottom: (10, 20, 30, 40) becomes (10, 20, 40,
    // 60). The sums are taken in float before the conversion.
    const gfx::Rect rect(lang::floatToInt(x), lang::floatToInt(y), lang::floatToInt(x + width),
                         lang::floatToInt(y + height));
    resources.setClipRect(rect);
    // The scissor is set too, so drawing is clipped from now on and not only after resources apply
    // the rectangle.
    resources.getContext()->getRenderState().scissor = rect;
}

std::string LuaResources::getLocalizedString(const std::string& textGroupSet, const std::string& textId)
{
    return resources.getString(textGroupSet, textId);
}

void LuaResources::stopAudio(const std::string& name)
{
    resources.stopAudio(name);
}

void LuaResources::stopAllAudio()
{
    resources.stopAllAudio();
}

int LuaResources::getStringWidth(const std::string& text)
{
    // INT_MAX is the whole text, since fonts clamp the count to what remains.
    return resources.getStringWidth(text, 0, 2147483647);
}

int LuaResources::getFontMaxAscending()
{
    return resources.getFontMaxAscending();
}

int LuaResources::getFontMaxDescending()
{
    return resources.getFontMaxDescending();
}

int LuaResources::getFontLeading()
{
    return resources.getFontLeading();
}

int LuaResources::getFontTracking()
{
    return resources.getFontTracking();
}

int LuaResources::getFontHeight()
{
    return resources.getFontHeight();
}

std::string LuaResources::getLocale()
{
    return resources.getLocale();
}

void LuaResources::startAudioOutput()
{
    resources.startAudioOutput();
}

void LuaResources::stopAudioOutput()
{
    resources.stopAudioOutput();
}

void LuaResources::startAudioInput()
{
    resources.startAudioInput();
}

void LuaResources::stopAudioInput()
{
    resources.stopAudioInput();
}

void LuaResources::setTrackVolume(float volume, int track)
{
    // Without an audio output the call does nothing. The script passes volume first, while the
    // output takes the track first.
    if (audio::AudioOutput* output = resources.getAudioOutput())
        output->setTrackVolume(track, volume);
}

float LuaResources::getTrackVolume(int track)
{
    audio::AudioOutput* output = resources.getAudioOutput();
    // Without an audio output the volume reads as 0.
    return output ? output->getTrackVolume(track) : 0.0f;
}

bool LuaResources::openURL(const std::string& url)
{
    // Any other scheme returns false without starting the launcher.
    if (!isOpenableLink(url))
        return false;
    pf::Launcher launcher;
    return launcher.open(url);
}

// ---------------------------------------------------------------- raw functions

int LuaResources::createSpriteSheet(lua::LuaState* state)
{
    // Raw, so that the flag may be left out or be something other than a boolean, which reads as
    // false.
    resources.createSpriteSheet(fileArgument(state, 1), optionalFlag(state, 2));
    return 0;
}

int LuaResources::createCompoSpriteSet(lua::LuaState* state)
{
    resources.createCompoSpriteSet(fileArgument(state, 1), optionalFlag(state, 2));
    return 0;
}

int LuaResources::createBitmapFont(lua::LuaState* state)
{
    resources.createBitmapFont(fileArgument(state, 1), optionalFlag(state, 2));
    return 0;
}

int LuaResources::createSystemFont(lua::LuaState* state)
{
    // Arguments: name and family (strings), size, four colour components at positions 4 to 7, and
    // an optional flag at 8.
    state->checkType(1, LUA_TSTRING);
    state->checkType(2, LUA_TSTRING);
    const std::string name = state->toString(1);
    const std::string family = state->toString(2);
    const int size = lang::floatToInt(state->toNumber(3));
    // Components 255, 0, 0, 255 give 0xFF0000FF.
    uint32_t c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<uint32_t>(lang::floatToInt(state->toNumber(4 + i)));
    // Combined as given, not masked to bytes.
    const uint32_t colour = c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3];
    resources.createSystemFont(name, family, size, colour, optionalFlag(state, 8));
    return 0;
}

int LuaResources::createTextGroupSet(lua::LuaState* state)
{
    resources.createTextGroupSet(fileArgument(state, 1), optionalFlag(state, 2));
    return 0;
}

int LuaResources::createAudio(lua::LuaState* state)
{
    const std::string file = fileArgument(state, 1);
    const std::string name = state->toString(2);
    // Streaming is the default; a third argument, when given, must be a boolean, unlike the
    // optional flags above.
    bool streamed = true;
    if (state->getTop() >= 3)
    {
        state->checkType(3, LUA_TBOOLEAN);
        streamed = state->toBoolean(3);
    }
    resources.createAudio(file, name, streamed);
    return 0;
}

int LuaResources::drawSprite(lua::LuaState* state)
{
    const int n = state->getTop();
    // With the colon syntax the table comes first and the name second.
    const int shift = state->isNumber(2) ? 0 : 1;
    const std::string name = state->toString(1 + shift);
    const float x = state->toNumber(2 + shift);
    const float y = state->toNumber(3 + shift);
    // The anchors default to the pivot, and both anchor arguments are parsed into the same
    // alignment.
    gfx::Alignment anchors(HPIVOT, VPIVOT);
    if (n >= 4 + shift)
        readAnchor(state, 4 + shift, anchors);
    if (n >= 5 + shift)
        readAnchor(state, 5 + shift, anchors);
    // The two extra numbers are used only when both are present; otherwise the plain draw is
    // chosen.
    if (n >= 7 + shift)
        resources.drawSprite(name, x, y, state->toNumber(6 + shift), state->toNumber(7 + shift), anchors);
    else
        resources.drawSprite(name, x, y, anchors);
    return 0;
}

int LuaResources::drawString(lua::LuaState* state)
{
    const int n = state->getTop();
    state->checkType(1, LUA_TSTRING);
    state->checkType(2, LUA_TSTRING);
    const std::string textGroupSet = state->toString(1);
    const std::string text = state->toString(2);
    const float x = state->toNumber(3);
    const float y = state->toNumber(4);
    // The anchors default to left and top. The call below passes the text before the text group
    // set's name.
    gfx::Alignment anchors(LEFT, TOP);
    if (n >= 5)
        readAnchor(state, 5, anchors);
    if (n >= 6)
        readAnchor(state, 6, anchors);
    resources.drawString(text, textGroupSet, x, y, anchors);
    return 0;
}

int LuaResources::getClipRect(lua::LuaState* state)
{
    const gfx::Rect& r = resources.getClipRect();
    state->reserve(4);
    state->pushNumber(static_cast<float>(r.left));
    state->pushNumber(static_cast<float>(r.top));
    // In 64 bits: a rectangle may span more than an int holds.
    state->pushNumber(static_cast<float>(static_cast<int64_t>(r.right) - r.left));
    state->pushNumber(static_cast<float>(static_cast<int64_t>(r.bottom) - r.top));
    return 4;
}

int LuaResources::playAudio(lua::LuaState* state)
{
    const int n = state->getTop();
    state->checkType(1, LUA_TSTRING);
    const std::string name = state->toString(1);
    // Without more arguments: volume 1, no loop, track 0. The result of playAudio is returned to
    // the script.
    const float volume = n >= 2 ? state->toNumber(2) : 1.0f;
    bool loop = false;
    if (n >= 3)
    {
        state->checkType(3, LUA_TBOOLEAN);
        loop = state->toBoolean(3);
    }
    const int track = n >= 4 ? lang::floatToInt(state->toNumber(4)) : 0;
    state->reserve(1);
    state->push(resources.playAudio(name, volume, loop, track));
    return 1;
}

int LuaResources::isAudioPlaying(lua::LuaState* state)
{
    bool playing = false;
    // A number asks by playback id and a string by name; any other value answers false.
    if (state->isNumber(1))
        playing = resources.isAudioPlaying(lang::floatToInt(lua_tonumber(state->getLuaState(), 1)));
    else if (state->getType(1) == LUA_TSTRING)
        playing = resources.isAudioPlaying(std::string(state->toString(1)));
    state->reserve(1);
    state->push(playing);
    return 1;
}

int LuaResources::getSpriteBounds(lua::LuaState* state)
{
    // One argument is the name itself; otherwise the name is at 2, after the table of a colon
    // call.
    const std::string name = state->toString(state->getTop() == 1 ? 1 : 2);
    state->reserve(2);
    state->push(resources.getSpriteWidth(name));
    state->push(resources.getSpriteHeight(name));
    return 2;
}

int LuaResources::getSpritePivot(lua::LuaState* state)
{
    const std::string name = state->toString(state->getTop() == 1 ? 1 : 2);
    state->reserve(2);
    state->push(resources.getSpritePivotX(name));
    state->push(resources.getSpritePivotY(name));
    return 2;
}

int LuaResources::getCompoSpriteBounds(lua::LuaState* state)
{
    const std::string name = state->toString(state->getTop() == 1 ? 1 : 2);
    const int width = resources.getSpriteWidth(name);
    const int height = resources.getSpriteHeight(name);
    const int pivotX = resources.getSpritePivotX(name);
    const int pivotY = resources.getSpritePivotY(name);
    state->reserve(4);
    // The bounds are given relative to the pivot: width 20 with pivot 5 gives left -5 and right
    // 15.
    state->push(-pivotX);
    state->push(-pivotY);
    state->push(width - pivotX);
    state->push(height - pivotY);
    return 4;
}

int LuaResources::getCompoSpriteData(lua::LuaState* state)
{
    state->checkType(1, LUA_TSTRING);
    const CompoSprite* composition = resources.getCompoSprite(state->toString(1));
    lua::LuaTable result(state);
    // An unknown name yields an empty table.
    if (composition)
    {
        int index = 1;
        for (const CompoSprite::Part& part : composition->getParts())
        {
            // Each part becomes {sprite name, x, y}, in part order from index 1.
            lua::LuaTable entry(state);
            entry.set(1, part.spriteName);
            entry.set(2, part.x);
            entry.set(3, part.y);
            result.set(index++, entry);
        }
    }
    state->reserve(1);
    state->pushTable(&result);
    return 1;
}

} // namespace game
