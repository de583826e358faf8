/*
 * Turns each row of a client's delta into one parameterized SQL statement and runs it, stopping
 * with an exception at the first row that cannot be applied. ApplyDelta maps the table's columns
 * to the delta's fields once, in fieldOf; then for each row it checks lengths and scope, runs the
 * method's check, builds the statement and tests how many rows it met. DeltaRow reads through the
 * same fieldOf, so checks, messages and SQL see the same values. No transaction is begun or
 * committed here: the caller must hold one, or rows applied before a refusal would stay.
 */
#include "appserver/delta_applier.h"

#include <cmath>

#include "appserver/methods.h"
#include "appserver/store.h"

namespace appserver {

namespace {

// Equal as the store keeps them: numbers by value, date-times to the second.
bool SameValue(const Variant& a, const Variant& b) {
    // Null equals only null, which is settled before any value is read.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    // Date-times count in days, so 86400 turns them into seconds. 0.5 and 0.500001 differ by
    // 0.0864 seconds and both round to 43200, so they are equal.
    if (a.Type() == VarType::DateTime && b.Type() == VarType::DateTime)
        return std::llround(a.AsDateTime() * 86400.0) == std::llround(b.AsDateTime() * 86400.0);
    return a == b;
}

// Only widening is allowed: a Number column takes Integer and SmallInt fields and an Integer
// column takes SmallInt, but not the reverse. Other kinds must match exactly.
bool KindFits(FieldKind column, FieldKind field) {
    if (column == field)
        return true;
    const bool integer = field == FieldKind::Integer || field == FieldKind::SmallInt;
    if (column == FieldKind::Number)
        return integer;
    if (column == FieldKind::Integer)
        return field == FieldKind::SmallInt;
    return false;
}

std::string Shown(const Variant& value) {
    return value.IsNull() ? "nulo" : value.AsString();
}

// "col = :pN" or "col IS NULL", appending the value to `params` when one is bound.
void Match(std::string& sql, std::string_view column, const Variant& value,
           std::vector<Variant>& params) {
    sql += column;
    if (value.IsNull()) {
        sql += " IS NULL";
        return;
    }
    // The value is pushed before its number is taken, so numbers start at 1: the third value
    // becomes :p3.
    params.push_back(value);
    sql += " = :p" + std::to_string(params.size());
}

// The number comes from params and not from the text, so pieces of SQL built in separate strings
// can share one run of numbers.
void Bound(std::string& sql, const Variant& value, std::vector<Variant>& params) {
    params.push_back(value);
    sql += ":p" + std::to_string(params.size());
}

// The result points into the caller's vector and is good only while that stays unchanged; null
// means the column is not listed.
const DeltaValue* Find(const std::vector<DeltaValue>& values, std::string_view column) {
    for (const DeltaValue& v : values)
        if (v.column == column)
            return &v;
    return nullptr;
}

} // namespace

Variant DeltaRow::Value(std::string_view column, bool original) const {
    const PacketRow& row = Row();
    const std::vector<Variant>& values = original ? row.original : row.values;
    for (std::size_t c = 0; c < table_.columns.size(); ++c) {
        if (table_.columns[c].column != column)
            continue;
        const int field = fieldOf_[c];
        // Null stands both for a column the delta does not carry and for a row without values of
        // the kind asked for.
        if (field < 0 || static_cast<std::size_t>(field) >= values.size())
            return {};
        return values[static_cast<std::size_t>(field)];
    }
    return {};
}

Variant DeltaRow::Current(std::string_view column) const {
    return Value(column, false);
}

Variant DeltaRow::Original(std::string_view column) const {
    return Value(column, true);
}

std::string DeltaRow::Name() const {
    // An inserted row is named by its new key, other rows by the key as read, which is the one the
    // database knows: a row whose key changes from 3 to 5 is named with 3.
    const bool inserted = Op() == RowStatus::Inserted;
    std::string keys;
    for (const DeltaColumn& c : table_.columns) {
        if (!c.key)
            continue;
        keys += (keys.empty() ? "" : ", ") + std::string(c.column) + " = " +
                Shown(Value(c.column, !inserted));
    }
    std::string name(table_.table);
    // Without key columns the row is named by its place in the delta, counted from 1.
    return keys.empty() ? name + " (linha " + std::to_string(index_ + 1) + " da alteração)"
                        : name + " (" + keys + ")";
}

DeltaCounts ApplyDelta(Connection& db, const DataPacket& delta, const DeltaTable& table,
                       const DeltaOptions& options) {
    const std::string tableName(table.table);
    if (!delta.isDelta)
        throw MethodError("As alterações de " + tableName + " não vieram como delta.");
    // Which field of the delta each column reads, and whether the field is what the column holds.
    std::vector<int> fieldOf(table.columns.size(), -1);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const DeltaColumn& column = table.columns[c];
        const int field = delta.FieldIndex(std::string(column.field));
        if (field < 0) {
            // A key column may be absent from the delta only when the scope supplies its value;
            // otherwise nothing in the WHERE would pick out the row by that key.
            if (column.key && !Find(options.scope, column.column))
                throw MethodError("O delta de " + tableName + " não traz o campo " +
                                  std::string(column.field) + ", que identifica o registro.");
            // The column stays at -1, which keeps it out of the length check, the SET, the WHERE
            // and the mapped part of the INSERT.
            continue;
        }
        const FieldDef& def = delta.fields[static_cast<std::size_t>(field)];
        if (!KindFits(column.kind, def.kind))
            throw MethodError("O campo " + def.name + " do delta de " + tableName + " é " +
                              FieldKindName(def.kind) + "; a coluna " + std::string(column.column) +
                              " guarda " + FieldKindName(column.kind) + ".");
        fieldOf[c] = field;
    }

