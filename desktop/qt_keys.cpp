/*
 * Translates keys between Qt and the platform: letters and digits pass unchanged, F1 to F12 keep
 * their distance from F1, and the rest is looked up in one table read in both directions.
 * Modifiers and captions are converted here too.
 */
#include "desktop/qt_keys.h"

namespace {
struct KeyPair {
    int qt;
    int vk;
};
// Order matters to QtKeyOf, which takes the first match: VK_TAB gives Key_Tab and not Key_Backtab,
// VK_RETURN gives Key_Return and not Key_Enter.
const KeyPair keyPairs[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},
};
} // namespace

int VirtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes
    // Key_F5 is four past Key_F1 and becomes VK_F1 + 4; F13 and above end as 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return VK_F1 + (qtKey - Qt::Key_F1);
    for (const KeyPair& pair : keyPairs)
        if (pair.qt == qtKey)
            return pair.vk;
    return 0;
}

int QtKeyOf(int virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12)
        return Qt::Key_F1 + (virtualKey - VK_F1);
    for (const KeyPair& pair : keyPairs)
        if (pair.vk == virtualKey)
            return pair.qt;
    return 0;
}

// Other modifiers, such as Meta or the keypad flag, are dropped.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
    TShiftState shift = ssNone;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

QString LiteralText(const std::string& text) {
    return Q(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}
