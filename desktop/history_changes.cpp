/*
 * Turns the JSON text of one history entry into row changes ready to show. ReadHistoryChanges
 * parses the list and hands each element to ReadChange, which reads both sides into ordered
 * columns, derives the kind from which side is present, names the row and keeps the columns worth
 * showing. A text with the wrong structure ends in Malformed, so the caller gets the whole list or
 * an Exception, never part of it. The lookups at the end turn recorded names and kinds into
 * Portuguese texts.
 */
#include "desktop/history_changes.h"

#include <simdjson.h>

#include <algorithm>
#include <utility>

#include "platform/data/exceptions.h"
#include "platform/data/json_codec.h"
#include "platform/data/variant.h"

namespace {

struct TNamed {
    const char* name;
    const char* text;
};

// The plan's writes, by the method the server recorded.
const TNamed methodTexts[] = {
    {"SetPrevisaoPax", "Previsão de pax"},
    {"CancelClasseServPlano", "Cancelamento dos serviços da classe"},
    {"DelClasseServPlano", "Exclusão da classe"},
    {"SetServPlano", "Serviços do plano"},
    {"ExcluiServico", "Exclusão de serviço"},
    {"SetPlanoVoo", "Dados do vôo"},
    {"CancelaPlanoVoo", "Cancelamento do vôo"},
    {"CancelaHandMisc", "Troca de equipamento: serviços da configuração"},
    {"DelPlanoVoo", "Exclusão do vôo"},
    {"RegerarVoo", "Regeração dos serviços do plano"},
};

const TNamed tableTexts[] = {
    {"PREVISAOPAX", "Previsão de pax"},
    {"LOGPREVPAX", "Histórico da previsão de pax"},
    {"SERVPLANO", "Serviço do plano"},
    {"PLANOVOO", "Dados do vôo"},
};

// The columns that tell a plan's rows apart, with how the row is named by them.
const TNamed identityColumns[] = {
    {"CDCLASSE", "classe"},
    {"NRITEMPLANSP", "item"},
    {"CDSERVICO", "serviço"},
};

// The match is exact and case-sensitive. A name listed here never reaches the columns of a change,
// even when its value differs between the two sides.
bool PlanKeyColumn(std::string_view name) {
    for (const char* key : {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV"})
        if (name == key)
            return true;
    return false;
}

[[noreturn]] void Malformed(const std::string& what) {
    throw Exception("As alterações registradas não puderam ser lidas: " + what + ".");
}

// Messages count changes from one: index 0 is reported as "1".
std::string Nth(std::size_t index) {
    return std::to_string(index + 1);
}

// A row's columns in the order the server wrote them, each value as the protocol reads it.
using TColumns = std::vector<std::pair<std::string, Variant>>;

// Keys and values are copied out of the parsed document, so the columns do not depend on the
// parser's buffers.
TColumns ReadRow(simdjson::dom::element side, std::size_t index) {
    simdjson::dom::object object;
    if (side.get_object().get(object))
        Malformed("uma linha da alteração " + Nth(index) + " não é um objeto");
    TColumns columns;
    for (auto member : object) {
        Variant value;
        try {
            value = VariantFromJson(member.value);
        } catch (const std::exception&) {
            // A value VariantFromJson refuses is kept as its compact JSON text, so one odd column
            // does not make the whole entry unreadable.
            value = Variant(std::string(simdjson::minify(member.value)));
        }
        columns.emplace_back(std::string(member.key), std::move(value));
    }
    return columns;
}

// The pointer leads into the given columns and lasts as long as they do. nullptr means the column
// is absent, which is not the same as present with a null value.
const Variant* Find(const TColumns& columns, const std::string& name) {
    for (const auto& [column, value] : columns)
        if (column == name)
            return &value;
    return nullptr;
}

// A value as the screens show it: dates dd/mm/yyyy hh:nn:ss, numbers with the decimal comma,
// yes or no in words.
QString ValueText(const Variant* value) {
    if (!value || value->IsNull())
        return {};
    if (value->Type() == VarType::Bool)
        return QString::fromUtf8(value->AsBool() ? "sim" : "não");
    std::string text = value->AsString();
    // Only doubles get the comma: 12.5 becomes "12,5", while a dot inside a text value stays.
    if (value->Type() == VarType::Double)
        std::replace(text.begin(), text.end(), '.', ',');
    return QString::fromStdString(text);
}

// Compares values, not shown texts. Numbers match across types, so an integer 150 equals a double
// 150.0; other values need the same type and text. A column present on one side only counts as
// different, even if its value is null and both texts come out empty.
bool SameValue(const Variant* a, const Variant* b) {
    if (!a || !b)
        return !a && !b;
    if (a->IsNumeric() && b->IsNumeric())
        return a->AsDouble() == b->AsDouble();
    return a->Type() == b->Type() && a->AsString() == b->AsString();
}

THistoryRowChange ReadChange(simdjson::dom::element element, std::size_t index) {
    simdjson::dom::object change;
    if (element.get_object().get(change))
        Malformed("a alteração " + Nth(index) + " não é um objeto");
    THistoryRowChange row;
    std::string_view table;
    // A missing key, a value that is not a string and an empty name all end here, because simdjson
    // carries the lookup error through to get().
    if (change["table"].get_string().get(table) || table.empty())
        Malformed("a alteração " + Nth(index) + " não diz a tabela");
    row.table = QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size()));
    // Reads one side and tells whether the row existed there. An absent key counts as null; any
    // other value that is not an object is refused by ReadRow.
    auto side = [&](const char* name, TColumns& columns) {
        simdjson::dom::element value;
        if (change[name].get(value) || value.is_null())
            return false;
        columns = ReadRow(value, index);
        return true;
    };
    TColumns before, after;
    const bool hasBefore = side("before", before);
    const bool hasAfter = side("after", after);
    if (!hasBefore && !hasAfter)
        Malformed("a alteração " + Nth(index) + " não tem a linha antes nem depois");
    // At least one side exists by now, so a missing before means an inclusion, a missing after a
    // deletion, and both present an alteration.
    row.kind = !hasBefore  ? THistoryRowChange::Kind::Inserted
               : !hasAfter ? THistoryRowChange::Kind::Deleted
                           : THistoryRowChange::Kind::Updated;

    // An altered row is named by its new values; only a deletion falls back to the old ones. With
    // CDCLASSE "01" and no other identity column the name is just "classe 01".
    const TColumns& stored = hasAfter ? after : before;
    for (const TNamed& identity : identityColumns) {
        const QString shown = ValueText(Find(stored, identity.name));
        if (shown.isEmpty())
            continue;
        if (!row.identity.isEmpty())
            row.identity += QString::fromUtf8(" · ");
        row.identity += QString::fromUtf8(identity.text) + " " + shown;
    }

    // The row's columns: those of the row before, then any the row after added.
    std::vector<std::string> names;
    for (const TColumns* columns : {&before, &after})
        for (const auto& [name, value] : *columns)
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    for (const std::string& name : names) {
        if (PlanKeyColumn(name))
            continue;
        const Variant* was = hasBefore ? Find(before, name) : nullptr;
        const Variant* is = hasAfter ? Find(after, name) : nullptr;
        THistoryColumn column;
        column.name = QString::fromStdString(name);
        column.before = ValueText(was);
        column.after = ValueText(is);
        // In an inclusion or a deletion each column counts as changed, since one side has no row
        // to compare with.
        column.changed = row.kind != THistoryRowChange::Kind::Updated || !SameValue(was, is);
        // Altering QTTOTPAXAT from 150 to 162 keeps that column and drops the equal ones, so an
        // alteration can end with no columns. Inclusions and deletions drop only the columns
        // without text.
        const bool shown = row.kind == THistoryRowChange::Kind::Updated
                               ? column.changed
                               : !(column.before.isEmpty() && column.after.isEmpty());
        if (shown)
            row.columns.push_back(std::move(column));
    }
    return row;
}

} // namespace