    DeltaCounts counts;
    std::vector<Variant> params;
    std::string sql;
    for (std::size_t r = 0; r < delta.rows.size(); ++r) {
        const PacketRow& row = delta.rows[r];
        // The view only refers to the table, the delta and fieldOf, so a check must not keep it
        // after returning.
        const DeltaRow view(table, delta, fieldOf, r);
        const bool hasCurrent = row.status != RowStatus::Deleted;
        const bool hasOriginal = row.status != RowStatus::Inserted;

        // Texts within their columns, and every row inside the scope, as read and as changed.
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const DeltaColumn& column = table.columns[c];
            if (fieldOf[c] < 0)
                continue;
            const Variant current = hasCurrent ? view.Current(column.column) : Variant();
            if (column.kind == FieldKind::Text && column.size > 0 && !current.IsNull() &&
                Utf8Length(current.TextRef()) > static_cast<std::size_t>(column.size))
                throw MethodError("O registro " + view.Name() + ": " + std::string(column.field) +
                                  " tem mais de " + std::to_string(column.size) + " caracteres.");
            if (const DeltaValue* scope = Find(options.scope, column.column)) {
                // Pass 0 tests the new value and pass 1 the value as read. Testing only the new
                // one would let a row of another plan be changed; testing only the old one would
                // let a row be moved out of the scope.
                for (int pass = 0; pass < 2; ++pass) {
                    const bool original = pass == 1;
                    if (original ? !hasOriginal : !hasCurrent)
                        continue;
                    const Variant value = original ? view.Original(column.column) : current;
                    if (!SameValue(value, scope->value))
                        throw MethodError("O registro " + view.Name() +
                                          " não pertence a esta "
                                          "chamada: " +
                                          std::string(column.column) + " = " + Shown(value) +
                                          ", e não " + Shown(scope->value) + "; nada foi gravado.");
                }
            }
        }
        // The check runs after the scope tests and before the row's own SQL, so rows earlier in
        // the delta are already applied in the transaction when it looks at this one.
        if (options.check)
            options.check(view);

        // What every statement of the row's kind matches on: the original of each mapped
        // column, and the scope's columns the delta does not carry.
        auto whereOriginal = [&] {
            // This appends to the sql and params of the moment, so it must run after the SET
            // values are bound: with two changed columns and two stamps, the first value matched
            // here is :p5.
            sql += " WHERE ";
            bool first = true;
            for (std::size_t c = 0; c < table.columns.size(); ++c) {
                if (fieldOf[c] < 0)
                    continue;
                sql += first ? "" : " AND ";
                first = false;
                Match(sql, table.columns[c].column, view.Original(table.columns[c].column), params);
            }
            for (const DeltaValue& scope : options.scope) {
                bool carried = false;
                for (std::size_t c = 0; c < table.columns.size(); ++c)
                    carried =
                        carried || (fieldOf[c] >= 0 && table.columns[c].column == scope.column);
                // A carried scope column was already matched by its original value, which the
                // scope test above found equal to the scope's.
                if (carried)
                    continue;
                sql += first ? "" : " AND ";
                first = false;
                Match(sql, scope.column, scope.value, params);
            }
        };

