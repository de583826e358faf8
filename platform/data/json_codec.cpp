// JSON form of variants, data packets and deltas.
//
//   variant   := null | true | false | integer | double | string | array | date | tagged
//   integer   := JSON number without '.' or exponent, within 64 signed bits
//   double    := JSON number with '.' or exponent (12.0, 0.1, 1e+300); never NaN or infinite
//   array     := "[" [variant {"," variant}] "]"
//   date      := {"$date": iso}
//   tagged    := {"$packet": packet}
//   iso       := "yyyy-mm-dd" ["T" "hh:nn" [":ss" [".zzz"]]]     local time, no zone
//
//   packet    := {"fields": [field...], "rows": [row...] ["," "delta": bool]}   any member order
//   field     := {"name": string, "kind": kind ["," "size": n]}   n >= 1 required for "text"
//   kind      := "text" | "number" | "integer" | "smallint" | "datetime" | "boolean"
//   row       := [cell...]                                   one cell per field; packet only
//              | {"op": "insert", "values": [cell...]}                               delta only
//              | {"op": "modify", "values": [cell...], "original": [cell...]}
//              | {"op": "delete", "original": [cell...] ["," "values": [cell...]]}
//   cell      := null | by the field's kind, untagged:
//                  text -> string of at most `size` code points;  number -> any JSON number;
//                  integer -> integer;  smallint -> integer in -32768..32767;
//                  datetime -> iso string;  boolean -> true | false
//
// Field names are unique, compared without case. Unknown members are refused rather than
// ignored: the format is ours on both ends, and a misspelt member is a bug to report.
#include "platform/data/json_codec.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"
#include "platform/data/text.h"

namespace {
using simdjson::dom::element;
using simdjson::dom::element_type;

// Every refusal made here goes through this function, so callers have one exception type to catch.
// Outer levels rely on that: they catch EPacketError, put the row, field or element number in
// front of the text and call Fail again. Because it is noreturn, a switch case or a function's end
// may finish on a Fail call with no break or return after it.
[[noreturn]] void Fail(const std::string& message) {
    throw EPacketError(message);
}

std::string Num(std::size_t n) {
    return std::to_string(n);
}

// A piece of input for a message: at most about 40 bytes, never cut inside a UTF-8 sequence
// (the message itself travels as JSON).
std::string Excerpt(std::string_view text) {
    // The leading :: is needed. Inside this namespace the plain name finds only the local
    // overloads, and neither of them takes a length.
    return ::Excerpt(text, 40);
}

std::string Excerpt(element e) {
    // The whole element is turned back into compact JSON before it is cut, so a large array costs
    // its full size here. That is acceptable because the callers do it only while building the
    // message of a failure.
    return Excerpt(simdjson::minify(e));
}

const char* JsonTypeName(element_type type) {
    switch (type) {
    case element_type::ARRAY:
        return "an array";
    case element_type::OBJECT:
        return "an object";
    case element_type::INT64:
    // simdjson reports UINT64 only for a positive integer above the signed 64-bit maximum. The
    // message calls both cases an integer, since JSON itself makes no such difference.
    case element_type::UINT64:
        return "an integer";
    case element_type::DOUBLE:
        return "a number with a fraction";
    case element_type::STRING:
        return "a string";
    case element_type::BOOL:
        return "a boolean";
    case element_type::NULL_VALUE:
        return "null";
    }
    return "?";
}

// "Row 3" or "Row 3 (original values)": the start of every message about a row's cells.
std::string RowContext(std::size_t row, bool original) {
    return "Row " + Num(row + 1) + (original ? " (original values)" : "");
}

// The text of DateTimeToIso, written straight into `out` (at least 24 bytes): a packet has
// thousands of dates and the general pattern formatter is the slowest part of writing one.
// The form carries the years 0001 to 9999, once rounded to the millisecond.
std::string_view IsoOf(TDateTime value, char* out) {
    // The year starts at 0 so that a value which skips DecodeDate (NaN, an infinity, or a number
    // beyond the coarse bound) fails the year check below. One test and one message then cover
    // undecodable values as well as years that are really out of range.
    int y = 0, m = 0, d = 0, h, n, s, ms;
    // A coarse bound first, so that decoding never meets a number it cannot hold.
    if (std::isfinite(value) && value > -700000 && value < 3000000)
        DecodeDate(value, y, m, d);
    if (y < 1 || y > 9999)
        Fail("The date-time " + FloatToStr(value) + " is outside the years 0001 to 9999");
    // Reached only with a year from 1 to 9999, so the four-digit year below has no sign and loses
    // no digit.
    DecodeTime(value, h, n, s, ms);
    char* p = out;
    // Fills a fixed width from the right, taking the last decimal digit each time, then moves p
    // past it. With v = 7 and width = 2 it stores '7' at p[1], v becomes 0, and '0' goes to p[0],
    // giving "07". The value must not be negative and must fit the width, since higher digits
    // would be dropped silently.
    auto digits = [&p](int v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10)
            p[i] = static_cast<char>('0' + v % 10);
        p += width;
    };
    digits(y, 4);
    *p++ = '-';
    digits(m, 2);
    *p++ = '-';
    digits(d, 2);
    *p++ = 'T';
    digits(h, 2);
    *p++ = ':';
    digits(n, 2);
    *p++ = ':';
    digits(s, 2);
    // Milliseconds are left out when zero, so the text is either 19 or 23 characters long. Those
    // are the two lengths the fast path of ParseIso looks for; a change to this form would send
    // each date through the slower general reader.
    if (ms) {
        *p++ = '.';
        digits(ms, 3);
    }
    // The view points into the caller's buffer and has no terminating zero, so it is valid only as
    // long as that buffer is.
    return {out, static_cast<std::size_t>(p - out)};
}

