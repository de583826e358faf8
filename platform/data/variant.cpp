/*
 * Builds a value of one type and reads it back as another. Type() maps the active storage
 * alternative to a VarType and the conversions branch on it; a type or text that does not fit goes
 * to CannotConvert, which raises EConvertError showing the value. Texts are read through TextView,
 * since they may be kept in two ways. Arrays and packets sit behind shared pointers to const, so
 * copies of a variant share them.
 */
#include "platform/data/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/data/data_packet.h"
#include "platform/data/exceptions.h"

// A larger alternative added to Storage stops the build here; keep big contents behind a pointer,
// as arrays and packets are.
static_assert(sizeof(Variant) <= 40, "a packet's values are copied and kept by the thousand");

const char* VarTypeName(VarType type) {
    switch (type) {
    case VarType::Null:
        return "null";
    case VarType::Bool:
        return "boolean";
    case VarType::Integer:
        return "integer";
    case VarType::Double:
        return "number";
    case VarType::Text:
        return "text";
    case VarType::DateTime:
        return "date-time";
    case VarType::Array:
        return "array";
    case VarType::Packet:
        return "data packet";
    }
    return "?";
}

// The test comes first because building a std::string from a null pointer is undefined; value_
// then stays at its default, null.
Variant::Variant(const char* value) {
    if (value)
        value_ = std::string(value);
}

// 9223372036854775807 is accepted and the next number raises; without the test the cast would turn
// it into a negative integer.
Variant::Variant(unsigned long long value) {
    if (value > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))
        throw EConvertError("The number " + std::to_string(value) +
                            " is larger than the largest integer a value can hold");
    value_ = static_cast<std::int64_t>(value);
}

Variant::Variant(unsigned long value) : Variant(static_cast<unsigned long long>(value)) {}

Variant::Variant(VariantArray values)
    : value_(std::make_shared<const VariantArray>(std::move(values))) {}
Variant::Variant(DataPacket packet)
    : value_(std::shared_ptr<const DataPacket>(std::make_shared<DataPacket>(std::move(packet)))) {}
// An empty pointer leaves the variant null, not a packet without contents, because AsPacket
// dereferences what it finds.
Variant::Variant(std::shared_ptr<const DataPacket> packet) {
    if (packet)
        value_ = std::move(packet);
}

// The DateTimeValue wrapper is what tells a date from a plain number: AsDouble gives the same
// figure for both, but Type() differs.
Variant Variant::FromDateTime(TDateTime value) {
    Variant v;
    v.value_ = DateTimeValue{value};
    return v;
}

// The cast holds only while Storage's alternatives follow VarType's order. The shared text, last
// in Storage, has no VarType of its own and is reported as Text, so callers need not know how a
// text is kept.
VarType Variant::Type() const {
    const std::size_t index = value_.index();
    return index == sharedTextIndex ? VarType::Text : static_cast<VarType>(index);
}

bool Variant::IsNumeric() const {
    return Type() == VarType::Integer || Type() == VarType::Double;
}