        // Each row's statement numbers its parameters from :p1 again.
        params.clear();
        long long affected = 0;
        try {
            switch (row.status) {
            case RowStatus::Inserted: {
                std::string values;
                sql = "INSERT INTO " + tableName + " (";
                // Grows the column list and the value list in step, so that each value stands
                // under its column; an empty value list marks the first column.
                auto add = [&](std::string_view column, const Variant& value) {
                    if (!values.empty()) {
                        sql += ", ";
                        values += ", ";
                    }
                    sql += column;
                    Bound(values, value, params);
                };
                for (std::size_t c = 0; c < table.columns.size(); ++c)
                    if (fieldOf[c] >= 0)
                        add(table.columns[c].column, view.Current(table.columns[c].column));
                for (const DeltaValue& scope : options.scope) {
                    bool carried = false;
                    for (std::size_t c = 0; c < table.columns.size(); ++c)
                        carried =
                            carried || (fieldOf[c] >= 0 && table.columns[c].column == scope.column);
                    if (!carried)
                        add(scope.column, scope.value);
                }
                // Stamps are added without asking whether the delta carries them, so a stamp
                // column should not also be mapped or in the scope.
                for (const DeltaValue& stamp : options.stamp)
                    add(stamp.column, stamp.value);
                sql += ") VALUES (" + values + ")";
                affected = db.Exec(sql, params);
                ++counts.inserted;
                break;
            }
            case RowStatus::Modified: {
                std::string set;
                for (std::size_t c = 0; c < table.columns.size(); ++c) {
                    if (fieldOf[c] < 0)
                        continue;
                    const std::string_view column = table.columns[c].column;
                    const Variant current = view.Current(column);
                    // Only changed columns enter the SET: a quantity going from 2 to 3 beside an
                    // untouched text gives one assignment, bound as :p1.
                    if (SameValue(current, view.Original(column)))
                        continue;
                    set += (set.empty() ? "" : ", ") + std::string(column) + " = ";
                    Bound(set, current, params);
                }
                if (set.empty()) {
                    // Nothing changed: the row must still be as read, and stays untouched.
                    sql = "SELECT COUNT(*) FROM " + tableName;
                    whereOriginal();
                    // The count stands in for the number of affected rows, so the stale and
                    // ambiguous tests below cover this row too. It still adds to counts.updated.
                    affected = db.Value(sql, params, FieldKind::Integer).AsInteger();
                } else {
                    // The stamp comes only with a real change, so a row sent back as it was keeps
                    // its earlier operator and time.
                    for (const DeltaValue& stamp : options.stamp) {
                        set += ", " + std::string(stamp.column) + " = ";
                        Bound(set, stamp.value, params);
                    }
                    sql = "UPDATE " + tableName + " SET " + set;
                    whereOriginal();
                    affected = db.Exec(sql, params);
                }
                ++counts.updated;
                break;
            }
            case RowStatus::Deleted:
                sql = "DELETE FROM " + tableName;
                whereOriginal();
                affected = db.Exec(sql, params);
                ++counts.deleted;
                break;
            case RowStatus::Unmodified:
                throw MethodError("O registro " + view.Name() + " não traz o que mudou nele.");
            }
        } catch (const EStoreError& e) {
            // Raised again as the same type with the row's name in front, so callers can still
            // tell a database failure from a refusal.
            throw EStoreError("O registro " + view.Name() + ": " + e.Message());
        }
        // For example, a row read with quantity 2 and since saved by someone else with 3 no longer
        // matches the WHERE on 2. A row that was deleted ends here as well.
        if (affected == 0)
            throw MethodError("O registro " + view.Name() +
                              " foi alterado ou excluído por outro usuário depois de lido: "
                              "recarregue os dados e refaça a alteração. Nada foi gravado.");
        // By now the statement has already changed every row it matched; only the caller's
        // rollback after this exception undoes that.
        if (affected > 1)
            throw MethodError("O registro " + view.Name() + " não identifica um só registro (" +
                              std::to_string(affected) + " encontrados); nada foi gravado.");
    }
    return counts;
}

} // namespace appserver