// The number of `count` digits at `p`, or -1 when one of them is not a digit.
int Digits(const char* p, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // The subtraction is stored as unsigned, so a character below '0' wraps to a huge number
        // and one test catches both sides. For '/' (47) the result is -1, which becomes 4294967295
        // and is greater than 9.
        const unsigned digit = static_cast<unsigned char>(p[i]) - '0';
        if (digit > 9)
            return -1;
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// Gregorian rule: 2024 is a leap year, 1900 is not because it divides by 100, and 2000 is because
// it divides by 400.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

TDateTime ParseIso(std::string_view text) {
    // The form the writer writes ("yyyy-mm-ddThh:nn:ss" and ".zzz"), a packet's thousands of
    // dates, read in place; any other form, and every mistake, by the general reader, whose
    // value and message are the same.
    const std::size_t size = text.size();
    if ((size == 19 || size == 23) && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
        text[13] == ':' && text[16] == ':' && (size == 19 || text[19] == '.')) {
        const char* p = text.data();
        const int y = Digits(p, 4), m = Digits(p + 5, 2), d = Digits(p + 8, 2),
                  h = Digits(p + 11, 2), n = Digits(p + 14, 2), sec = Digits(p + 17, 2),
                  ms = size == 23 ? Digits(p + 20, 3) : 0;
        static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (y >= 1 && m >= 1 && m <= 12 && d >= 1 &&
            d <= monthDays[m - 1] + (m == 2 && IsLeapYear(y)) && h >= 0 && h <= 23 && n >= 0 &&
            n <= 59 && sec >= 0 && sec <= 59 && ms >= 0)
            return EncodeCheckedDate(y, m, d) + EncodeCheckedTime(h, n, sec, ms);
    }
    // One buffer per thread for the general reader.
    thread_local std::string buffer;
    buffer.assign(text);
    try {
        return IsoToDateTime(buffer);
    } catch (const EConvertError& e) {
        Fail(e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

void CheckUniqueNames(const std::vector<FieldDef>& fields) {
    // Compares each field with those before it, so the message names the earlier position first.
    // The work grows with the square of the count (10 fields take 45 comparisons), which suits the
    // column count of a table. Both the reader and the writer use it, so the two sides hold to the
    // same rule.
    for (std::size_t i = 1; i < fields.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (SameText(fields[i].name, fields[j].name))
                Fail("Fields " + Num(j + 1) + " and " + Num(i + 1) + " are both named " +
                     fields[i].name);
}

// Reads one field definition with its members in any order. Each member is checked by itself as it
// comes; rules that need several members wait until the loop is over. The index counts from 0 and
// is shown from 1 in messages.
FieldDef ReadFieldDef(element e, std::size_t index) {
    const std::string where = "Field " + Num(index + 1);
    simdjson::dom::object object;
    // In simdjson, get returns an error code that is zero on success, so a true condition means
    // the element is not of the wanted type. The same idiom is used throughout the reading code.
    if (e.get_object().get(object))
        Fail(where + " must be an object with \"name\" and \"kind\"; found " + Excerpt(e));
    FieldDef def;
    bool haveName = false, haveKind = false, haveSize = false;
    for (auto member : object) {
        const std::string_view key = member.key;
        if (key == "name") {
            std::string_view name;
            // The order of the tests matters: name is filled by get only on success, and empty()
            // is asked only after that. A repeated member, a value that is not a string and an
            // empty string all end in the same message.
            if (haveName || member.value.get_string().get(name) || name.empty())
                Fail(where + " needs one \"name\" that is a non-empty string");
            def.name = std::string(name);
            haveName = true;
        } else if (key == "kind") {
            std::string_view kind;
            if (haveKind || member.value.get_string().get(kind))
                Fail(where + " needs one \"kind\" that is a string");
            if (!FieldKindFromName(std::string(kind), def.kind))
                Fail(where + " has the unknown kind \"" + Excerpt(kind) +
                     "\" (text, number, integer, smallint, datetime or boolean)");
            haveKind = true;
        } else if (key == "size") {
            std::int64_t size;
            // get_int64 refuses fractions such as 1.5, and the INT_MAX test must come before the
            // cast to int below, which could otherwise change the value. Zero is accepted at this
            // point because only text fields need a size.
            if (haveSize || member.value.get_int64().get(size) || size < 0 || size > INT_MAX)
                Fail(where + " has an invalid \"size\" " + Excerpt(member.value) +
                     " (a whole number of characters)");
            def.size = static_cast<int>(size);
            haveSize = true;
        } else {
            Fail(where + " has the unknown member \"" + Excerpt(key) + "\"");
        }
    }
    if (!haveName)
        Fail(where + " has no \"name\"");
    if (!haveKind)
        Fail(where + " (" + def.name + ") has no \"kind\"");
    // Checked after the loop because "size" may come before "kind". A missing size and a size of 0
    // are treated alike for text.
    if (def.kind == FieldKind::Text && def.size < 1)
        Fail(where + " (" + def.name +
             ") is a text field without a \"size\" (the most characters it holds)");
    return def;
}

[[noreturn]] void WrongType(element e, const FieldDef& field, std::size_t row, bool original) {
    Fail(RowContext(row, original) + ": field " + field.name + " (" + FieldKindName(field.kind) +
         ") cannot hold " + Excerpt(e) + " (" + JsonTypeName(e.type()) + ")");
}

// Called when a value has already been found not to fit. ValueFitsField is run again only for the
// explanation it leaves in why, so the ordinary path never pays for building that text.
[[noreturn]] void DoesNotFit(const Variant& value, const FieldDef& field, std::size_t row,
                             bool original) {
    std::string why;
    ValueFitsField(value, field, why);
    Fail(RowContext(row, original) + ": " + why);
}

// Appends the cell to `out`, built in place: a packet has tens of thousands of them.
void ReadCell(element e, const FieldDef& field, std::size_t row, bool original,
              std::vector<Variant>& out) {
    // A break out of the switch below means the JSON type does not suit the field and leads to
    // WrongType at the end; a value of the right type that is too long or out of range is reported
    // where it is found. On success exactly one variant is appended, which keeps the cells in step
    // with the fields.
    const element_type type = e.type();
    // Null is accepted for every kind, before the kind is looked at.
    if (type == element_type::NULL_VALUE) {
        out.emplace_back();
        return;
    }
    switch (field.kind) {
    case FieldKind::Text: {
        if (type != element_type::STRING)
            break;
        const std::string_view text = e.get_string().value_unsafe();
        // Code points never outnumber bytes: only a long text needs counting.
        if (text.size() > static_cast<std::size_t>(field.size) &&
            Utf8Length(text) > static_cast<std::size_t>(field.size))
            DoesNotFit(Variant(text), field, row, original);
        out.emplace_back(text);
        return;
    }
    case FieldKind::Number:
        // A number field takes each of the three numeric JSON types and stores a double, so 12 and
        // 12.0 give the same cell. Integers beyond 2^53 may be rounded: 9007199254740993 becomes
        // 9007199254740992.
        if (type == element_type::DOUBLE)
            out.emplace_back(e.get_double().value_unsafe());
        else if (type == element_type::INT64)
            out.emplace_back(static_cast<double>(e.get_int64().value_unsafe()));
        else if (type == element_type::UINT64)
            out.emplace_back(static_cast<double>(e.get_uint64().value_unsafe()));
        else
            break;
        return;
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        // A positive integer above 9223372036854775807 has the right JSON type but does not fit,
        // so it gets a range message here instead of the wrong-type one.
        if (type == element_type::UINT64)
            Fail(RowContext(row, original) + ": the value " + Excerpt(e) + " of field " +
                 field.name + " is outside the range of a 64-bit integer");
        if (type != element_type::INT64)
            break;
        const std::int64_t value = e.get_int64().value_unsafe();
        // The 16-bit limit is applied to the 64-bit value, before any narrowing: 32767 passes and
        // 32768 is refused. The cell is stored as a 64-bit integer for both kinds.
        if (field.kind == FieldKind::SmallInt && (value < -32768 || value > 32767))
            DoesNotFit(Variant(static_cast<long long>(value)), field, row, original);
        out.emplace_back(static_cast<long long>(value));
        return;
    }
    case FieldKind::DateTime:
        if (type != element_type::STRING)
            break;
        try {
            out.push_back(Variant::FromDateTime(ParseIso(e.get_string().value_unsafe())));
        } catch (const EPacketError& error) {
            // ParseIso knows only the text, so the row and the field name are added here.
            Fail(RowContext(row, original) + ": field " + field.name + ": " + error.what());
        }
        return;
    case FieldKind::Boolean:
        if (type != element_type::BOOL)
            break;
        out.emplace_back(e.get_bool().value_unsafe());
        return;
    }
    WrongType(e, field, row, original);
}

// The cells of a row into `values`, which is empty. Flattened: simdjson's accessors and the
// cell reader are inlined into the loop over a packet's tens of thousands of cells (the parse
// of 1,000 rows took 1.63–1.71 ms without it, 1.34–1.37 ms with it, bench/README.md).
__attribute__((flatten)) void ReadCells(element e, const std::vector<FieldDef>& fields,
                                        std::size_t row, bool original,
                                        std::vector<Variant>& values) {
    simdjson::dom::array cells;
    if (e.get_array().get(cells))
        Fail(RowContext(row, original) + " must be an array of values; found " + Excerpt(e));
    const std::size_t count = cells.size();
    // This check must come before the loop, which uses the cell's position as an index into
    // fields; a longer row would read past the end. A short row is refused too, not filled up with
    // nulls.
    if (count != fields.size())
        Fail("Row " + Num(row + 1) + " has " + Num(count) + (original ? " original" : "") +
             " values for " + Num(fields.size()) + " fields");
    values.reserve(count);
    std::size_t index = 0;
    for (element cell : cells) {
        ReadCell(cell, fields[index], row, original, values);
        ++index;
    }
}

// Members may come in any order, so the loop only notes what is there, and the cells are read once
// the operation is known and the right members are present. An operation mistake is therefore
// reported before any mistake in a cell.
PacketRow ReadDeltaRow(element e, const std::vector<FieldDef>& fields, std::size_t row) {
    const std::string where = "Row " + Num(row + 1) + " of the delta";
    simdjson::dom::object object;
    if (e.get_object().get(object))
        Fail(where + " must be an object with \"op\"; found " + Excerpt(e));
    std::string_view op;
    // These are only handles into the parsed document. They hold nothing useful until the matching
    // flag is set, so the flags must be tested before either is used.
    element values, original;
    bool haveOp = false, haveValues = false, haveOriginal = false;
    for (auto member : object) {
        const std::string_view key = member.key;
        if (key == "op") {
            if (haveOp || member.value.get_string().get(op))
                Fail(where + " needs one \"op\" that is a string");
            haveOp = true;
        } else if (key == "values") {
            if (haveValues)
                Fail(where + " has \"values\" twice");
            values = member.value;
            haveValues = true;
        } else if (key == "original") {
            if (haveOriginal)
                Fail(where + " has \"original\" twice");
            original = member.value;
            haveOriginal = true;
        } else {
            Fail(where + " has the unknown member \"" + Excerpt(key) + "\"");
        }
    }
    PacketRow result;
    if (!haveOp)
        Fail(where + " has no \"op\" (insert, modify or delete)");
    if (op == "insert") {
        result.status = RowStatus::Inserted;
        if (!haveValues)
            Fail(where + " inserts a row but has no \"values\"");
        if (haveOriginal)
            Fail(where + " inserts a row but carries \"original\" values");
    } else if (op == "modify") {
        result.status = RowStatus::Modified;
        if (!haveValues)
            Fail(where + " modifies a row but has no \"values\"");
        if (!haveOriginal)
            Fail(where + " modifies a row but has no \"original\" values");
    } else if (op == "delete") {
        // A delete needs only the original values. If "values" is present as well, it is accepted
        // and read below like that of any other row.
        result.status = RowStatus::Deleted;
        if (!haveOriginal)
            Fail(where + " deletes a row but has no \"original\" values");
    } else {
        Fail(where + " has the unknown operation \"" + Excerpt(op) +
             "\" (insert, modify or delete)");
    }
    if (haveValues)
        ReadCells(values, fields, row, false, result.values);
    if (haveOriginal)
        ReadCells(original, fields, row, true, result.original);
    return result;
}

// The input copied into one padded buffer per thread, kept from call to call: a fresh buffer per
// call costs more in page faults than the parse itself. Valid until the thread's next call.
const char* Padded(std::string_view json) {
    thread_local std::unique_ptr<char[]> padded;
    thread_local std::size_t capacity = 0;
    if (json.size() + simdjson::SIMDJSON_PADDING > capacity) {
        capacity = std::max<std::size_t>(json.size() + simdjson::SIMDJSON_PADDING, 4096);
        padded.reset(new char[capacity]);
    }
    std::memcpy(padded.get(), json.data(), json.size());
    std::memset(padded.get() + json.size(), 0, simdjson::SIMDJSON_PADDING);
    return padded.get();
}

simdjson::dom::element Parse(std::string_view json) {
    // One parser per thread, kept from call to call, as the padded copy.
    thread_local simdjson::dom::parser parser;
    element root;
    if (auto error = parser.parse(Padded(json), json.size(), false).get(root))
        Fail(std::string("Malformed JSON: ") + simdjson::error_message(error));
    return root;
}

// ---------------------------------------------------------------------------------------------
// Reading a packet's text without simdjson's document
//
// A packet's text is read in one pass with simdjson's On-Demand API, which builds no document
// (simdjson's second stage, which writes the document, was 34% of the samples of ReadPacket
// and its first stage 4%; bench/README.md). That reader takes the packets the writer writes,
// and only what it is sure PacketFromJson takes as it is: on anything else (any refusal, "rows"
// before "fields", a delta, a number it might read otherwise) it gives up and the text is read
// again by PacketFromJson, which takes it or refuses it with its message. So every refusal, and
// its message, is the document reader's, and a refused text costs both readers. It reads the
// values that reader reads: simdjson's number and string readers are the same in both, except
// for numbers of more than 19 digits, which On-Demand may read otherwise (seen with simdjson
// 3.0.1: 0.1234567890123456789012345 read as 1.1e-7) and are left to the document.

namespace od = simdjson::ondemand;

// A number token of On-Demand (from its first character to the next token, white space
// included) with at most 19 digits before its exponent.
simdjson_inline bool HasShortMantissa(std::string_view token) {
    if (token.size() <= 19)
        return true;
    int digits = 0;
    for (const char c : token) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '-' && c != '.')
            break;
    }
    return digits <= 19;
}

// No backslash among the `size` bytes at `p`, read 8 at a time: the bytes after them up to the
// eighth are readable (the input's padding) and do not count.
simdjson_inline bool HasNoBackslash(const char* p, std::size_t size) {
    if constexpr (std::endian::native != std::endian::little)
        return !std::memchr(p, '\\', size);
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    for (;; p += 8, size -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        word ^= ones * '\\'; // a backslash becomes a zero byte
        std::uint64_t zeros = (word - ones) & ~word & highs;
        if (size <= 8)
            return !(size == 8 ? zeros : zeros & ((std::uint64_t(1) << (size * 8)) - 1));
        if (zeros)
            return false;
    }
}

// The text of a string cell, whose token (from its opening quote to the next token) is
// `token`. Without escapes, its bytes in the input as they are (stage 1 has checked them:
// UTF-8, no control characters), which saves simdjson's copy into its own buffer; otherwise
// simdjson's string reader.
simdjson_inline bool ReadStringOnDemand(od::value& cell, std::string_view token,
                                        std::string_view& text) {
    // After the closing quote, white space at most: anything else would be a token of its own.
    while (token.size() > 1 && (token.back() == ' ' || token.back() == '\n' ||
                                token.back() == '\r' || token.back() == '\t'))
        token.remove_suffix(1);
    if (token.size() >= 2 && token.back() == '"' &&
        HasNoBackslash(token.data() + 1, token.size() - 2)) {
        od::raw_json_string raw;
        if (cell.get_raw_json_string().get(raw))
            return false;
        text = token.substr(1, token.size() - 2);
        return true;
    }
    return !cell.get_string().get(text);
}

// Appends the cell to `out`; false when the document reader should decide. A refusal of the
// date reader (EPacketError) also gives up: the caller catches it. Each of simdjson's readers
// refuses a value of another type, so the first character of the token is enough to tell.
simdjson_inline bool ReadCellOnDemand(od::value& cell, const FieldDef& field,
                                      std::vector<Variant>& out, textblocks::TextArena& texts) {
    const std::string_view token = cell.raw_json_token();
    if (token.empty())
        return false;
    if (token[0] == 'n') {
        bool isNull = false;
        if (cell.is_null().get(isNull) || !isNull)
            return false;
        out.emplace_back();
        return true;
    }
    switch (field.kind) {
    case FieldKind::Text: {
        std::string_view text;
        if (token[0] != '"' || !ReadStringOnDemand(cell, token, text))
            return false;
        // Code points never outnumber bytes: only a long text needs counting.
        if (text.size() > static_cast<std::size_t>(field.size) &&
            Utf8Length(text) > static_cast<std::size_t>(field.size))
            return false;
        if (text.size() >= textblocks::TextArena::shortest &&
            text.size() <= textblocks::TextArena::longest)
            out.emplace_back(texts.Keep(text));
        else
            out.emplace_back(text);
        return true;
    }
    case FieldKind::Number: {
        // Any number as a double: an integer of at most 19 digits reads as the document
        // reader's integer turned into a double (both round to the nearest), but for -0,
        // which the document reads as the integer 0.
        double value;
        if (!HasShortMantissa(token) || cell.get_double().get(value) ||
            (value == 0 && std::signbit(value)))
            return false;
        out.emplace_back(value);
        return true;
    }
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        // Refused unless an integer of 64 signed bits, as the document's integers.
        std::int64_t value;
        if (cell.get_int64().get(value))
            return false;
        if (field.kind == FieldKind::SmallInt && (value < -32768 || value > 32767))
            return false;
        out.emplace_back(static_cast<long long>(value));
        return true;
    }
    case FieldKind::DateTime: {
        std::string_view text;
        if (token[0] != '"' || !ReadStringOnDemand(cell, token, text))
            return false;
        out.push_back(Variant::FromDateTime(ParseIso(text)));
        return true;
    }
    case FieldKind::Boolean: {
        bool value;
        if (cell.get_bool().get(value))
            return false;
        out.emplace_back(value);
        return true;
    }
    }
    return false;
}

// The rows of a packet that is not a delta, appended to `out`. Flattened, as ReadCells.
__attribute__((flatten)) bool ReadRowsOnDemand(od::array& rows, const std::vector<FieldDef>& fields,
                                               std::vector<PacketRow>& out) {
    textblocks::TextArena texts; // the long texts of the rows
    const std::size_t width = fields.size();
    for (auto rowValue : rows) {
        od::array cells;
        if (rowValue.get_array().get(cells))
            return false;
        std::vector<Variant>& values = out.emplace_back().values;
        values.reserve(width);
        std::size_t index = 0;
        for (auto cellValue : cells) {
            od::value cell;
            if (index == width || std::move(cellValue).get(cell) ||
                !ReadCellOnDemand(cell, fields[index], values, texts))
                return false;
            ++index;
        }
        if (index != width)
            return false;
    }
    return true;
}

// Calls `take(key, member)` for each member of `object`; false when a member cannot be read or
// `take` answers false.
template <class Take> bool EachMemberOnDemand(od::object& object, Take take) {
    for (auto memberValue : object) {
        od::field member;
        std::string_view key;
        if (std::move(memberValue).get(member) || member.unescaped_key().get(key) ||
            !take(key, member))
            return false;
    }
    return true;
}

bool ReadFieldDefsOnDemand(od::array& defs, std::vector<FieldDef>& out) {
    for (auto defValue : defs) {
        od::object object;
        if (defValue.get_object().get(object))
            return false;
        FieldDef& def = out.emplace_back();
        bool haveName = false, haveKind = false, haveSize = false;
        const bool read = EachMemberOnDemand(object, [&](std::string_view key, od::field& member) {
            if (key == "name" && !haveName) {
                std::string_view name;
                if (member.value().get_string().get(name) || name.empty())
                    return false;
                def.name = std::string(name);
                return haveName = true;
            }
            if (key == "kind" && !haveKind) {
                std::string_view kind;
                if (member.value().get_string().get(kind) ||
                    !FieldKindFromName(std::string(kind), def.kind))
                    return false;
                return haveKind = true;
            }
            if (key == "size" && !haveSize) {
                od::number_type numberType;
                std::int64_t size;
                if (member.value().get_number_type().get(numberType) ||
                    numberType != od::number_type::signed_integer ||
                    member.value().get_int64().get(size) || size < 0 || size > INT_MAX)
                    return false;
                def.size = static_cast<int>(size);
                return haveSize = true;
            }
            return false;
        });
        if (!read || !haveName || !haveKind || (def.kind == FieldKind::Text && def.size < 1))
            return false;
    }
    CheckUniqueNames(out);
    return true;
}

// The packet in `json` (padded), read into `packet`; false when the document reader should
// read it (see above), `packet` then half-built. Raises EPacketError for the same reason.
bool ReadPacketOnDemand(const char* json, std::size_t size, DataPacket& packet) {
    // One parser per thread, kept from call to call, as the padded copy.
    thread_local od::parser parser;
    od::document doc;
    od::object object;
    if (parser.iterate(json, size, size + simdjson::SIMDJSON_PADDING).get(doc) ||
        doc.get_object().get(object))
        return false;
    bool haveFields = false, haveRows = false, haveDelta = false;
    const bool read = EachMemberOnDemand(object, [&](std::string_view key, od::field& member) {
        if (key == "fields" && !haveFields) {
            od::array defs;
            if (member.value().get_array().get(defs) || !ReadFieldDefsOnDemand(defs, packet.fields))
                return false;
            return haveFields = true;
        }
        if (key == "delta" && !haveDelta) {
            // A delta's rows are objects: the document reader reads them.
            if (member.value().get_bool().get(packet.isDelta) || packet.isDelta)
                return false;
            return haveDelta = true;
        }
        if (key == "rows" && !haveRows && haveFields) {
            od::array rows;
            if (member.value().get_array().get(rows) ||
                !ReadRowsOnDemand(rows, packet.fields, packet.rows))
                return false;
            return haveRows = true;
        }
        return false;
    });
    // The whole text read, and nothing after the packet (a document that is not at its end
    // answers a place in it, an error only at the end).
    return read && haveFields && haveRows &&
           doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// ---------------------------------------------------------------------------------------------
// Writing

void WriteVariantValue(JsonWriter& writer, const Variant& value);

// Applies the rules of ReadFieldDef to a packet built in memory, so that what is written can be
// read back. It runs before the packet's first byte is written.
void CheckFieldDefs(const std::vector<FieldDef>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        if (f.name.empty())
            Fail("Field " + Num(i + 1) + " has no name");
        if (f.size < 0)
            Fail("Field " + f.name + " has a negative size");
        if (f.kind == FieldKind::Text && f.size < 1)
            Fail("Field " + f.name + " is a text field without a size");
    }
    CheckUniqueNames(fields);
}

void WriteCells(JsonWriter& writer, const std::vector<Variant>& values,
                const std::vector<FieldDef>& fields, std::size_t row, bool original) {
    if (values.size() != fields.size())
        Fail("Row " + Num(row + 1) + " has " + Num(values.size()) + (original ? " original" : "") +
             " values for " + Num(fields.size()) + " fields");
    writer.BeginArray();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Variant& value = values[i];
        const FieldDef& field = fields[i];
        const VarType type = value.Type();
        if (type == VarType::Null) {
            writer.Null();
            continue;
        }
        bool fits = false;
        try {
            switch (field.kind) {
            case FieldKind::Text:
                if (type == VarType::Text) {
                    const std::string_view text = value.TextRef();
                    const auto size = static_cast<std::size_t>(field.size);
                    if (text.size() > size && Utf8Length(text) > size)
                        break;
                    writer.String(text);
                    fits = true;
                }
                break;
            case FieldKind::Number:
                if (type == VarType::Double || type == VarType::Integer) {
                    writer.Double(value.AsDouble());
                    fits = true;
                }
                break;
            case FieldKind::Integer:
            case FieldKind::SmallInt:
                if (type == VarType::Integer) {
                    const std::int64_t n = value.AsInteger();
                    if (field.kind == FieldKind::SmallInt && (n < -32768 || n > 32767))
                        break;
                    writer.Int(n);
                    fits = true;
                }
                break;
            case FieldKind::DateTime:
                if (type == VarType::DateTime) {
                    char iso[32];
                    writer.String(IsoOf(value.AsDateTime(), iso));
                    fits = true;
                }
                break;
            case FieldKind::Boolean:
                if (type == VarType::Bool) {
                    writer.Bool(value.AsBool());
                    fits = true;
                }
                break;
            }
        } catch (const EPacketError& error) {
            Fail(RowContext(row, original) + ": field " + field.name + ": " + error.what());
        }
        if (!fits)
            DoesNotFit(value, field, row, original);
    }
    writer.EndArray();
}

