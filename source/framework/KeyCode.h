#pragma once

namespace framework
{

/// The engine's key codes, 0 to 90, with their names (the keys of the
/// scripts' key tables) and their Windows virtual keys. The host translates
/// platform keys to those virtual keys first, so this stays the one key table.
class KeyCode
{
public:
    enum Code
    {
        NONE = 0,
        A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
        PAGEDOWN, PAGEUP, HOME, END, INSERT, DELETE,
        RETURN, SHIFT, CONTROL, TAB, SPACE, BACKSPACE, PAUSE, ESCAPE,
        F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
        LEFT, RIGHT, UP, DOWN,
        LBUTTON, MBUTTON, RBUTTON,
        KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
        MULTIPLY, ADD, SUBTRACT, DIVIDE,
        LEFTSOFT, RIGHTSOFT, MIDDLE, ASTERISK, HASH, CLEAR, EDIT, SEND, VOLUME_UP, VOLUME_DOWN,
        KEY_GAMING_A, KEY_GAMING_B, KEY_BACK, KEY_MENU,
        KEY_ALT, DASH, KEY_ZOOM,
    };

    static const int COUNT = 91;

    /// "NONE", "A", ..., "KEY_ZOOM"; "" outside 0 to 90.
    static const char* getName(int code);
    /// The Windows virtual key of `code`; 0 where none maps to it and outside
    /// 0 to 90.
    static int getVirtualKey(int code);
    /// The code of a virtual key: the digit keys '0' to '9' give the keypad
    /// digits' codes, every other key the first code whose virtual key it is;
    /// NONE when there is none.
    static int mapVirtualKey(int virtualKey);
};

} // namespace framework
