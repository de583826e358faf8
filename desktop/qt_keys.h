#pragma once
// Qt keys as the platform's virtual keys and shift states, and captions with & access keys.
#include <QString>
#include <Qt>

#include <string>

#include "platform/ui/keys.h"

// 0 for keys the platform has no code for (and for modifier keys alone).
int VirtualKeyOf(int qtKey);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual key (for shortcut texts and tests).
int QtKeyOf(int virtualKey);

inline QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}
// Captions keep their & access keys for Qt (the same convention); a text shown literally gets
// its & doubled.
QString LiteralText(const std::string& text);