std::vector<THistoryRowChange> ReadHistoryChanges(const std::string& json) {
    // The elements read below are views into this parser's memory, so it has to outlive the loop.
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    if (auto error = parser.parse(json).get(document))
        Malformed(std::string(simdjson::error_message(error)));
    simdjson::dom::array list;
    if (document.get_array().get(list))
        Malformed("o texto não é uma lista");
    std::vector<THistoryRowChange> changes;
    std::size_t index = 0;
    for (simdjson::dom::element element : list)
        changes.push_back(ReadChange(element, index++));
    return changes;
}

QString HistoryMethodText(const std::string& method) {
    for (const TNamed& named : methodTexts)
        if (method == named.name)
            return QString::fromUtf8(named.text);
    return QString::fromStdString(method);
}

QString HistoryTableText(const QString& table) {
    for (const TNamed& named : tableTexts)
        if (table == QLatin1String(named.name))
            return QString::fromUtf8(named.text);
    return table;
}

// Without a default label a compiler can warn when a new Kind is not handled; Updated leaves the
// switch for the final return.
QString HistoryKindText(THistoryRowChange::Kind kind) {
    switch (kind) {
    case THistoryRowChange::Kind::Inserted:
        return QString::fromUtf8("incluído");
    case THistoryRowChange::Kind::Deleted:
        return QString::fromUtf8("excluído");
    case THistoryRowChange::Kind::Updated:
        break;
    }
    return QString::fromUtf8("alterado");
}
