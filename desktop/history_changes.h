#pragma once
// What one entry of a plan's change history did, read from the text the server recorded with
// it: one change per row written, each with its table, whether the row was included, altered
// or deleted, and its columns before and after, as texts to show.
//
//   [{"table": "PREVISAOPAX", "before": {"CDCLASSE": "01", "QTTOTPAXAT": 150, ...},
//     "after": {...}}, ...]          before null for an inclusion, after null for a deletion
//
// The columns of the plan's key (branch, airline, flight, segment, plan date) are left out: the
// window shows the history of one plan.
#include <QString>

#include <string>
#include <vector>

struct THistoryColumn {
    QString name;
    QString before, after; // empty for no value, and on the side the row did not exist
    bool changed = false;
};

struct THistoryRowChange {
    enum class Kind { Inserted, Updated, Deleted };
    QString table;
    Kind kind = Kind::Updated;
    // Which row it was ("classe 01 · item 3 · serviço S001"); empty when the row has none of
    // the columns that tell rows of a plan apart.
    QString identity;
    // Every column of an inclusion or a deletion that had a value; of an alteration, the ones
    // whose value changed.
    std::vector<THistoryColumn> columns;
};

// Raises Exception naming what is wrong when the text is not such a list.
std::vector<THistoryRowChange> ReadHistoryChanges(const std::string& json);

// "Previsão de pax" for "SetPrevisaoPax"; the method's own name for one it does not know.
QString HistoryMethodText(const std::string& method);
// "Previsão de pax" for "PREVISAOPAX"; the table's own name for one it does not know.
QString HistoryTableText(const QString& table);
// "incluído", "alterado", "excluído".
QString HistoryKindText(THistoryRowChange::Kind kind);
