/*
 * Finds a received query text in an index built once, under a key that ignores blank runs, and
 * runs the server's stored copy of the match. RunQuery resolves the dialect and the text to a
 * ShippedStatement. RunStatement then makes the session read-only, checks the parameters, checks
 * the rights with the checked values, and binds one value per occurrence, in that order. The index
 * is the only state the calls share and does not change once built, so the pointers handed out
 * from it stay valid. Refusals leave as MethodError, and database errors from the query itself as
 * EStoreError.
 */
#include "appserver/methods_query.h"

#include <soci/soci.h>

#include <algorithm>
#include <map>
#include <optional>

#include "appserver/branch_rights.h"
#include "appserver/log_text.h"
#include "appserver/store.h"
#include "platform/sql/dialect.h"
#include "platform/sql/query_rows.h"

namespace appserver {

namespace {

constexpr const char* method = "AbreConsulta";

// One report's code and SQL text. The code only serves to build the statement's name, "relatório "
// followed by the code.
struct ReportStatement {
    const char* code;
    const char* text;
};
// The statements of the shipped report definitions, written by the build from reports/*.json.
constexpr ReportStatement reportStatements[] = {
#include "shipped_reports.inc"
};

// Changes the letters a to z only, whatever the locale; accented letters stay as they are.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Null reads as empty text, and only blanks at the end go, so that a padded code such as "01  "
// compares equal to "01".
std::string RightTrimmed(const Variant& value) {
    std::string text = value.IsNull() ? std::string() : value.AsString();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// byKey holds positions in list. The dialect is part of the key, so one text may stand once for
// each dialect.
struct Index {
    std::vector<ShippedStatement> list;
    std::map<std::pair<std::string, contract::SqlText>, std::size_t> byKey;
};

// Built by the first call that needs it; the language makes concurrent first calls wait for that
// one build.
const Index& Statements() {
    static const Index index = [] {
        Index built;
        for (const contract::Statement& s : contract::Statements) {
            std::vector<FieldDef> fields;
            for (const contract::Field& f : s.fields)
                fields.push_back({f.name, f.kind, f.size});
            built.list.push_back(MakeStatement(s.query, s.dialect, s.text, std::move(fields),
                                               s.sessionOperator ? s.sessionOperator : ""));
        }
        // A report declares no fields and no session operator, so CheckRights tests only its
        // branch parameters.
        for (const ReportStatement& r : reportStatements)
            built.list.push_back(MakeStatement(std::string("relatório ") + r.code,
                                               contract::SqlText::Default, r.text, {}, ""));
        // emplace keeps the first entry of a key: when two texts differ only in blanks, the
        // earlier in the list is the one found, and the contract's come before the reports'.
        for (std::size_t i = 0; i < built.list.size(); ++i)
            built.byKey.emplace(std::pair(StatementKey(built.list[i].text), built.list[i].dialect),
                                i);
        return built;
    }();
    return index;
}

// The statement runs read-only whatever it says: PostgreSQL's transaction is made read-only,
// SQLite's connection refuses writes until the statement is done.
class ReadOnlyScope {
public:
    // On PostgreSQL the setting ends with the transaction, so there is nothing to undo; the call's
    // transaction must already be open for it to take effect.
    explicit ReadOnlyScope(Connection& db) : session_(db.Session()) {
        if (db.dialect().backend == atesql::SqlBackend::PostgreSQL) {
            session_ << "SET TRANSACTION READ ONLY";
            return;
        }
        if (db.Value("PRAGMA query_only", {}, FieldKind::Integer).AsInteger() == 0) {
            session_ << "PRAGMA query_only=1";
            restore_ = true;
        }
    }
    // Runs also when a check or the query throws, so the connection does not stay closed to
    // writes. An exception leaving a destructor would end the process, hence the catch.
    ~ReadOnlyScope() {
        if (!restore_)
            return;
        try {
            session_ << "PRAGMA query_only=0";
        } catch (...) {
            // A connection that cannot take a pragma fails its next call, which replaces it.
        }
    }
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

private:
    soci::session& session_;
    bool restore_ = false;
};

// Null counts as a scalar: a parameter may be given as null, which is not the same as leaving it
// out.
bool Scalar(const Variant& value) {
    switch (value.Type()) {
    case VarType::Array:
    case VarType::Packet:
        return false;
    default:
        return true;
    }
}

// PARAMETROS as one value per name, checked against the names the statement uses.
std::map<std::string, Variant> Parameters(const Variant& given, const ShippedStatement& s) {
    // A null list is an empty one, which passes only for a statement without parameters.
    const std::string prefix = std::string(method) + ": ";
    std::map<std::string, Variant> values;
    if (!given.IsNull()) {
        if (given.Type() != VarType::Array)
            throw MethodError(prefix + "os parâmetros devem ser uma lista de pares [nome, valor].");
        for (const Variant& pair : given.AsArray()) {
            if (pair.Type() != VarType::Array || pair.AsArray().size() != 2 ||
                pair.AsArray()[0].Type() != VarType::Text)
                throw MethodError(prefix +
                                  "cada parâmetro deve ser um par [nome, valor], o nome um texto.");
            // The search below is exact, so the prepared names must be in upper case; "cdfilial"
            // from the caller then finds CDFILIAL.
            const std::string name = Upper(pair.AsArray()[0].AsString());
            const Variant& value = pair.AsArray()[1];
            if (std::find(s.prepared.names.begin(), s.prepared.names.end(), name) ==
                s.prepared.names.end())
                throw MethodError(prefix + "a consulta não tem o parâmetro " + Excerpt(name) + ".");
            if (!Scalar(value))
                throw MethodError(prefix + "o parâmetro " + name +
                                  " deve ser um texto, um número, uma data ou nulo.");
            // Names are compared after Upper, so "cdfilial" and "CDFILIAL" in one list are a
            // repetition and are refused.
            if (!values.emplace(name, value).second)
                throw MethodError(prefix + "o parâmetro " + name + " foi dado duas vezes.");
        }
    }
    // Once this passes, values holds exactly the statement's names, which lets the later steps use
    // at().
    for (const std::string& name : s.prepared.names)
        if (!values.count(name))
            throw MethodError(prefix + "falta o valor do parâmetro " + name + ".");
    return values;
}

// Expects the complete map Parameters returns. A branch is recognised by its parameter's name
// alone, and each one given is checked.
void CheckRights(CallContext& call, const ShippedStatement& s,
                 const std::map<std::string, Variant>& values) {
    for (const auto& [name, value] : values) {
        const bool branch = std::any_of(std::begin(contract::BranchParameters),
                                        std::end(contract::BranchParameters),
                                        [&](const char* b) { return name == b; });
        if (!branch)
            continue;
        const std::string code = RightTrimmed(value);
        // An empty branch names none (the queries then list every branch there is), and a
        // branch that does not exist has no rows to show: the screen then says it is unknown.
        if (!code.empty() && !MayWorkAt(call.db, call.operatorCode, code) &&
            !call.db
                 .Value("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :f", {code}, FieldKind::Text)
                 .IsNull())
            throw MethodError(BranchRefusal(call.operatorCode, code));
    }
    if (!s.sessionOperator.empty()) {
        // sessionOperator must be one of the statement's parameters, spelled as in the map, or
        // at() throws.
        const std::string given = RightTrimmed(values.at(s.sessionOperator));
        if (given != call.operatorCode)
            throw MethodError(std::string(method) + ": o operador informado (" + s.sessionOperator +
                              " = \"" + Excerpt(given) + "\") não é o operador da sessão (" +
                              call.operatorCode + ").");
    }
}

// Arguments are the text, the dialect's name, the parameters and a packet. An unknown dialect is
// refused before the text is looked up.
Variant RunQuery(CallContext& call) {
    const std::string dialectName = call.Text(1);
    std::optional<contract::SqlText> dialect;
    if (dialectName == "SQL")
        dialect = contract::SqlText::Default;
    else if (dialectName == "SQL_ORACLE")
        dialect = contract::SqlText::Oracle;
    else
        throw MethodError(std::string(method) +
                          ": o dialeto deve ser \"SQL\" ou \"SQL_ORACLE\", "
                          "não \"" +
                          Excerpt(dialectName) + "\".");
    const std::string text = call.args[0].IsNull() ? std::string() : call.args[0].AsString();
    const ShippedStatement* statement = FindStatement(text, *dialect);
    if (!statement)
        throw MethodError("Consulta recusada: o servidor de aplicação só executa as consultas "
                          "que o sistema traz, e esta não é uma delas (" +
                          Excerpt(text) + ").");
    std::vector<FieldDef> fields;
    // Only the packet's field definitions are used, not its rows; with a null the list stays
    // empty.
    if (!call.args[3].IsNull())
        fields = call.args[3].AsPacket().fields;
    return Variant(RunStatement(call, *statement, call.args[2], fields));
}

} // namespace

ShippedStatement MakeStatement(std::string query, contract::SqlText dialect, std::string text,
                               std::vector<FieldDef> fields, std::string sessionOperator) {
    ShippedStatement s;
    s.query = std::move(query);
    s.dialect = dialect;
    s.text = std::move(text);
    // Prepared from s.text because the argument has been moved from by now.
    s.prepared = PrepareSql(s.text, dialect == contract::SqlText::Default);
    s.fields = std::move(fields);
    s.sessionOperator = std::move(sessionOperator);
    return s;
}

DataPacket RunStatement(CallContext& call, const ShippedStatement& s, const Variant& parameters,
                        const std::vector<FieldDef>& fields) {
    // Declared first, so the queries of CheckRights run read-only too and the scope ends after the
    // rows are read.
    ReadOnlyScope readOnly(call.db);
    const std::map<std::string, Variant> values = Parameters(parameters, s);
    CheckRights(call, s, values);
    // Values go by position: with the occurrences A, B, A three are bound, the first and the last
    // the same.
    std::vector<Variant> bound;
    bound.reserve(s.prepared.occurrences.size());
    for (const std::string& name : s.prepared.occurrences)
        bound.push_back(values.at(name));
    try {
        return atesql::QueryRows(call.db.Session(), s.prepared.text, bound, fields);
    } catch (const soci::soci_error& e) {
        throw EStoreError(atesql::SociMessage(e));
    }
}

const std::vector<ShippedStatement>& ShippedStatements() {
    return Statements().list;
}

// Letter case is kept. For example "  SELECT  A\n FROM T " gives "SELECT A FROM T", and a text of
// blanks alone gives an empty key.
std::string StatementKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    bool blank = false; // a blank run waits to be written before the next character
    std::size_t pos = 0;
    // The pending blank is written only between two parts, which is what drops blanks at the start
    // and at the end.
    auto put = [&](std::string_view part) {
        if (blank && !key.empty())
            key += ' ';
        blank = false;
        key.append(part);
    };
    while (pos < text.size()) {
        const char c = text[pos];
        std::size_t end = pos + 1;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            ++pos;
            continue;
        }
        if (c == '\'' || c == '"') {
            // A quoted run as it is; a doubled quote stays inside.
            while (end < text.size()) {
                // In 'a''b' the doubled quote is stepped over and the run ends at the last one; a
                // quote never closed takes the rest of the text.
                if (text[end] == c) {
                    if (end + 1 < text.size() && text[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == '-' && pos + 1 < text.size() && text[pos + 1] == '-') {
            // A line comment with the line break that ends it.
            end = text.find('\n', pos);
            // The break stays in the key because it decides what is commented out: "-- x" followed
            // by SELECT on the next line must not equal "-- x SELECT" on one line.
            end = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
            end = text.find("*/", pos + 2);
            end = end == std::string_view::npos ? text.size() : end + 2;
        }
        put(text.substr(pos, end - pos));
        pos = end;
    }
    return key;
}

// The pointer leads into the shared index; callers neither free it nor change what it points to.
const ShippedStatement* FindStatement(std::string_view text, contract::SqlText dialect) {
    const Index& index = Statements();
    auto it = index.byKey.find({StatementKey(text), dialect});
    return it == index.byKey.end() ? nullptr : &index.list[it->second];
}

void RegisterQueries(MethodRegistry& registry) {
    const contract::Method& m = contract::AbreConsulta;
    registry.Add({m.name, {m.args.begin(), m.args.end()}, false, &RunQuery});
}

} // namespace appserver
