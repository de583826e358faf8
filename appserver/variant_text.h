#pragma once
// A stored value as the text the methods compare: null as "", trailing blanks dropped (CHAR
// columns and the screens' fixed-width codes carry them).
#include <string>

#include "platform/data/variant.h"

namespace appserver {

inline std::string Trimmed(const Variant& v) {
    if (v.IsNull())
        return {};
    std::string text = v.AsString();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace appserver
