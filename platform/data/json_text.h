#pragma once
// The byte tests of the JSON text writers (JsonWriter, and the server's cell writer that writes
// rows straight into an answer): they must agree on what is plain, what is escaped and what is
// refused as not UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace jsontext {

// True when none of the 8 bytes at `p` needs a look: each below 0x80, at least 0x20, and
// neither '"' nor '\\' (the usual tests for a byte below n, or equal to one, in a word).
inline bool PlainAscii8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    auto zeroByte = [&](std::uint64_t x) { return (x - ones) & ~x & high; };
    const std::uint64_t below20 = (w - 0x20 * ones) & ~w & high;
    return ((w & high) | below20 | zeroByte(w ^ ('"' * ones)) | zeroByte(w ^ ('\\' * ones))) == 0;
}

// Length of the UTF-8 sequence that starts at text[i] (a byte of 0x80 or more), or 0 when it
// is not valid UTF-8: overlong forms, surrogates and code points past U+10FFFF included, as
// the reader refuses them.
inline std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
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

} // namespace jsontext
