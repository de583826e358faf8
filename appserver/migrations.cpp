#include "appserver/migrations.h"

#include <soci/soci.h>

#include <string>

#include "appserver/schema.h"
#include "appserver/store.h"
#include "platform/data/clock.h"

namespace appserver {

namespace {

// A trigger function of migration 8: a new version for each plan of the rows `keys` selects
// (plan key columns) from the statement's transition tables.
std::string PlanVersionsFunction(const char* name, const char* keys) {
    return std::string("CREATE FUNCTION ") + name + R"(() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO VERSAOPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRVERSAO)
    SELECT K.CDFILIAL, K.CDCIA, K.NRVOO, K.CDTRECHO, K.DTHRPLAVOOPV, nextval('SQVERSAOLEITURA')
    FROM ()" +
           keys + R"() K
    ON CONFLICT (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV)
    DO UPDATE SET NRVERSAO = EXCLUDED.NRVERSAO;
    RETURN NULL;
END
$$)";
}

#define ATE_PLAN_KEY "CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV"
const std::string planosInseridos =
    PlanVersionsFunction("ATE_PLANOS_INSERIDOS", "SELECT DISTINCT " ATE_PLAN_KEY " FROM NOVAS");
const std::string planosExcluidos =
    PlanVersionsFunction("ATE_PLANOS_EXCLUIDOS", "SELECT DISTINCT " ATE_PLAN_KEY " FROM ANTIGAS");
const std::string planosAlterados =
    PlanVersionsFunction("ATE_PLANOS_ALTERADOS", "SELECT " ATE_PLAN_KEY " FROM ANTIGAS UNION "
                                                 "SELECT " ATE_PLAN_KEY " FROM NOVAS");
#undef ATE_PLAN_KEY

// Adding a table or a column is one entry here: its version, what it adds, its statements.
const std::vector<Migration> migrations = {
    {2,
     "stored answers of write calls",
     {
         // The answer of a write call by the operator and the request id the client gave it,
         // so that the call sent again is answered without running twice (stored_answers.h).
         {R"(CREATE TABLE RESPCHAMADA (
                CDOPERADOR VARCHAR(12) NOT NULL,
                IDREQUISICAO VARCHAR(64) NOT NULL,
                NMMETODO VARCHAR(40) NOT NULL,
                DTHRINC TIMESTAMP NOT NULL,
                TXRESPOSTA TEXT,
                PRIMARY KEY (CDOPERADOR, IDREQUISICAO)))"},
         {"CREATE INDEX IXRESPCHAMADA_DATA ON RESPCHAMADA (DTHRINC)"},
     }},
    {3,
     "supervisor releases, wrong supervisor passwords, the plans' change history",
     {
         // A supervisor's release of a locked plan for one session: who released it (CDOPERLIB),
         // for which operator's session, when. It holds for the action under way (releases.h).
         {R"(CREATE TABLE LIBERAPLANO (
        CDSESSAO VARCHAR(64) NOT NULL,
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        CDOPERLIB VARCHAR(12) NOT NULL REFERENCES OPERADOR,
        CDOPERADOR VARCHAR(12) NOT NULL,
        DTHRLIB TIMESTAMP NOT NULL,
        PRIMARY KEY (CDSESSAO, CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV)))"},
         // Wrong supervisor passwords in a row, per typed operator code (IDCHAVE "O") and per
         // session ("S"); the next check waits longer after each.
         {R"(CREATE TABLE FALHASENHA (
        IDCHAVE VARCHAR(1) NOT NULL,
        CDCHAVE VARCHAR(64) NOT NULL,
        NRFALHAS INTEGER NOT NULL,
        DTHRFALHA TIMESTAMP NOT NULL,
        PRIMARY KEY (IDCHAVE, CDCHAVE)))"},
         // One entry per write of a plan: the method, the session's operator, the supervisor whose
         // release allowed it (null when the plan was not locked), and TXALTERACAO, a JSON array of
         // {"table", "before", "after"} per changed row (before null for an insert, after null for
         // a delete). NRSEQHIST counts the plan's entries from 1.
         {R"(CREATE TABLE HISTPLANO (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        NRSEQHIST INTEGER NOT NULL,
        NMMETODO VARCHAR(40) NOT NULL,
        CDOPERADOR VARCHAR(12) NOT NULL,
        CDOPERLIB VARCHAR(12),
        DTHRHIST TIMESTAMP NOT NULL,
        TXALTERACAO TEXT NOT NULL,
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRSEQHIST)))"},
     }},
    {4,
     "the branches each operator may work at",
     {
         // A session opens only at one of an operator's branches, and a call that names another
         // branch is refused (branch_rights.h).
         {R"(CREATE TABLE OPERFILIAL (
                CDOPERADOR VARCHAR(12) NOT NULL REFERENCES OPERADOR,
                CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL,
                PRIMARY KEY (CDOPERADOR, CDFILIAL)))"},
         // Operators of a database from before the rights keep what they had: every branch.
         // Narrowing them is the administrator's (ate-appserver's operator command).
         {"INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) SELECT O.CDOPERADOR, F.CDFILIAL "
          "FROM OPERADOR O, FILIAL F"},
     }},
    {5,
     "financial indexes and proportional prices",
     {
         // The financial index of a day: local currency units per US dollar. The generation
         // converts the price of a service priced in one currency only (service_prices.h).
         {R"(CREATE TABLE INDICEFIN (
                DTINDICE TIMESTAMP NOT NULL PRIMARY KEY,
                VRINDICE DOUBLE PRECISION NOT NULL))"},
         // The prices of a service whose item in a price table is of type "3" (proportional):
         // per band of the class's passengers, QTPAXDE to QTPAXATE.
         {R"(CREATE TABLE PRECOPROP (
                CDFILIAL VARCHAR(4) NOT NULL,
                CDCIA VARCHAR(4) NOT NULL,
                NRTABPRECO VARCHAR(3) NOT NULL,
                CDSERVICO VARCHAR(10) NOT NULL REFERENCES SERVICO,
                QTPAXDE DOUBLE PRECISION NOT NULL,
                QTPAXATE DOUBLE PRECISION NOT NULL,
                VRPRURESE DOUBLE PRECISION NOT NULL,
                VRPRUDOLSE DOUBLE PRECISION,
                PRIMARY KEY (CDFILIAL, CDCIA, NRTABPRECO, CDSERVICO, QTPAXDE),
                FOREIGN KEY (CDFILIAL, CDCIA, NRTABPRECO) REFERENCES TABPRECOSE))"},
     }},
    {6,
     "sessions and failed logins, shared by every server on the database",
     {
         // A session: the hash of its token (BLAKE2b, hex; the token itself is never stored),
         // its id (what releases are recorded under, sessions.h), the operator and branch it
         // acts for, and its last use, from which its idle time counts on every server.
         {R"(CREATE TABLE SESSAO (
                CDHASHTOKEN VARCHAR(64) NOT NULL PRIMARY KEY,
                CDSESSAO VARCHAR(32) NOT NULL UNIQUE,
                CDOPERADOR VARCHAR(12) NOT NULL,
                CDFILIAL VARCHAR(4) NOT NULL,
                DTHRINICIO TIMESTAMP NOT NULL,
                DTHRULTUSO TIMESTAMP NOT NULL))"},
         {"CREATE INDEX IXSESSAO_ULTUSO ON SESSAO (DTHRULTUSO)"},
         // Failed logins in a row per key (IDCHAVE "O": an operator code, "E": a client
         // address; CDCHAVE the key's hash), the last failure, and until when an attempt is
         // refused unchecked (login_throttle.h).
         {R"(CREATE TABLE FALHALOGIN (
                IDCHAVE VARCHAR(1) NOT NULL,
                CDCHAVE VARCHAR(64) NOT NULL,
                NRFALHAS INTEGER NOT NULL,
                DTHRFALHA TIMESTAMP NOT NULL,
                DTHRLIBERA TIMESTAMP NOT NULL,
                PRIMARY KEY (IDCHAVE, CDCHAVE)))"},
         {"CREATE INDEX IXFALHALOGIN_DATA ON FALHALOGIN (IDCHAVE, DTHRFALHA)"},
     }},
    {7,
     "indexes for the plan reads",
     {
         // The plans of a branch on a day (the airlines and flights with a plan that day): the
         // primary key has the flight before the day, so without this every plan of the branch
         // and airline is read to find the day's.
         {"CREATE INDEX IXPLANOVOO_DIA ON PLANOVOO (CDFILIAL, DTHRPLAVOOPV, CDCIA, NRVOO)"},
         // A class's services of a plan and their situation (whether a class's services are all
         // cancelled, read for every class of the forecast): one probe, not every service.
         {"CREATE INDEX IXSERVPLANO_CLASSE ON SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
          "DTHRPLAVOOPV, CDCLASSE, IDSITSERSP)"},
     }},
    {8,
     "versions of the plans and catalogs, for the answers a server keeps (PostgreSQL)",
     {
         // Each change to a plan's services or forecast, by whatever program, sets the plan's
         // NRVERSAO to a new number in the changing transaction; each change to a catalog the
         // services read joins sets VERSAOCADASTRO's. A server keeps the services read's answer
         // with both numbers and answers it again while they stay (answer_cache.h). Numbers
         // come from a sequence, so a version never comes back. SQLite needs none: its reads
         // are made in the server's own process.
         {"CREATE SEQUENCE SQVERSAOLEITURA", "postgresql"},
         {R"(CREATE TABLE VERSAOPLANO (
                CDFILIAL VARCHAR(4) NOT NULL,
                CDCIA VARCHAR(4) NOT NULL,
                NRVOO VARCHAR(5) NOT NULL,
                CDTRECHO VARCHAR(4) NOT NULL,
                DTHRPLAVOOPV TIMESTAMP NOT NULL,
                NRVERSAO BIGINT NOT NULL,
                PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV)))",
          "postgresql"},
         {R"(CREATE TABLE VERSAOCADASTRO (
                IDVERSAO INTEGER NOT NULL PRIMARY KEY,
                NRVERSAO BIGINT NOT NULL))",
          "postgresql"},
         {"INSERT INTO VERSAOCADASTRO (IDVERSAO, NRVERSAO) VALUES (1, nextval('SQVERSAOLEITURA'))",
          "postgresql"},
         // The plans there already: the version of a plan without a row is not known, and its
         // answers are not kept until its first change.
         {"INSERT INTO VERSAOPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRVERSAO) "
          "SELECT CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, nextval('SQVERSAOLEITURA') "
          "FROM PLANOVOO",
          "postgresql"},
         // The rows of the plans whose services or forecast a statement changed, each once per
         // statement (row by row, one UPDATE of a plan's 200 services took 2.3 ms, against 0.7 ms
         // without a trigger and 0.74 ms so). PostgreSQL gives a statement's rows only to a trigger
         // of one event: one function each for the rows inserted (NOVAS), deleted (ANTIGAS), and
         // updated (both, as an update may move a row to another plan).
         {planosInseridos, "postgresql"},
         {planosExcluidos, "postgresql"},
         {planosAlterados, "postgresql"},
         {R"(CREATE FUNCTION ATE_MUDOU_CADASTRO() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE VERSAOCADASTRO SET NRVERSAO = nextval('SQVERSAOLEITURA');
    RETURN NULL;
END
$$)",
          "postgresql"},
         {"CREATE TRIGGER TGSERVPLANO_INCLUI AFTER INSERT ON SERVPLANO REFERENCING NEW TABLE AS "
          "NOVAS "
          "FOR EACH STATEMENT EXECUTE FUNCTION ATE_PLANOS_INSERIDOS()",
          "postgresql"},
         {"CREATE TRIGGER TGSERVPLANO_ALTERA AFTER UPDATE ON SERVPLANO REFERENCING OLD TABLE AS "
          "ANTIGAS NEW TABLE AS NOVAS "
          "FOR EACH STATEMENT EXECUTE FUNCTION ATE_PLANOS_ALTERADOS()",
          "postgresql"},
         {"CREATE TRIGGER TGSERVPLANO_EXCLUI AFTER DELETE ON SERVPLANO REFERENCING OLD TABLE AS "
          "ANTIGAS "
          "FOR EACH STATEMENT EXECUTE FUNCTION ATE_PLANOS_EXCLUIDOS()",
          "postgresql"},
         {"CREATE TRIGGER TGPREVISAOPAX_INCLUI AFTER INSERT ON PREVISAOPAX REFERENCING NEW TABLE "
          "AS NOVAS "
          "FOR EACH STATEMENT EXECUTE FUNCTION ATE_PLANOS_INSERIDOS()",
          "postgresql"},
         {"CREATE TRIGGER TGPREVISAOPAX_ALTERA AFTER UPDATE ON PREVISAOPAX REFERENCING OLD TABLE "
          "AS ANTIGAS NEW TABLE AS NOVAS "
          "FOR EACH STATEMENT EXECUTE FUNCTION ATE_PLANOS_ALTERADOS()",
          "postgresql"},
         {"CREATE TRIGGER TGPREVISAOPAX_EXCLUI AFTER DELETE ON PREVISAOPAX REFERENCING OLD TABLE "
          "AS ANTIGAS "
          "FOR EACH STATEMENT EXECUTE FUNCTION ATE_PLANOS_EXCLUIDOS()",
          "postgresql"},
         // A table emptied at once changes every plan: the catalogs' version, which every kept
         // answer carries, stands for them.
         {"CREATE TRIGGER TGSERVPLANO_ESVAZIA AFTER TRUNCATE ON SERVPLANO "
          "FOR EACH STATEMENT EXECUTE FUNCTION ATE_MUDOU_CADASTRO()",
          "postgresql"},
         {"CREATE TRIGGER TGPREVISAOPAX_ESVAZIA AFTER TRUNCATE ON PREVISAOPAX "
          "FOR EACH STATEMENT EXECUTE FUNCTION ATE_MUDOU_CADASTRO()",
          "postgresql"},
         {"CREATE TRIGGER TGSERVICO_VERSAO AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "
          "SERVICO FOR EACH STATEMENT EXECUTE FUNCTION ATE_MUDOU_CADASTRO()",
          "postgresql"},
         {"CREATE TRIGGER TGCLASSECIA_VERSAO AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "
          "CLASSECIA FOR EACH STATEMENT EXECUTE FUNCTION ATE_MUDOU_CADASTRO()",
          "postgresql"},
         {"CREATE TRIGGER TGCICLO_VERSAO AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "
          "CICLO FOR EACH STATEMENT EXECUTE FUNCTION ATE_MUDOU_CADASTRO()",
          "postgresql"},
     }},
};

