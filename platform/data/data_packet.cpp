/*
 * Names field kinds, finds fields and checks packets before their rows are relied on. Validate
 * walks the rows, tests each row's status against isDelta, then sends its value lists through
 * ValueFitsField, which judges one value and words the refusal. Validate adds the row number and
 * throws, so the first bad row or value ends the check. Nothing here changes a packet.
 */
#include "platform/data/data_packet.h"

#include <cctype>

#include "platform/data/exceptions.h"

// The final return covers a number cast to FieldKind that matches no enumerator. The names must
// stay distinct, because FieldKindFromName searches by them.
const char* FieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Text:
        return "text";
    case FieldKind::Number:
        return "number";
    case FieldKind::Integer:
        return "integer";
    case FieldKind::SmallInt:
        return "smallint";
    case FieldKind::DateTime:
        return "datetime";
    case FieldKind::Boolean:
        return "boolean";
    }
    return "?";
}

// Tries the enum values 0 to FieldKindCount - 1, so the enumerators must stay contiguous and the
// count must grow with them. The match is case-sensitive, and kind keeps its old value when the
// result is false.
bool FieldKindFromName(const std::string& name, FieldKind& kind) {
    for (int i = 0; i < FieldKindCount; ++i) {
        auto k = static_cast<FieldKind>(i);
        if (name == FieldKindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 can be where char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// With duplicate names the lowest index wins, since the search stops at the first match.
int DataPacket::FieldIndex(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (SameText(fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// A break in the switch means the type is wrong for the field and leads to the general message at
// the end; a value of the right type that is too long or too large returns early with its own
// message. On success why is left untouched.
bool ValueFitsField(const Variant& value, const FieldDef& field, std::string& why) {
    const VarType t = value.Type();
    if (t == VarType::Null)
        return true;
    switch (field.kind) {
    case FieldKind::Text:
        if (t != VarType::Text)
            break;
        // The limit counts code points, not bytes: "ção" takes five bytes but fits a size of 3. A
        // size of 0 means no limit.
        if (field.size > 0 && Utf8Length(value.TextRef()) > static_cast<std::size_t>(field.size)) {
            why = "the text " + value.DebugString() + " is longer than the " +
                  std::to_string(field.size) + " characters of field " + field.name;
            return false;
        }
        return true;
    case FieldKind::Number:
        if (value.IsNumeric())
            return true;
        break;
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        if (t == VarType::Integer) {
            // Both integer kinds share this branch, but the 16-bit range applies to SmallInt
            // alone: 32767 passes, 32768 is refused.
            if (field.kind == FieldKind::SmallInt &&
                (value.AsInteger() < -32768 || value.AsInteger() > 32767)) {
                why = "the value " + value.AsString() + " does not fit the small integer field " +
                      field.name;
                return false;
            }
            return true;
        }
        break;
    case FieldKind::DateTime:
        if (t == VarType::DateTime)
            return true;
        break;
    case FieldKind::Boolean:
        if (t == VarType::Bool)
            return true;
        break;
    }
    why = "field " + field.name + " (" + FieldKindName(field.kind) + ") cannot hold " +
          value.DebugString() + " (" + VarTypeName(t) + ")";
    return false;
}

void DataPacket::Validate() const {
    auto checkValues = [&](const std::vector<Variant>& values, std::size_t row, const char* what) {
        // The count is checked first because the loop below indexes values by field number and
        // would read past the end of a short row.
        if (values.size() != fields.size())
            throw EPacketError("Row " + std::to_string(row + 1) + " has " +
                               std::to_string(values.size()) + " " + what + " values for " +
                               std::to_string(fields.size()) + " fields");
        std::string why;
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (!ValueFitsField(values[f], fields[f], why))
                throw EPacketError("Row " + std::to_string(row + 1) + ": " + why);
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const PacketRow& row = rows[r];
        // Status and packet type must agree both ways: plain packets hold unmodified rows, deltas
        // hold changed ones.
        if (!isDelta && row.status != RowStatus::Unmodified)
            throw EPacketError("Row " + std::to_string(r + 1) +
                               " carries a change status in a data packet that is not a delta");
        if (isDelta && row.status == RowStatus::Unmodified)
            throw EPacketError("Row " + std::to_string(r + 1) + " of a delta has no change status");
        // A deleted row may leave its current values empty, but if it has any, they must be a
        // full, fitting set.
        if (row.status != RowStatus::Deleted)
            checkValues(row.values, r, "current");
        else if (!row.values.empty())
            checkValues(row.values, r, "current");
        // Modified and deleted rows need a complete set of original values; an inserted or
        // unmodified row must have none.
        if (row.status == RowStatus::Modified || row.status == RowStatus::Deleted)
            checkValues(row.original, r, "original");
        else if (!row.original.empty())
            throw EPacketError("Row " + std::to_string(r + 1) +
                               " carries original values but was not modified or deleted");
    }
}
