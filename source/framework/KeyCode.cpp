#include "framework/KeyCode.h"

namespace framework
{

namespace
{

const char* const names[KeyCode::COUNT] = {
    "NONE",      "A",           "B",         "C",        "D",        "E",        "F",         "G",
    "H",         "I",           "J",         "K",        "L",        "M",        "N",         "O",
    "P",         "Q",           "R",         "S",        "T",        "U",        "V",         "W",
    "X",         "Y",           "Z",         "PAGEDOWN", "PAGEUP",   "HOME",     "END",       "INSERT",
    "DELETE",    "RETURN",      "SHIFT",     "CONTROL",  "TAB",      "SPACE",    "BACKSPACE", "PAUSE",
    "ESCAPE",    "F1",          "F2",        "F3",       "F4",       "F5",       "F6",        "F7",
    "F8",        "F9",          "F10",       "F11",      "F12",      "LEFT",     "RIGHT",     "UP",
    "DOWN",      "LBUTTON",     "MBUTTON",   "RBUTTON",  "0",        "1",        "2",         "3",
    "4",         "5",           "6",         "7",        "8",        "9",        "MULTIPLY",  "ADD",
    "SUBTRACT",  "DIVIDE",      "LEFTSOFT",  "RIGHTSOFT", "MIDDLE",  "ASTERISK", "HASH",      "CLEAR",
    "EDIT",      "SEND",        "VOLUME_UP", "VOLUME_DOWN", "KEY_GAMING_A", "KEY_GAMING_B", "KEY_BACK",
    "KEY_MENU",  "KEY_ALT",     "DASH",      "KEY_ZOOM",
};

const unsigned char virtualKeys[KeyCode::COUNT] = {
    0,
    // A to Z
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,
    0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
    // PAGEDOWN, PAGEUP, HOME, END, INSERT, DELETE
    0x22, 0x21, 0x24, 0x23, 0x2D, 0x2E,
    // RETURN, SHIFT, CONTROL, TAB, SPACE, BACKSPACE, PAUSE, ESCAPE
    0x0D, 0x10, 0x11, 0x09, 0x20, 0x08, 0x13, 0x1B,
    // F1 to F12
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,
    // LEFT, RIGHT, UP, DOWN
    0x25, 0x27, 0x26, 0x28,
    // mouse buttons: set by the host from button events
    0, 0, 0,
    // keypad 0 to 9
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    // MULTIPLY, ADD, SUBTRACT, DIVIDE
    0x6A, 0x6B, 0x6D, 0x6F,
    // LEFTSOFT to KEY_MENU: no keyboard key
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // KEY_ALT, DASH, KEY_ZOOM
    0x12, 0xBD, 0,
};

bool inRange(int code)
{
    return code >= 0 && code < KeyCode::COUNT;
}

} // namespace

const char* KeyCode::getName(int code)
{
    return inRange(code) ? names[code] : "";
}

int KeyCode::getVirtualKey(int code)
{
    return inRange(code) ? virtualKeys[code] : 0;
}

int KeyCode::mapVirtualKey(int virtualKey)
{
    if (virtualKey >= '0' && virtualKey <= '9')
        return KEY_0 + (virtualKey - '0');
    if (virtualKey == 0)
        return NONE;
    for (int code = 0; code < COUNT; ++code)
        if (virtualKeys[code] == virtualKey)
            return code;
    return NONE;
}

} // namespace framework