void WritePacketValue(JsonWriter& writer, const DataPacket& packet) {
    CheckFieldDefs(packet.fields);
    writer.BeginObject();
    writer.Key("fields");
    writer.BeginArray();
    for (const FieldDef& f : packet.fields) {
        writer.BeginObject();
        writer.Key("name");
        writer.String(f.name);
        writer.Key("kind");
        writer.String(FieldKindName(f.kind));
        // A size of 0 on a field that is not text carries no information and is left out. Any
        // other size is kept, even for kinds that do not need one, so it survives the round trip.
        if (f.size != 0 || f.kind == FieldKind::Text) {
            writer.Key("size");
            writer.Int(f.size);
        }
        writer.EndObject();
    }
    writer.EndArray();
    // A plain packet gets no "delta" member. A delta states it ahead of the rows, although the
    // reader takes the members in any order.
    if (packet.isDelta) {
        writer.Key("delta");
        writer.Bool(true);
    }
    writer.Key("rows");
    writer.BeginArray();
    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        const PacketRow& row = packet.rows[r];
        // Only modified and deleted rows have an earlier state. Original values on any other row
        // are refused instead of being dropped without notice.
        const bool needsOriginal =
            row.status == RowStatus::Modified || row.status == RowStatus::Deleted;
        if (!needsOriginal && !row.original.empty())
            Fail("Row " + Num(r + 1) + " carries original values but was not modified or deleted");
        // In a plain packet a row is a bare array with no place for an operation, so a row with a
        // pending change is refused; writing it would lose the change.
        if (!packet.isDelta) {
            if (row.status != RowStatus::Unmodified)
                Fail("Row " + Num(r + 1) +
                     " carries a change status in a data packet that is not a delta");
            WriteCells(writer, row.values, packet.fields, r, false);
            continue;
        }
        writer.BeginObject();
        writer.Key("op");
        switch (row.status) {
        case RowStatus::Unmodified:
            // No break is needed, as Fail does not return. An unmodified row has no operation name
            // in the format, so it cannot be part of a delta.
            Fail("Row " + Num(r + 1) + " of a delta has no change status");
        case RowStatus::Inserted:
            writer.String("insert");
            break;
        case RowStatus::Modified:
            writer.String("modify");
            break;
        case RowStatus::Deleted:
            writer.String("delete");
            break;
        }
        // A deleted row may come without current values, and then the member is omitted. For an
        // insert or a modification it is always written, so that a missing list runs into the
        // count check of WriteCells.
        if (row.status != RowStatus::Deleted || !row.values.empty()) {
            writer.Key("values");
            WriteCells(writer, row.values, packet.fields, r, false);
        }
        if (needsOriginal) {
            writer.Key("original");
            WriteCells(writer, row.original, packet.fields, r, true);
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
}

void WriteVariantValue(JsonWriter& writer, const Variant& value) {
    switch (value.Type()) {
    case VarType::Null:
        writer.Null();
        return;
    case VarType::Bool:
        writer.Bool(value.AsBool());
        return;
    // Integers and doubles must take different writer calls because the reader tells them apart by
    // the JSON form alone: 12 comes back as an integer, 12.0 as a double.
    case VarType::Integer:
        writer.Int(value.AsInteger());
        return;
    case VarType::Double:
        writer.Double(value.AsDouble());
        return;
    case VarType::Text:
        writer.String(value.TextRef());
        return;
    // JSON has no date type and a bare string would come back as text, so the value is wrapped in
    // a "$date" object. In a packet's cells the field kind gives the type, and the same text is
    // written without the wrapper.
    case VarType::DateTime:
        writer.BeginObject();
        writer.Key("$date");
        char iso[32];
        writer.String(IsoOf(value.AsDateTime(), iso));
        writer.EndObject();
        return;
    case VarType::Array: {
        const VariantArray& items = value.AsArray();
        writer.BeginArray();
        for (std::size_t i = 0; i < items.size(); ++i) {
            try {
                WriteVariantValue(writer, items[i]);
            } catch (const EPacketError& error) {
                // Each level of nesting adds its own position on the way out, so a bad date in the
                // first place of an array that is itself the second element is reported as
                // "Element 2: Element 1: ...".
                Fail("Element " + Num(i + 1) + ": " + error.what());
            }
        }
        writer.EndArray();
        return;
    }
    case VarType::Packet:
        writer.BeginObject();
        writer.Key("$packet");
        WritePacketValue(writer, value.AsPacket());
        writer.EndObject();
        return;
    }
}
} // namespace

