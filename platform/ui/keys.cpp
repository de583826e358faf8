/*
 * Translates between virtual key codes, characters and readable key names, keeping no state. The
 * range checks rely on letter and digit keys having the same codes as upper-case ASCII.
 */
#include "platform/ui/keys.h"

#include "platform/data/text.h"

char32_t CharOfKey(int key, TShiftState shift) {
    // These keys are settled before the modifier checks below, so Ctrl+Enter and Alt+Enter still
    // give 13; of them only Space looks at Ctrl and Alt.
    switch (key) {
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    case VK_SPACE:
        return (shift & (ssCtrl | ssAlt)) ? 0 : U' ';
    default:
        break;
    }
    if (shift & ssAlt)
        return 0;
    if (key >= 'A' && key <= 'Z') {
        // Ctrl wins over Shift: E is 69, so Ctrl+E and Ctrl+Shift+E both give 69 - 65 + 1 = 5.
        if (shift & ssCtrl)
            return static_cast<char32_t>(key - 'A' + 1);
        return (shift & ssShift) ? static_cast<char32_t>(key) : static_cast<char32_t>(key + 32);
    }
    if (key >= '0' && key <= '9' && !(shift & ssCtrl))
        return static_cast<char32_t>(key);
    return 0;
}

// Case is lost: 'a' (97) and 'A' both give key 65, so Shift has to be tracked separately.
int KeyOfChar(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return static_cast<int>(c - 32);
    if (c >= U'A' && c <= U'Z')
        return static_cast<int>(c);
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c);
    if (c == U' ')
        return VK_SPACE;
    return 0;
}

std::string KeyToText(int key, TShiftState shift) {
    std::string text;
    if (shift & ssCtrl)
        text += "Ctrl+";
    if (shift & ssShift)
        text += "Shift+";
    if (shift & ssAlt)
        text += "Alt+";
    switch (key) {
    case VK_BACK:
        return text + "Backspace";
    case VK_TAB:
        return text + "Tab";
    case VK_RETURN:
        return text + "Enter";
    case VK_ESCAPE:
        return text + "Esc";
    case VK_SPACE:
        return text + "Space";
    case VK_PRIOR:
        return text + "PgUp";
    case VK_NEXT:
        return text + "PgDn";
    case VK_END:
        return text + "End";
    case VK_HOME:
        return text + "Home";
    case VK_LEFT:
        return text + "Left";
    case VK_UP:
        return text + "Up";
    case VK_RIGHT:
        return text + "Right";
    case VK_DOWN:
        return text + "Down";
    case VK_INSERT:
        return text + "Ins";
    case VK_DELETE:
        return text + "Del";
    default:
        break;
    }
    // VK_F5 is 116, so 116 - 112 + 1 gives "F5".
    if (key >= VK_F1 && key <= VK_F12)
        return text + "F" + std::to_string(key - VK_F1 + 1);
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return text + static_cast<char>(key);
    // Keys without a name keep their code: VK_SHIFT gives "#16".
    return text + "#" + std::to_string(key);
}
