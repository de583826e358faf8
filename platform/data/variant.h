#pragma once
// Variant: the value type of server calls, field values and data packets.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/data/datetime.h"
#include "platform/data/shared_text.h"

struct DataPacket;
class Variant;
using VariantArray = std::vector<Variant>;

enum class VarType { Null, Bool, Integer, Double, Text, DateTime, Array, Packet };

const char* VarTypeName(VarType type);

class Variant {
public:
    Variant() = default; // null
    Variant(std::nullptr_t) {}
    Variant(bool value) : value_(value) {}
    Variant(int value) : value_(static_cast<std::int64_t>(value)) {}
    Variant(long value) : value_(static_cast<std::int64_t>(value)) {}
    Variant(long long value) : value_(static_cast<std::int64_t>(value)) {}
    Variant(unsigned value) : value_(static_cast<std::int64_t>(value)) {}
    // Raise EConvertError above the largest integer a variant holds.
    Variant(unsigned long value);
    Variant(unsigned long long value);
    Variant(double value) : value_(value) {}
    // A null pointer is a null variant.
    Variant(const char* value);
    Variant(char* value) : Variant(static_cast<const char*>(value)) {}
    // Any other pointer is refused: it would otherwise become the boolean true.
    template <class T> Variant(T*) = delete;
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(std::string_view value) : value_(std::in_place_type<std::string>, value) {}
    // A text kept in a reader's block (shared_text.h): the same value as Variant(its text).
    explicit Variant(textblocks::SharedText text) : value_(std::move(text)) {}
    Variant(VariantArray values);
    Variant(DataPacket packet);
    Variant(std::shared_ptr<const DataPacket> packet);

    static Variant FromDateTime(TDateTime value);
    static Variant Null() { return {}; }

    VarType Type() const;
    bool IsNull() const { return Type() == VarType::Null; }
    bool IsNumeric() const; // integer or double

    // Conversions; raise EConvertError when the value cannot be read as asked.
    // A null reads as false, 0, "" and date 0.
    bool AsBool() const;
    std::int64_t AsInteger() const; // doubles round half to even
    double AsDouble() const;
    std::string AsString() const; // numbers in their shortest form, dates "dd/mm/yyyy[ hh:nn:ss]"
    // The stored text without a copy (its data() ends in a NUL); raises unless the value is a
    // text. Valid while the value is.
    std::string_view TextRef() const;
    TDateTime AsDateTime() const;
    const VariantArray& AsArray() const; // raises unless an array
    const DataPacket& AsPacket() const;  // raises unless a packet
    std::shared_ptr<const DataPacket> PacketPtr() const;

    // Arrays: element count and access; raise when not an array or out of range.
    std::size_t Count() const;
    const Variant& operator[](std::size_t index) const;

    // Same type and same value (an integer and a double of the same value are equal).
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    // A readable form for messages and test output.
    std::string DebugString() const;

private:
    struct DateTimeValue {
        TDateTime value;
        bool operator==(const DateTimeValue&) const = default;
    };
    // In VarType's order; a text is either alternative Text or the last one.
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                 DateTimeValue, std::shared_ptr<const VariantArray>,
                                 std::shared_ptr<const DataPacket>, textblocks::SharedText>;
    static constexpr std::size_t sharedTextIndex = 8;
    // A text's bytes, whichever way it is kept; only for a text.
    std::string_view TextView() const {
        if (const auto* own = std::get_if<std::string>(&value_))
            return *own;
        return std::get<textblocks::SharedText>(value_).View();
    }
    Storage value_;
};

// Shortest text of a double that reads back to the same value ("12", "12.5", "0.1").
std::string FloatToStr(double value);