bool TableExists(soci::session& session, const Dialect& dialect, const char* table) {
    return QueryValue(session, dialect.tableExists, {table}, FieldKind::Integer).AsInteger() > 0;
}

int LatestOf(const std::vector<Migration>& list) {
    return list.empty() ? 1 : list.back().version;
}

} // namespace

const std::vector<Migration>& Migrations() {
    return migrations;
}

int LatestSchemaVersion() {
    return LatestOf(migrations);
}

int SchemaVersion(soci::session& session, const Dialect& dialect) {
    if (!TableExists(session, dialect, "SCHEMAVERSAO")) {
        if (TableExists(session, dialect, "PLANOVOO"))
            throw Exception("The database has the plan tables but no schema version "
                            "(SCHEMAVERSAO): it was not created by ate-appserver.");
        return 0;
    }
    Variant version =
        QueryValue(session, "SELECT MAX(NRVERSAO) FROM SCHEMAVERSAO", {}, FieldKind::Integer);
    if (version.IsNull())
        throw Exception("The database's schema version table (SCHEMAVERSAO) is empty.");
    return static_cast<int>(version.AsInteger());
}

MigrationResult MigrateSchema(soci::session& session, const Dialect& dialect, int target) {
    return MigrateSchema(session, dialect, migrations, target);
}

