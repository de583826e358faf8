/*
 * Writes JSON text straight into a growing buffer. The value writers ask Room for their worst
 * case, write through a raw pointer and advance size_ only at the end, so a refused value leaves
 * the text as it was. PacketHead is built from several such writes and puts size_ back itself when
 * a field is refused. IsoOfSqlText stands apart: it fills a caller's buffer with a date in ISO
 * form.
 */
#include "appserver/json_cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/data/json_text.h"

namespace appserver {

namespace {

using jsontext::PlainAscii8;
using jsontext::SequenceLength;

// The caller must have checked that the text reaches pos + count; out is set only when every
// character is a digit.
bool Digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    int value = 0;
    for (std::size_t k = pos; k < pos + count; ++k) {
        const char c = text[k];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

bool ValidDay(int y, int m, int d) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 does not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

// Doubling keeps repeated growth cheap, and the second term covers a request that doubling would
// not: with 8192 bytes held, 8000 used and 20000 asked, the new size is 32096. Resizing may move
// the buffer, so pointers taken earlier must not be used afterwards.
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
        // Text that needs no escape is copied eight bytes at a time; the code below takes the tail
        // and whatever stopped the run, one character per turn.
        while (i + 8 <= n && PlainAscii8(text.data() + i)) {
            std::memcpy(p, text.data() + i, 8);
            p += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A multi-byte character is copied whole, unescaped; a length of 0 refuses the entire
            // text.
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
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value))
        return false;
    char* const start = Room(40);
    char* end;
    // As JsonWriter::Double: a whole number below 100,000 as its digits, anything else in
    // its shortest form, marked as a double (".0") when that has neither point nor exponent.
    if (value > -100000.0 && value < 100000.0 &&
        static_cast<double>(static_cast<int>(value)) == value &&
        (value != 0 || !std::signbit(value))) {
        // The range test comes before the cast because converting a double outside int's range is
        // undefined. Negative zero is kept out of this branch, since an int would lose its sign.
        end = std::to_chars(start, start + 38, static_cast<int>(value)).ptr;
        *end++ = '.';
        *end++ = '0';
    } else if (char* decimals = jsontext::FourDecimals(value, start)) {
        end = decimals;
    } else {
        end = std::to_chars(start, start + 38, value).ptr;
        bool marked = false;
        for (const char* q = start; q != end; ++q)
            if (*q == '.' || *q == 'e')
                marked = true;
        // Bare digits get ".0", while a text such as 1e+20 already shows that it is a double.
        if (!marked) {
            *end++ = '.';
            *end++ = '0';
        }
    }
    size_ += static_cast<std::size_t>(end - start);
    return true;
}

void JsonCells::Int(long long value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char* const start = Room(24);
    size_ += static_cast<std::size_t>(std::to_chars(start, start + 24, value).ptr - start);
}

bool JsonCells::PacketHead(const std::vector<FieldDef>& fields) {
    const std::size_t start = size_;
    Literal("{\"$packet\":{\"fields\":[");
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const FieldDef& def = fields[f];
        bool writable =
            !def.name.empty() && def.size >= 0 && (def.kind != FieldKind::Text || def.size >= 1);
        // A name already used by an earlier field makes the whole head unwritable, as does an
        // empty name, a negative size or a text field without a size.
        for (std::size_t k = 0; writable && k < f; ++k)
            writable = fields[k].name != def.name;
        Literal(f == 0 ? "{\"name\":" : ",{\"name\":");
        if (!writable || !String(def.name)) {
            // Drops the opening and the fields already written, not just the refused one.
            size_ = start;
            return false;
        }
        Literal(",\"kind\":\"");
        Literal(FieldKindName(def.kind));
        Char('"');
        if (def.size != 0 || def.kind == FieldKind::Text) {
            Literal(",\"size\":");
            Int(def.size);
        }
        Char('}');
    }
    // The rows array and both objects stay open: after the rows, the caller must still write
    // "]}}".
    Literal("],\"rows\":[");
    return true;
}

// Returns the number of characters written, 19 or 23 and without a terminator, or 0 with out
// untouched when the text is not a valid date. The buffer needs room for 23. "2024-02-29" becomes
// "2024-02-29T00:00:00".
std::size_t IsoOfSqlText(std::string_view t, char* out) {
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (t.size() != 10 && t.size() != 19 && t.size() != 23)
        return 0;
    if (!Digits(t, 0, 4, y) || t[4] != '-' || !Digits(t, 5, 2, mo) || t[7] != '-' ||
        !Digits(t, 8, 2, d) || !ValidDay(y, mo, d))
        return 0;
    if (t.size() >= 19) {
        if ((t[10] != ' ' && t[10] != 'T') || !Digits(t, 11, 2, h) || t[13] != ':' ||
            !Digits(t, 14, 2, mi) || t[16] != ':' || !Digits(t, 17, 2, s) || h > 23 || mi > 59 ||
            s > 59)
            return 0;
        if (t.size() == 23 && (t[19] != '.' || !Digits(t, 20, 3, ms)))
            return 0;
    }
    std::memcpy(out, t.data(), 10);
    out[10] = 'T';
    if (t.size() >= 19) {
        std::memcpy(out + 11, t.data() + 11, 8);
    } else {
        std::memcpy(out + 11, "00:00:00", 8);
    }
    // Zero covers both a missing fraction and ".000", so equal times get the same text; ".250" is
    // copied and makes 23.
    if (ms == 0)
        return 19;
    std::memcpy(out + 19, t.data() + 19, 4);
    return 23;
}

} // namespace appserver
