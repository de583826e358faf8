/*
 * Reads a plan's flight row, delivery numbers and service rows for the methods that maintain a
 * flight. The queries are tied to one plan by PlanKeyWhere together with key.Values(), and RowsOf
 * turns a packet into rows of name and value pairs. RequireFlightRow builds on ReadFlightRow and
 * turns a missing row into a MethodError. Nothing here writes to the database.
 */
#include "appserver/flight_plan.h"

#include "appserver/store.h"

namespace appserver {

// ReadFlightRow builds its SELECT from this list, so a column added here also enters the query and
// the rows it returns.
const std::vector<FieldDef> FlightColumns = {
    {"CDEQUIP", FieldKind::Text, 4},       {"SGPREFIXO", FieldKind::Text, 10},
    {"CDPOSPISTAPV", FieldKind::Text, 15}, {"HRPREVDECPV", FieldKind::Text, 4},
    {"HRPREVPOUPV", FieldKind::Text, 4},   {"QTHRKDTCARPV", FieldKind::Text, 4},
    {"QTHRKDTDESPV", FieldKind::Text, 4},  {"IDSITABASPV", FieldKind::Text, 1},
    {"DTHRABASTPV", FieldKind::DateTime},  {"DTHRCANCPV", FieldKind::DateTime},
    {"TXOBSUSRPV", FieldKind::Text, 400},
};

const char* const CancelledFlightText = "Manuteção não permitida. O vôo está cancelado.";
const char* const AlreadyCancelledText = "Manuteção não permitida. O vôo já está cancelado.";

// Pairs names and values by position: each row must hold at least as many values as the packet has
// fields, in the same order.
std::vector<RowValues> RowsOf(const DataPacket& packet) {
    std::vector<RowValues> rows;
    for (const PacketRow& r : packet.rows) {
        RowValues row;
        for (std::size_t i = 0; i < packet.fields.size(); ++i)
            row.emplace_back(packet.fields[i].name, r.values[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<RowValues> ReadFlightRow(Connection& db, const PlanKey& key) {
    std::vector<FieldDef> fields = FlightColumns;
    fields.push_back({"CDUSRRESPPV", FieldKind::Text, 12});
    fields.push_back({"DTHRALTPV", FieldKind::DateTime});
    std::string list;
    for (const FieldDef& f : fields)
        list += (list.empty() ? "" : ", ") + f.name;
    // The same list gives the SELECT its columns and Query its field definitions, so the two can't
    // drift apart in order or number.
    std::vector<RowValues> rows = RowsOf(db.Query(
        "SELECT " + list + " FROM PLANOVOO WHERE " + PlanKeyWhere(), key.Values(), fields));
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// Names are compared exactly, case included. A misspelt column gives the same empty Variant as an
// absent one, not an error.
Variant ValueOf(const RowValues& row, const std::string& column) {
    for (const auto& [name, value] : row)
        if (name == column)
            return value;
    return {};
}

RowValues RequireFlightRow(Connection& db, const PlanKey& key) {
    std::optional<RowValues> row = ReadFlightRow(db, key);
    if (!row) {
        // The text tells the user that nothing was stored, so callers have to run this check
        // before their first write.
        throw MethodError("Não há dados de vôo para o plano " + key.airline + " " + key.flight +
                          "/" + key.segment + " deste dia: recarregue os dados. Nada foi gravado.");
    }
    return std::move(*row);
}

std::vector<long long> PlanDeliveries(Connection& db, const PlanKey& key) {
    DataPacket rows =
        db.Query("SELECT NRDELIVERY FROM DELIVERY WHERE " + PlanKeyWhere() + " ORDER BY NRDELIVERY",
                 key.Values(), {{"NRDELIVERY", FieldKind::Integer, 0}});
    std::vector<long long> numbers;
    for (const PacketRow& r : rows.rows)
        numbers.push_back(r.values[0].AsInteger());
    return numbers;
}

bool PlanProductionStarted(Connection& db, const PlanKey& key) {
    // COUNT(*) without grouping yields one row even when no delivery matches, so a plan without
    // deliveries compares 0 > 0 and gives false.
    return db.Value("SELECT COUNT(*) FROM DELIVERY WHERE " + PlanKeyWhere() +
                        " AND IDPRODINIDL = 'S'",
                    key.Values(), FieldKind::Integer)
               .AsInteger() > 0;
}

std::vector<RowValues> ReadServiceRows(Connection& db, const PlanKey& key,
                                       const std::string& condition) {
    static const std::vector<FieldDef> fields = {
        {"NRITEMPLANSP", FieldKind::Integer, 0},  {"CDCLASSE", FieldKind::Text, 4},
        {"CDSERVICO", FieldKind::Text, 10},       {"IDSITSERSP", FieldKind::Text, 1},
        {"QTSESOLICSP", FieldKind::Number, 0},    {"NRDELIVERY", FieldKind::Integer, 0},
        {"DTHRCANCSESP", FieldKind::DateTime, 0}, {"CDUSRRESPSP", FieldKind::Text, 12},
    };
    std::string list;
    for (const FieldDef& f : fields)
        list += (list.empty() ? "" : ", ") + f.name;
    // The condition goes into the SQL as it is, behind AND; an OR in it needs its own parentheses,
    // or it would reach rows of other plans. It can't bring parameters of its own, as only the
    // key's values are passed.
    return RowsOf(db.Query("SELECT " + list + " FROM SERVPLANO WHERE " + PlanKeyWhere() +
                               (condition.empty() ? "" : " AND " + condition) +
                               " ORDER BY NRITEMPLANSP",
                           key.Values(), fields));
}

} // namespace appserver
