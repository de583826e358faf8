#pragma once
// Keys: virtual key codes for key-down events, code points for key-press events (a handler may
// replace the character or set it to 0 to discard it), and the shift state.
#include <string>

enum : int {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_F1 = 112,
    VK_F2 = 113,
    VK_F3 = 114,
    VK_F4 = 115,
    VK_F5 = 116,
    VK_F6 = 117,
    VK_F7 = 118,
    VK_F8 = 119,
    VK_F9 = 120,
    VK_F10 = 121,
    VK_F11 = 122,
    VK_F12 = 123,
};

// Shift state: a set of the modifier keys held.
using TShiftState = unsigned;
constexpr TShiftState ssNone = 0;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

// The character a key produces, 0 when none: letters (lower case unless Shift), digits,
// space, and the control characters of Backspace, Tab, Enter and Escape; with Ctrl a letter
// gives its control code (Ctrl+E is 5).
char32_t CharOfKey(int key, TShiftState shift);
// The key that types a character (letters and digits map to their key; 0 when none).
int KeyOfChar(char32_t c);
// "Ctrl+Shift+E", "Enter", "F2" (for traces and menu shortcut texts).
std::string KeyToText(int key, TShiftState shift);
