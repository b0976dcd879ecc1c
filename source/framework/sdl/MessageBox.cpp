/*
 * Shows modal error boxes through SDL and falls back to standard error when no display is expected
 * or SDL cannot show a box. showMessageBox builds the buttons with the first as the Return-key
 * default, and presentInMessageBox maps the chosen index to Abort, Retry or Ignore.
 */
#include "framework/sdl/MessageBox.h"

#include "lang/ReportException.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace framework
{

namespace
{

bool isSet(const char* name)
{
    const char* value = getenv(name);
    // An empty value counts as unset.
    return value && *value;
}

int writeToStandardError(const char* title, const char* message)
{
    std::string text = std::string(title ? title : "") + ": " + (message ? message : "") + "\n";
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
    // Returns 0 so callers act as if the first button had been chosen.
    return 0;
}

} // namespace

bool isNonInteractive()
{
    // Only the exact value "1" forces the mode; otherwise it is on when neither display variable
    // is set.
    const char* flag = getenv("TARVOLO_NONINTERACTIVE");
    if (flag && strcmp(flag, "1") == 0)
        return true;
    return !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY");
}

int showMessageBox(const char* title, const char* message, const char* const* buttons, int count)
{
    if (isNonInteractive() || count <= 0)
        return writeToStandardError(title, message);

    std::vector<SDL_MessageBoxButtonData> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        data[i].flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        data[i].buttonid = i;
        data[i].text = buttons[i];
    }
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_ERROR;
#if SDL_VERSION_ATLEAST(2, 0, 12)
    box.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
#endif
    box.window = nullptr;
    box.title = title;
    box.message = message;
    box.numbuttons = count;
    box.buttons = data.data();

    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return writeToStandardError(title, message);
    // Closing the box without a button takes the default.
    return chosen >= 0 && chosen < count ? chosen : 0;
}

lang::ReportChoice presentInMessageBox(const char* title, const char* message)
{
    static const char* const buttons[] = {"Abort", "Retry", "Ignore"};
    // Any result other than 1 or 2, including 0 from the standard-error path, gives Abort.
    switch (showMessageBox(title, message, buttons, 3))
    {
    case 1:
        return lang::ReportChoice::Retry;
    case 2:
        return lang::ReportChoice::Ignore;
    default:
        return lang::ReportChoice::Abort;
    }
}

} // namespace framework
