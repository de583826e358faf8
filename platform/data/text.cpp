/*
 * Converts between UTF-8 bytes and code points, and builds case changes, counting and slicing on
 * them. Case changes of whole UTF-8 texts decode to UTF-32, map each code point on its own and
 * encode again, so an invalid byte comes back as an encoded U+FFFD. Counting and slicing stay on
 * the bytes and find code points by skipping continuation bytes, without validating them. No state
 * is kept between calls.
 */
#include "platform/data/text.h"

std::u32string Utf8ToU32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte < 0x80           ? 0
                    : (byte >> 5) == 0x6  ? 1
                    : (byte >> 4) == 0xE  ? 2
                    : (byte >> 3) == 0x1E ? 3
                                          : -1;
        // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3
        // extra bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t cp = extra <= 0 ? byte : byte & (0x3F >> extra);
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = extra >= 0 && i + extra < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Only one byte is skipped, so good text after a bad byte survives: C3 41 decodes as
        // U+FFFD and 'A'.
        if (!ok) {
            out.push_back(U'\uFFFD');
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
// 0xF7 is the division sign, in the middle of the letters; 0xD7, the multiplication sign, is left
// out of the capitals likewise.
bool IsLatin1Lower(char32_t c) {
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

std::string Utf8LowerCase(std::string_view text) {
    std::u32string chars = Utf8ToU32(text);
    for (char32_t& c : chars)
        c = LowerCase(c);
    return U32ToUtf8(chars);
}

// Working on bytes is enough: those of a multi-byte UTF-8 sequence are 0x80 or more and never
// match a letter here.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trim(std::string_view text) {
    // Without the cast, bytes of accented letters would be negative where char is signed, and
    // would be trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

namespace {
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
// The byte offset of code point `index` (the text's size when it has fewer).
std::size_t OffsetOf(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    for (; index > 0 && at < text.size(); --index) {
        ++at;
        while (at < text.size() && IsContinuation(text[at]))
            ++at;
    }
    return at;
}
} // namespace

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if (!IsContinuation(c))
            ++n;
    return n;
}

// The second offset is measured from the start of the slice, not of the text. For "ação", 1, 2 the
// slice starts at byte 1 and takes 4 bytes, "çã".
std::string Utf8Copy(std::string_view text, std::size_t start, std::size_t count) {
    const std::size_t from = OffsetOf(text, start);
    const std::string_view rest = text.substr(from);
    return std::string(rest.substr(0, OffsetOf(rest, count)));
}

std::string Excerpt(std::string_view text, std::size_t max) {
    if (Utf8Length(text) <= max)
        return std::string(text);
    // With max below 3 the unsigned subtraction would wrap round, so no text is kept. With max 8,
    // "Quantidade" becomes "Quant...".
    return Utf8Copy(text, 0, max < 3 ? 0 : max - 3) + "...";
}

bool IsLetter(char32_t c) {
    // 0xDF and 0xFF are letters without a partner 32 places away, so the two case ranges leave
    // them out.
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || IsLatin1Lower(c) ||
           IsLatin1Upper(c) || c == 0xDF || c == 0xFF;
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
