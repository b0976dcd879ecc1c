#pragma once

#include <SDL.h>

namespace framework
{

/// The Windows virtual key of an SDL key: letters by key code (so they follow
/// the layout), the number row by scan code (layouts such as AZERTY give
/// symbols as its key codes), the keypad, the named keys; 0 for any other.
int sdlKeyToVirtualKey(const SDL_Keysym& key);

/// The character of a key without modifiers, as Windows maps a virtual key:
/// letters upper-case, backspace 8, tab 9, return 13, escape 27, keypad
/// digits and operators their character, other printable keys their
/// unshifted character; 0 for any other key.
unsigned keyToChar(const SDL_Keysym& key);

/// True for the left and right Alt keys.
bool isAltKey(const SDL_Keysym& key);

} // namespace framework