// Works in two passes because the members may come in any order. The first only collects handles
// and the delta flag; then the fields are read, and the rows last, since each cell is interpreted
// by its field and the form of a row depends on the flag.
DataPacket PacketFromJson(element e) {
    simdjson::dom::object object;
    if (e.get_object().get(object))
        Fail("A data packet must be an object with \"fields\" and \"rows\"; found " + Excerpt(e));
    element fieldsJson, rowsJson;
    bool haveFields = false, haveRows = false, haveDelta = false;
    DataPacket packet;
    for (auto member : object) {
        const std::string_view key = member.key;
        // The flag is part of the condition, so a second "fields", "rows" or "delta" falls through
        // to the branch that reports a repeated member.
        if (key == "fields" && !haveFields) {
            fieldsJson = member.value;
            haveFields = true;
        } else if (key == "rows" && !haveRows) {
            rowsJson = member.value;
            haveRows = true;
        } else if (key == "delta" && !haveDelta) {
            if (member.value.get_bool().get(packet.isDelta))
                Fail("The \"delta\" of a data packet must be true or false");
            haveDelta = true;
        } else if (key == "fields" || key == "rows" || key == "delta") {
            Fail("A data packet has \"" + std::string(key) + "\" twice");
        } else {
            Fail("A data packet has the unknown member \"" + Excerpt(key) + "\"");
        }
    }
    if (!haveFields)
        Fail("A data packet has no \"fields\"");
    if (!haveRows)
        Fail("A data packet has no \"rows\"");

    simdjson::dom::array fields, rows;
    if (fieldsJson.get_array().get(fields))
        Fail("The \"fields\" of a data packet must be an array; found " + Excerpt(fieldsJson));
    if (rowsJson.get_array().get(rows))
        Fail("The \"rows\" of a data packet must be an array; found " + Excerpt(rowsJson));
    packet.fields.reserve(fields.size());
    for (element field : fields)
        packet.fields.push_back(ReadFieldDef(field, packet.fields.size()));
    CheckUniqueNames(packet.fields);

    packet.rows.reserve(rows.size());
    for (element row : rows) {
        const std::size_t r = packet.rows.size();
        if (packet.isDelta) {
            packet.rows.push_back(ReadDeltaRow(row, packet.fields, r));
        } else {
            // ReadCells would refuse this too, but this message also says that the packet is not a
            // delta, the likely cause when the rows are objects with "op".
            if (row.type() != element_type::ARRAY)
                Fail("Row " + Num(r + 1) + " must be an array of values (the packet is not a " +
                     "delta); found " + Excerpt(row));
            ReadCells(row, packet.fields, r, false, packet.rows.emplace_back().values);
        }
    }
    return packet;
}