std::string FloatToStr(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

namespace {
// Being noreturn, it lets the conversions end a branch without a return. DebugString handles
// arrays and packets itself, so building the message does not lead back here.
[[noreturn]] void CannotConvert(const Variant& v, const char* to) {
    throw EConvertError("Cannot read " + v.DebugString() + " (" + VarTypeName(v.Type()) + ") as " +
                        to);
}

// Reads a whole text as a number, whatever the locale: " +12,5 " is trimmed, its comma becomes a
// point, the plus is skipped and 12.5 results. Thousands separators are not understood: "1.234,5"
// becomes "1.234.5" and is refused.
bool ParseNumber(std::string_view text, double& out) {
    std::size_t start = text.find_first_not_of(' ');
    std::size_t stop = text.find_last_not_of(' ');
    if (start == std::string::npos)
        return false;
    std::string trimmed(text.substr(start, stop - start + 1));
    // The screen's texts use a comma or a point as the decimal separator.
    for (char& c : trimmed)
        if (c == ',')
            c = '.';
    const char* first = trimmed.data();
    // from_chars accepts a leading minus but not a plus.
    if (*first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, trimmed.data() + trimmed.size(), out);
    // The end test refuses texts that only begin with a number, such as "12abc".
    return ec == std::errc() && end == trimmed.data() + trimmed.size();
}
} // namespace

bool Variant::AsBool() const {
    switch (Type()) {
    case VarType::Null:
        return false;
    case VarType::Bool:
        return std::get<bool>(value_);
    case VarType::Integer:
        return std::get<std::int64_t>(value_) != 0;
    case VarType::Double:
        return std::get<double>(value_) != 0;
    // Only these few texts are booleans: the integer 2 reads as true, but the text "2" raises.
    case VarType::Text: {
        const std::string s(TextView());
        if (SameText(s, "true") || s == "1")
            return true;
        if (SameText(s, "false") || s == "0" || s.empty())
            return false;
        CannotConvert(*this, "a boolean");
    }
    default:
        CannotConvert(*this, "a boolean");
    }
}

std::int64_t Variant::AsInteger() const {
    switch (Type()) {
    case VarType::Null:
        return 0;
    case VarType::Bool:
        return std::get<bool>(value_) ? 1 : 0;
    case VarType::Integer:
        return std::get<std::int64_t>(value_);
    case VarType::Double: {
        double d = std::get<double>(value_);
        // Casting NaN or an infinity to an integer is undefined, so they are refused first.
        if (!std::isfinite(d))
            CannotConvert(*this, "an integer");
        // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and
        // 3.5 gives 4.
        return static_cast<std::int64_t>(std::nearbyint(d));
    }
    case VarType::Text: {
        double d;
        if (!ParseNumber(TextView(), d))
            CannotConvert(*this, "an integer");
        return static_cast<std::int64_t>(std::nearbyint(d));
    }
    // Truncates instead of rounding, to keep the day and drop the time: 45000.75 gives 45000,
    // where rounding would give the next day.
    case VarType::DateTime:
        return static_cast<std::int64_t>(std::get<DateTimeValue>(value_).value);
    default:
        CannotConvert(*this, "an integer");
    }
}

double Variant::AsDouble() const {
    switch (Type()) {
    case VarType::Null:
        return 0;
    case VarType::Bool:
        return std::get<bool>(value_) ? 1 : 0;
    case VarType::Integer:
        return static_cast<double>(std::get<std::int64_t>(value_));
    case VarType::Double:
        return std::get<double>(value_);
    case VarType::Text: {
        double d;
        if (!ParseNumber(TextView(), d))
            CannotConvert(*this, "a number");
        return d;
    }
    case VarType::DateTime:
        return std::get<DateTimeValue>(value_).value;
    default:
        CannotConvert(*this, "a number");
    }
}

std::string Variant::AsString() const {
    switch (Type()) {
    case VarType::Null:
        return {};
    case VarType::Bool:
        return std::get<bool>(value_) ? "True" : "False";
    case VarType::Integer:
        return std::to_string(std::get<std::int64_t>(value_));
    case VarType::Double:
        return FloatToStr(std::get<double>(value_));
    case VarType::Text:
        return std::string(TextView());
    case VarType::DateTime:
        return DateTimeToStr(std::get<DateTimeValue>(value_).value);
    default:
        CannotConvert(*this, "a text");
    }
}

// Unlike AsString, refuses a null or a number: there is no stored text to point to.
std::string_view Variant::TextRef() const {
    if (Type() != VarType::Text)
        CannotConvert(*this, "a text");
    return TextView();
}

TDateTime Variant::AsDateTime() const {
    switch (Type()) {
    case VarType::Null:
        return 0;
    case VarType::Integer:
        return static_cast<double>(std::get<std::int64_t>(value_));
    case VarType::Double:
        return std::get<double>(value_);
    case VarType::DateTime:
        return std::get<DateTimeValue>(value_).value;
    case VarType::Text: {
        const std::string s(TextView());
        TDateTime d;
        // d has no value until TryStrToDate succeeds, so it is used only then. Other texts are
        // tried as ISO when they have a dash after the year, as in "2024-05-17"; the length test
        // keeps s[4] within the text.
        if (TryStrToDate(s, d))
            return d;
        if (s.size() >= 10 && s[4] == '-')
            return IsoToDateTime(s);
        CannotConvert(*this, "a date");
    }
    default:
        CannotConvert(*this, "a date");
    }
}

const VariantArray& Variant::AsArray() const {
    if (Type() != VarType::Array)
        CannotConvert(*this, "an array");
    return *std::get<std::shared_ptr<const VariantArray>>(value_);
}

const DataPacket& Variant::AsPacket() const {
    if (Type() != VarType::Packet)
        CannotConvert(*this, "a data packet");
    return *std::get<std::shared_ptr<const DataPacket>>(value_);
}

// The returned pointer shares ownership, so the packet outlives the variant if need be; the
// reference from AsPacket does not give that.
std::shared_ptr<const DataPacket> Variant::PacketPtr() const {
    if (Type() != VarType::Packet)
        CannotConvert(*this, "a data packet");
    return std::get<std::shared_ptr<const DataPacket>>(value_);
}

// A null is not an empty array: it raises.
std::size_t Variant::Count() const {
    return AsArray().size();
}

const Variant& Variant::operator[](std::size_t index) const {
    const auto& array = AsArray();
    if (index >= array.size())
        throw EConvertError("Index " + std::to_string(index) + " is outside an array of " +
                            std::to_string(array.size()) + " elements");
    return array[index];
}

bool Variant::operator==(const Variant& other) const {
    if (IsNumeric() && other.IsNumeric()) {
        // Two integers are compared as integers, because as doubles 9007199254740993 and
        // 9007199254740992 would be equal. Mixed pairs go through double, so 1 equals 1.0.
        if (Type() == VarType::Integer && other.Type() == VarType::Integer)
            return std::get<std::int64_t>(value_) == std::get<std::int64_t>(other.value_);
        return AsDouble() == other.AsDouble();
    }
    if (Type() != other.Type())
        return false;
    // Arrays and packets are compared by contents, as comparing value_ would compare pointers.
    // Texts go through TextView because the same text kept in two ways sits in different
    // alternatives, which std::variant calls unequal.
    switch (Type()) {
    case VarType::Array:
        return AsArray() == other.AsArray();
    case VarType::Packet:
        return AsPacket() == other.AsPacket();
    case VarType::Text:
        return TextView() == other.TextView();
    default:
        return value_ == other.value_;
    }
}

std::string Variant::DebugString() const {
    switch (Type()) {
    case VarType::Null:
        return "null";
    case VarType::Text:
        // The quotes tell the text "12" from the number 12 in a message.
        return "\"" + std::string(TextView()) + "\"";
    case VarType::DateTime:
        return DateTimeToIso(std::get<DateTimeValue>(value_).value);
    case VarType::Array: {
        std::string out = "[";
        const auto& a = AsArray();
        for (std::size_t i = 0; i < a.size(); ++i)
            out += (i ? ", " : "") + a[i].DebugString();
        return out + "]";
    }
    case VarType::Packet: {
        const auto& p = AsPacket();
        return std::string(p.isDelta ? "delta" : "packet") + "(" + std::to_string(p.fields.size()) +
               " fields, " + std::to_string(p.rows.size()) + " rows)";
    }
    // Only booleans, integers and doubles get here, and AsString reads them all without raising.
    default:
        return AsString();
    }
}
