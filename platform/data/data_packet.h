#pragma once
// A data packet: field definitions and rows. The same structure carries a delta, where every
// row says whether it was inserted, modified or deleted and modified/deleted rows carry the
// values the row had when it was read.
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/variant.h"

enum class FieldKind { Text, Number, Integer, SmallInt, DateTime, Boolean };
inline constexpr int FieldKindCount = 6;

const char*
FieldKindName(FieldKind kind); // "text", "number", "integer", "smallint", "datetime", "boolean"
bool FieldKindFromName(const std::string& name, FieldKind& kind);

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Text;
    int size = 0; // characters, for text fields; 0 otherwise
    bool operator==(const FieldDef&) const = default;
};

enum class RowStatus { Unmodified, Inserted, Modified, Deleted };

struct PacketRow {
    RowStatus status = RowStatus::Unmodified;
    std::vector<Variant> values;   // current values (inserted, modified, unmodified rows)
    std::vector<Variant> original; // values when read (modified and deleted rows only)
    bool operator==(const PacketRow&) const = default;
};

struct DataPacket {
    std::vector<FieldDef> fields;
    std::vector<PacketRow> rows;
    bool isDelta = false;

    // Index of a field by name, case-insensitive; -1 when absent.
    int FieldIndex(const std::string& name) const;

    // Check that every row has one value per field, values match their field's kind and texts
    // fit their size. Raises EPacketError naming the row and field.
    void Validate() const;

    bool operator==(const DataPacket&) const = default;
};

// Does a value fit a field? Null fits every field. Sets `why` when it does not.
bool ValueFitsField(const Variant& value, const FieldDef& field, std::string& why);

// Number of code points of a UTF-8 text.
std::size_t Utf8Length(std::string_view text); // (text.h)
// Case-insensitive comparison of ASCII names (field and component names).
bool SameText(const std::string& a, const std::string& b);