// Reads a value that has no field to describe it, so the JSON type alone decides the result.
// Arrays and "$packet" objects recurse, and any type without an equivalent is refused instead of
// approximated.
Variant VariantFromJson(element e) {
    switch (e.type()) {
    case element_type::NULL_VALUE:
        return {};
    case element_type::BOOL:
        return Variant(e.get_bool().value_unsafe());
    case element_type::INT64:
        return Variant(static_cast<long long>(e.get_int64().value_unsafe()));
    // An integer above 9223372036854775807 is refused. Turning it into a double would lose digits
    // without anyone noticing.
    case element_type::UINT64:
        Fail("The integer " + Excerpt(e) + " is outside the range of a 64-bit integer");
    case element_type::DOUBLE:
        return Variant(e.get_double().value_unsafe());
    case element_type::STRING:
        return Variant(e.get_string().value_unsafe());
    case element_type::ARRAY: {
        simdjson::dom::array items = e.get_array().value_unsafe();
        VariantArray values;
        values.reserve(items.size());
        for (element item : items) {
            try {
                values.push_back(VariantFromJson(item));
            } catch (const EPacketError& error) {
                // The failing element has not been added yet, so the number of finished ones plus
                // 1 is its position counted from 1.
                Fail("Element " + Num(values.size() + 1) + ": " + error.what());
            }
        }
        return Variant(std::move(values));
    }
    case element_type::OBJECT: {
        simdjson::dom::object object = e.get_object().value_unsafe();
        // The tag must be the only member. An object such as {"$date": "2024-01-31", "x": 1} is
        // refused as a whole, so a surplus member is not ignored.
        if (object.size() == 1) {
            auto member = *object.begin();
            if (member.key == "$date") {
                std::string_view text;
                if (member.value.get_string().get(text))
                    Fail("A \"$date\" must be an ISO date-time text; found " +
                         Excerpt(member.value));
                return Variant::FromDateTime(ParseIso(text));
            }
            if (member.key == "$packet")
                return Variant(PacketFromJson(member.value));
        }
        Fail("An object in a value must be {\"$date\": ...} or {\"$packet\": ...}; found " +
             Excerpt(e));
    }
    }
    Fail("Unknown JSON value " + Excerpt(e));
}

