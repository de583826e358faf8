#include "appserver/json_cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace appserver {

namespace {

// True when none of the 8 bytes at `p` needs a look: each below 0x80, at least 0x20, and
// neither '"' nor '\\'.
bool PlainAscii8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    auto zeroByte = [&](std::uint64_t x) { return (x - ones) & ~x & high; };
    const std::uint64_t below20 = (w - 0x20 * ones) & ~w & high;
    return ((w & high) | below20 | zeroByte(w ^ ('"' * ones)) | zeroByte(w ^ ('\\' * ones))) == 0;
}

// Length of the valid UTF-8 sequence at text[i] (a byte of 0x80 or more), or 0: overlong
// forms, surrogates and code points past U+10FFFF are not valid (as JsonWriter rules).
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

void JsonCells::Grow(std::size_t bytes) {
    buffer_.resize(std::max(buffer_.size() * 2, size_ + bytes + 4096));
}

bool JsonCells::String(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // At most 6 bytes for each byte (\u00XX) and the quotes.
    char* const start = Room(text.size() * 6 + 2);
    char* p = start;
    *p++ = '"';
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        while (i + 8 <= n && PlainAscii8(text.data() + i)) {
            std::memcpy(p, text.data() + i, 8);
            p += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t len = SequenceLength(text, i);
            if (len == 0)
                return false; // size_ unchanged: nothing written
            std::memcpy(p, text.data() + i, len);
            p += len;
            i += len;
            continue;
        }
        ++i;
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = static_cast<char>(c);
            continue;
        }
        *p++ = '\\';
        switch (c) {
        case '"':
            *p++ = '"';
            break;
        case '\\':
            *p++ = '\\';
            break;
        case '\b':
            *p++ = 'b';
            break;
        case '\f':
            *p++ = 'f';
            break;
        case '\n':
            *p++ = 'n';
            break;
        case '\r':
            *p++ = 'r';
            break;
        case '\t':
            *p++ = 't';
            break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hex[c >> 4];
            *p++ = hex[c & 0xF];
        }
    }
    *p++ = '"';
    size_ += static_cast<std::size_t>(p - start);
    return true;
}

bool JsonCells::Double(double value) {
    if (!std::isfinite(value))
        return false;
    char* const start = Room(40);
    char* end;
    // As JsonWriter::Double: a whole number below 100,000 as its digits, anything else in
    // its shortest form, marked as a double (".0") when that has neither point nor exponent.
    if (value > -100000.0 && value < 100000.0 &&
        static_cast<double>(static_cast<int>(value)) == value &&
        (value != 0 || !std::signbit(value))) {
        end = std::to_chars(start, start + 38, static_cast<int>(value)).ptr;
        *end++ = '.';
        *end++ = '0';
    } else {
        end = std::to_chars(start, start + 38, value).ptr;
        bool marked = false;
        for (const char* q = start; q != end; ++q)
            if (*q == '.' || *q == 'e')
                marked = true;
        if (!marked) {
            *end++ = '.';
            *end++ = '0';
        }
    }
    size_ += static_cast<std::size_t>(end - start);
    return true;
}

void JsonCells::Int(long long value) {
    char* const start = Room(24);
    size_ += static_cast<std::size_t>(std::to_chars(start, start + 24, value).ptr - start);
}

} // namespace appserver
