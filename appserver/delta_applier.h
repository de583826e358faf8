#pragma once
// The one way a write method changes rows from a client's delta (the pending changes of a data
// set: inserted, modified and deleted rows, the modified and deleted ones with the values they
// had when read). Inside the call's transaction, rows are applied in the delta's order:
//
//   insert  INSERT of the row's mapped columns, the scope's and the stamp's;
//   modify  UPDATE of the columns whose value changed, plus the stamp, WHERE every mapped column
//           still holds the original value the delta carries (and the scope matches);
//   delete  DELETE WHERE the same holds.
//
// An update or delete that finds no such row was overtaken by another operator (optimistic
// concurrency): the call is refused with a message naming the row, and since the first refusal
// or failure raises, the call's transaction rolls back every row applied before it.
//
// SQL is built only from the names given here (our own tables and columns), never from the
// delta's field names, which only pick which of the delta's fields a column reads; every value
// is a bound parameter. Fields of the delta that no column maps (derived or joined fields of
// the screen's data set) are ignored.
//
// Example, the services of one plan:
//
//   const DeltaTable servPlano{"SERVPLANO", {
//       {"NRITEMPLANSP", "NRITEMPLANSP", FieldKind::Integer, 0, true},
//       {"QTSESOLICSP", "QTSESOLICSP", FieldKind::Number},
//       {"TXOBSUSRSP", "TXOBSUSRSP", FieldKind::Text, 400}}};
//   DeltaOptions options;
//   options.scope = {{"CDFILIAL", branch}, {"CDCIA", cia}, {"NRVOO", voo},
//                    {"CDTRECHO", trecho}, {"DTHRPLAVOOPV", day}};
//   options.stamp = {{"CDUSRRESPSP", call.operatorCode},
//                    {"DTHRALTSP", Variant::FromDateTime(call.now)}};
//   options.check = [](const DeltaRow& row) { /* raise MethodError to refuse */ };
//   DeltaCounts n = ApplyDelta(call.db, call.args.at(5).AsPacket(), servPlano, options);
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/data_packet.h"
#include "platform/data/variant.h"

namespace appserver {

class Connection;

// One column the delta writes: which field of the delta it takes, and what the column holds
// (the delta's field must be of that kind; a text must fit the size).
struct DeltaColumn {
    std::string_view field;  // the field of the client's data set, matched without case
    std::string_view column; // the column of the table
    FieldKind kind = FieldKind::Text;
    int size = 0;     // the most characters of a text column; 0: unchecked
    bool key = false; // part of what identifies the row (names the row in messages)
};

struct DeltaTable {
    std::string_view table;
    std::vector<DeltaColumn> columns;
};

// A column and the value it gets or must hold.
struct DeltaValue {
    std::string_view column;
    Variant value;
};

// A row of the delta as a method's check sees it.
class DeltaRow {
public:
    DeltaRow(const DeltaTable& table, const DataPacket& delta, const std::vector<int>& fieldOf,
             std::size_t index)
        : table_(table), delta_(delta), fieldOf_(fieldOf), index_(index) {}
    RowStatus Op() const { return Row().status; }
    std::size_t Index() const { return index_; } // from 0, in the delta's order
    // A column's value after the change (insert, modify) and as read (modify, delete); null
    // when the delta does not carry the column's field or the row has no such values.
    Variant Current(std::string_view column) const;
    Variant Original(std::string_view column) const;
    // "SERVPLANO (NRITEMPLANSP = 3)": the table and the row's key columns, for messages.
    std::string Name() const;

private:
    const PacketRow& Row() const { return delta_.rows[index_]; }
    Variant Value(std::string_view column, bool original) const;
    const DeltaTable& table_;
    const DataPacket& delta_;
    const std::vector<int>& fieldOf_; // per column of the table: its field in the delta, or -1
    std::size_t index_;
};

struct DeltaOptions {
    // The columns every row is confined to (a plan's key). A row that carries one of them with
    // another value, as read or as changed, is refused; an inserted row without it gets the
    // value, and updates and deletes match on it.
    std::vector<DeltaValue> scope;
    // Set on every inserted and updated row: who changed it and when.
    std::vector<DeltaValue> stamp;
    // The method's own rule for each row, before the row is applied; raises MethodError to
    // refuse the call.
    std::function<void(const DeltaRow&)> check;
};

struct DeltaCounts {
    int inserted = 0;
    int updated = 0;
    int deleted = 0;
    bool operator==(const DeltaCounts&) const = default;
};

// Applies the delta to the table in the connection's open transaction. Raises MethodError for
// a refusal (a packet that is not a delta, a field of the wrong kind, a row outside the scope,
// a stale row, the check's refusal) and EStoreError, naming the row, for a failure of the
// database (a duplicate key); the caller's transaction then writes nothing.
DeltaCounts ApplyDelta(Connection& db, const DataPacket& delta, const DeltaTable& table,
                       const DeltaOptions& options = {});

} // namespace appserver
