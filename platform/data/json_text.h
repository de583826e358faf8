#pragma once
// The byte tests of the JSON text writers (JsonWriter, and the server's cell writer that writes
// rows straight into an answer): they must agree on what is plain, what is escaped and what is
// refused as not UTF-8.
#include <charconv>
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

// The shortest form of a number of one to four decimals between 0.01 and 100,000 in
// magnitude ("12.35", "-0.5"), written at `out` (room for 16 bytes) faster than the general
// shortest form, which it equals: the value is the nearest double to that decimal (checked by
// dividing it back, IEEE division being exact to the last bit), and no shorter decimal is,
// since decimals of up to 15 digits never share a double; at these magnitudes the plain form
// is shorter than the exponent form. Returns the end, or nullptr (nothing written) for any
// other value (whole numbers included), which takes the general path. Prices and weights are
// such numbers.
inline char* FourDecimals(double value, char* out) {
    const double magnitude = value < 0 ? -value : value;
    if (!(magnitude >= 0.01 && magnitude < 100000.0))
        return nullptr;
    const auto scaled = static_cast<long long>(magnitude * 10000.0 + 0.5);
    if (static_cast<double>(scaled) / 10000.0 != magnitude)
        return nullptr;
    const long long whole = scaled / 10000;
    int fraction = static_cast<int>(scaled % 10000);
    if (fraction == 0)
        return nullptr;
    if (value < 0)
        *out++ = '-';
    out = std::to_chars(out, out + 6, whole).ptr; // below 100,000: at most 5 digits
    *out++ = '.';
    char decimals[4] = {
        static_cast<char>('0' + fraction / 1000), static_cast<char>('0' + fraction / 100 % 10),
        static_cast<char>('0' + fraction / 10 % 10), static_cast<char>('0' + fraction % 10)};
    int used = 4;
    while (decimals[used - 1] == '0')
        --used;
    std::memcpy(out, decimals, static_cast<std::size_t>(used));
    return out + used;
}

} // namespace jsontext
