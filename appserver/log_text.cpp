/*
 * Turns arbitrary bytes into bounded, printable text: Excerpt walks the input, asks Utf8Length
 * whether a valid sequence starts at each position, and copies it, doubles a backslash or escapes
 * the bytes in hex.
 */
#include "appserver/log_text.h"

#include <algorithm>

namespace appserver {

namespace {

// Length of the valid UTF-8 sequence that starts text[i], or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    std::size_t n;
    unsigned min;
    unsigned code;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; past this test the loop needs no
    // bounds check.
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // C0 80 decodes to 0, below the 0x80 a two-byte form must reach, so it is refused as overlong.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string Excerpt(std::string_view text, std::size_t limit) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), limit) + 16);
    std::size_t i = 0;
    // Tested only between sequences: a four-byte one starting at byte 63 of 64 is kept whole.
    while (i < text.size() && i < limit) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = Utf8Length(text, i);
        // C1 controls (U+0080-U+009F) act on terminals too.
        bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (n == 1 && c >= 0x20 && c != 0x7F) {
            // Doubled so that a typed \x0a differs from an escaped newline byte.
            if (c == '\\')
                out += '\\';
            out += static_cast<char>(c);
        } else if (n > 1 && !c1) {
            out.append(text.substr(i, n));
        } else {
            // n is 0 for a bad byte, which is escaped alone; the control C2 85 becomes \xc2\x85.
            for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k) {
                unsigned char b = static_cast<unsigned char>(text[i + k]);
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 0xF];
            }
        }
        i += std::max<std::size_t>(n, 1);
    }
    if (i < text.size())
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

} // namespace appserver
