#include "framework/Clipboard.h"

#include <SDL.h>

namespace framework
{

std::string getClipboardText()
{
    // SDL answers "" with an error when video is not initialised.
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return std::string();
    std::string result(text);
    SDL_free(text);
    return result;
}

} // namespace framework