DataPacket ReadPacket(std::string_view json) {
    {
        DataPacket packet;
        bool read = false;
        try {
            read = ReadPacketOnDemand(Padded(json), json.size(), packet);
        } catch (const EPacketError&) {
            // The document reader refuses it again, with its message.
        }
        if (read)
            return packet;
    }
    return PacketFromJson(Parse(json));
}

Variant ReadVariant(std::string_view json) {
    return VariantFromJson(Parse(json));
}

void WritePacket(JsonWriter& writer, const DataPacket& packet) {
    // Checks are mixed with output, so an error in a late row comes after much of the packet has
    // been written. The mark lets the writer go back to where it stood before the call, and the
    // caller may then write something else there, such as an error. The exception is passed on
    // unchanged.
    const JsonWriter::Mark mark = writer.GetMark();
    try {
        WritePacketValue(writer, packet);
    } catch (...) {
        writer.Rewind(mark);
        throw;
    }
}

std::string WritePacket(const DataPacket& packet) {
    JsonWriter writer;
    // A rough estimate to save regrowing the buffer: 12 bytes per cell and 256 for the rest. With
    // 1,000 rows of 10 fields that is 256 + 120,000 = 120,256 bytes.
    writer.Reserve(256 + packet.rows.size() * packet.fields.size() * 12);
    WritePacket(writer, packet);
    return writer.Take();
}

// Gives the same promise as the packet form: either the whole value is added, or the writer is
// taken back to its earlier position and the exception goes on to the caller. The recursion works
// on WriteVariantValue, so the mark is taken once, at the outermost level.
void WriteVariant(JsonWriter& writer, const Variant& value) {
    const JsonWriter::Mark mark = writer.GetMark();
    try {
        WriteVariantValue(writer, value);
    } catch (...) {
        writer.Rewind(mark);
        throw;
    }
}

std::string WriteVariant(const Variant& value) {
    JsonWriter writer;
    WriteVariant(writer, value);
    return writer.Take();
}