MigrationResult MigrateSchema(soci::session& session, const Dialect& dialect,
                              const std::vector<Migration>& list, int target) {
    const int latest = LatestOf(list);
    if (target <= 0)
        target = latest;
    Transaction tx(session, dialect, Transaction::Kind::Write);
    // Two servers starting at once on PostgreSQL: the second waits and then finds the work
    // done (SQLite's write transaction already excludes the other).
    if (dialect.name == "postgresql")
        QueryValue(session, "SELECT COUNT(*) FROM (SELECT pg_advisory_xact_lock(4711500)) AS l", {},
                   FieldKind::Integer);
    MigrationResult result;
    result.from = SchemaVersion(session, dialect);
    if (result.from > latest) {
        throw Exception("The database has schema version " + std::to_string(result.from) +
                        ", newer than this server knows (" + std::to_string(latest) +
                        "): run the ate-appserver that created it, or a newer one.");
    }
    const Variant now = Variant::FromDateTime(Now());
    auto record = [&](int version) {
        Exec(session, "INSERT INTO SCHEMAVERSAO (NRVERSAO, DTHRINC) VALUES (:v, :d)",
             {version, now});
    };
    int at = result.from;
    if (at == 0) {
        CreateBaseSchema(session);
        record(1);
        at = 1;
    }
    for (const Migration& migration : list) {
        if (migration.version <= at || migration.version > target)
            continue;
        if (migration.version != at + 1)
            throw std::logic_error("Schema migration " + std::to_string(migration.version) +
                                   " does not follow version " + std::to_string(at));
        for (const MigrationStep& step : migration.steps) {
            if (!step.dialect.empty() && step.dialect != dialect.name)
                continue;
            try {
                Exec(session, step.sql, {});
            } catch (const EStoreError& e) {
                throw EStoreError("Schema migration " + std::to_string(migration.version) + " (" +
                                  std::string(migration.what) + ") failed: " + e.Message());
            }
        }
        record(migration.version);
        at = migration.version;
    }
    // PostgreSQL's NVL functions: replaced on every start, so that a change to them needs no
    // version of its own.
    for (auto sql : dialect.schemaExtras)
        Exec(session, sql, {});
    tx.Commit();
    result.to = at;
    return result;
}

} // namespace appserver
