/*
 * Decodes UTF-8 into code points, encodes them back, and changes case on the decoded characters.
 * Utf8UpperCase takes the whole path: decode, convert, encode. The case functions change ASCII and
 * Latin-1 letters and return other characters as they are.
 */
#include "platform/ui/utf8.h"

std::u32string Utf8ToU32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes expected after this lead byte; -1 when it cannot start a character.
        int extra = byte < 0x80           ? 0
                    : (byte >> 5) == 0x6  ? 1
                    : (byte >> 4) == 0xE  ? 2
                    : (byte >> 3) == 0x1E ? 3
                                          : -1;
        // The mask drops the length bits: for C3 A9, 0x3F >> 1 keeps 3, and the loop adds 0x29 for
        // 3 * 64 + 41 = 0xE9.
        char32_t cp = extra <= 0 ? byte : byte & (0x3F >> extra);
        // A sequence cut off by the end of the text is bad too.
        bool ok = extra >= 0 && i + extra < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Only one byte is skipped, so a valid character right after it is still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string CodePointToUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

std::string U32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text)
        out += CodePointToUtf8(cp);
    return out;
}

namespace {
bool IsLatin1Lower(char32_t c) {
    // 0xF7 is the division sign, and 0xD7 in the upper range the multiplication sign, so neither
    // has a case pair.
    return c >= 0xE0 && c <= 0xFE && c != 0xF7;
}
bool IsLatin1Upper(char32_t c) {
    return c >= 0xC0 && c <= 0xDE && c != 0xD7;
}
} // namespace

char32_t UpperCase(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return c - 32;
    if (IsLatin1Lower(c))
        return c - 32;
    return c;
}

char32_t LowerCase(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    if (IsLatin1Upper(c))
        return c + 32;
    return c;
}

std::string Utf8UpperCase(std::string_view text) {
    std::u32string chars = Utf8ToU32(text);
    for (char32_t& c : chars)
        c = UpperCase(c);
    return U32ToUtf8(chars);
}

bool IsLetter(char32_t c) {
    // 0xDF and 0xFF are letters whose capitals lie outside Latin-1, so the case functions leave
    // them alone.
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || IsLatin1Lower(c) ||
           IsLatin1Upper(c) || c == 0xDF || c == 0xFF;
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
