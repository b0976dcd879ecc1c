/*
 * Maps SDL key events to the framework's key numbers and characters. Host uses sdlKeyToVirtualKey
 * for key state, keyToChar for text input and isAltKey to single out Alt. Both mappings test
 * ranges first, then named keys, and return 0 for anything else.
 */
#include "framework/sdl/KeyMap.h"

namespace framework
{

int sdlKeyToVirtualKey(const SDL_Keysym& key)
{
    SDL_Keycode code = key.sym;
    // Letters by key code, so SDLK_c gives 0x41 + 2 = 0x43, the code of 'C'.
    if (code >= SDLK_a && code <= SDLK_z)
        return 0x41 + (code - SDLK_a);
    // The number row is taken by scan code, so SDL_SCANCODE_3 gives '3' on any layout. SDL orders
    // the scan code for 0 after 9, hence the separate test.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0)
        return '0';
    // Minus is also taken by scan code, as the number row is.
    if (key.scancode == SDL_SCANCODE_MINUS)
        return 0xBD;
    // SDLK_KP_1 through KP_9 are consecutive, so KP_4 gives 0x61 + 3 = 0x64; F1 through F12 are
    // handled the same way.
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return 0x61 + (code - SDLK_KP_1);
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return 0x70 + (code - SDLK_F1);
    switch (code)
    {
    case SDLK_KP_0:
        return 0x60;
    case SDLK_KP_MULTIPLY:
        return 0x6A;
    case SDLK_KP_PLUS:
        return 0x6B;
    case SDLK_KP_MINUS:
        return 0x6D;
    case SDLK_KP_DIVIDE:
        return 0x6F;
    case SDLK_PAGEDOWN:
        return 0x22;
    case SDLK_PAGEUP:
        return 0x21;
    case SDLK_HOME:
        return 0x24;
    case SDLK_END:
        return 0x23;
    case SDLK_INSERT:
        return 0x2D;
    case SDLK_DELETE:
        return 0x2E;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 0x11;
    case SDLK_LALT:
    case SDLK_RALT:
        return 0x12;
    case SDLK_TAB:
        return 0x09;
    case SDLK_SPACE:
        return 0x20;
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_PAUSE:
        return 0x13;
    case SDLK_ESCAPE:
        return 0x1B;
    case SDLK_LEFT:
        return 0x25;
    case SDLK_RIGHT:
        return 0x27;
    case SDLK_UP:
        return 0x26;
    case SDLK_DOWN:
        return 0x28;
    default:
        return 0;
    }
}

unsigned keyToChar(const SDL_Keysym& key)
{
    SDL_Keycode code = key.sym;
    // Letters are upper-case whatever the Shift state: SDLK_q gives 'Q'.
    if (code >= SDLK_a && code <= SDLK_z)
        return 'A' + (code - SDLK_a);
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return '1' + (code - SDLK_KP_1);
    switch (code)
    {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_KP_0:
        return '0';
    case SDLK_KP_MULTIPLY:
        return '*';
    case SDLK_KP_PLUS:
        return '+';
    case SDLK_KP_MINUS:
        return '-';
    case SDLK_KP_DIVIDE:
        return '/';
    case SDLK_KP_PERIOD:
        return '.';
    // Delete's key code lies in the ASCII range but gives no character.
    case SDLK_DELETE:
        return 0;
    default:
        break;
    }
    // Printable keys have their unshifted character as key code; keys
    // without a character have the scan-code bit set.
    if (code >= 0x20 && code < 0x7F)
        return static_cast<unsigned>(code);
    // Other characters up to 0xFFFF, such as 0xE4 for a key typing ä, are returned as their code.
    // 0x7F to 0x9F, keys with the scan-code bit set and codes above 0xFFFF give 0.
    if (code >= 0xA0 && (code & SDLK_SCANCODE_MASK) == 0 && code <= 0xFFFF)
        return static_cast<unsigned>(code);
    return 0;
}

bool isAltKey(const SDL_Keysym& key)
{
    // Matches by key code alone, whatever the modifier state.
    return key.sym == SDLK_LALT || key.sym == SDLK_RALT;
}

} // namespace framework
