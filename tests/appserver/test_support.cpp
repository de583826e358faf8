/*
 * Gives a test a throwaway database on the chosen backend, fills it with fixed rows and runs the
 * server on it. A backend name passes through Unavailable, then becomes a TestDatabase whose
 * location is all that LoadFixture and the server get to find it. ServerTest ties these together:
 * SetUp creates and fills, StartServer is a separate call for the test to make, and TearDown
 * undoes both in reverse order. The PostgreSQL side works through short administrative sessions on
 * the server named by the environment.
 */
#include "test_support.h"

#include <soci/soci.h>
#include <spdlog/sinks/ostream_sink.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "appserver/store.h"
#include "platform/data/clock.h"

namespace testing_appserver {

namespace {

std::string AdminUri() {
    const char* env = std::getenv("ATE_TEST_PG");
    return env ? env : "";
}

// The URI with another database name: postgresql://user:pw@host:port/<name>[?query].
std::string WithDatabase(const std::string& uri, const std::string& name) {
    // The query is cut off before the search for a slash, so one inside a parameter is not taken
    // for the path, and is put back behind the new name: h/a?x=1 becomes h/name?x=1.
    auto query = uri.find('?');
    std::string base = uri.substr(0, query);
    std::string rest = query == std::string::npos ? "" : uri.substr(query);
    auto authority = base.find("://");
    // Searching starts past "://"; otherwise its own slashes would match and only the scheme would
    // remain. Without a slash there is no database name to replace, and the new one is simply
    // appended.
    auto slash = base.find('/', authority == std::string::npos ? 0 : authority + 3);
    if (slash != std::string::npos)
        base = base.substr(0, slash);
    return base + "/" + name + rest;
}

void AdminExec(const std::string& sql) {
    auto admin = appserver::OpenSession(appserver::ParseDb(AdminUri()));
    *admin << sql; // outside a transaction: CREATE and DROP DATABASE need that
}

// Incremented before use, so the first database of process 1234 is 1234_1. The process id keeps
// test programs running side by side apart.
std::atomic<int> counter{0};

} // namespace

// PostgreSQL stays listed even when it cannot be used, so its cases show up as skipped instead of
// vanishing.
const std::vector<std::string>& Backends() {
    static const std::vector<std::string> list = {"sqlite", "postgresql"};
    return list;
}

// Only an unset or empty variable skips. A URI that leads to no server passes here and fails when
// TestDatabase connects.
std::string Unavailable(const std::string& backend) {
    if (backend == "postgresql" && AdminUri().empty()) {
        return "PostgreSQL cases: set ATE_TEST_PG (eval \"$(scripts/start-test-postgres)\")";
    }
    return {};
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores; a new backend's name must keep to that.
std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// Sets either folder_ or name_, never both, and the destructor cleans up by whichever is filled.
// Any backend other than "sqlite" takes the PostgreSQL branch.
TestDatabase::TestDatabase(const std::string& backend) : backend_(backend) {
    std::string unique = std::to_string(getpid()) + "_" + std::to_string(++counter);
    if (backend == "sqlite") {
        folder_ =
            (std::filesystem::temp_directory_path() / ("ate-appserver-test-" + unique)).string();
        // Process ids recur, so a folder from an interrupted run may still be there; removing a
        // missing one is no error.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        location_ = "sqlite:" + folder_ + "/ate.db";
    } else {
        name_ = "ate_test_" + unique;
        // Two calls, because PostgreSQL runs several statements sent together as one transaction,
        // which neither of these allows. The name has only lower-case letters, digits and
        // underscores, so it needs no quoting.
        AdminExec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        AdminExec("CREATE DATABASE " + name_);
        location_ = WithDatabase(AdminUri(), name_);
    }
}

TestDatabase::~TestDatabase() {
    try {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        if (!name_.empty())
            AdminExec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
        // An exception leaving a destructor would end the whole test program, so it becomes a
        // failure of the current test.
        ADD_FAILURE() << "Could not drop the test database: " << e.what();
    }
}

TDateTime FixtureDay() {
    return EncodeDate(2026, 12, 18);
}

const std::string& FixturePassword() {
    static const std::string password = "senha-de-teste";
    return password;
}

// The sink keeps a plain reference to the stream, so out must stay declared before logger: members
// are initialised in that order.
CapturedLog::CapturedLog()
    : out(std::make_shared<std::ostringstream>()),
      logger(std::make_shared<spdlog::logger>(
          "test", std::make_shared<spdlog::sinks::ostream_sink_mt>(*out))) {
    logger->set_level(spdlog::level::info);
}

// The fixture, on FixtureDay() = D:
//   branches 0001 (airlines TSA 0001 and AVL 0002) and 0002 (AVL);
//   AVL 3150 GRU-BSB-MAO: segment 01 pending and 02 cancelled on D, both with plans;
//   AVL 0999 with a plan on D-1 only; TSA 5000 GRU-BSB with a plan on D;
//   forecast of 3150/01: Y 120 + 3 (before: 110), C 10, TEC 2; services 1 and 3 of C are
//   cancelled (so C is "Ca"), 2 of Y pending; PARAMCOMIS for 0001 only.
void LoadFixture(const std::string& db) {
    using appserver::Exec;
    appserver::CreateDatabase(db);
    auto target = appserver::ParseDb(db);
    auto session = appserver::OpenSession(target);
    auto& s = *session;
    // One transaction for all rows: an insert that throws leaves none of them behind.
    appserver::Transaction tx(s, *target.dialect, appserver::Transaction::Kind::Write);
    Variant d = Day(0);
    Exec(s, "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Filial Guarulhos')", {});
    Exec(s, "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0002', 'Filial Galeão')", {});
    // These inserts name no columns, so they depend on the schema's column order and count.
    // Segment 02 of 3150 goes in before 01: a query that must return them in order has to sort.
    for (const char* sql : {
             "INSERT INTO BASE VALUES ('SBGR', 'GRU', 'Guarulhos')",
             "INSERT INTO BASE VALUES ('SBBR', 'BSB', 'Brasília')",
             "INSERT INTO BASE VALUES ('SBEG', 'MAO', 'Manaus')",
             "INSERT INTO COMPANHIA VALUES ('0001', 'TSA', 'Transportes Serra Azul', '0130')",
             "INSERT INTO COMPANHIA VALUES ('0002', 'AVL', 'AeroVale', NULL)",
             "INSERT INTO CIAFILI VALUES ('0001', '0001')",
             "INSERT INTO CIAFILI VALUES ('0001', '0002')",
             "INSERT INTO CIAFILI VALUES ('0002', '0002')",
             "INSERT INTO CLASSECIA VALUES ('0002', '0002', 'Y', 'Econômica', '1')",
             "INSERT INTO CLASSECIA VALUES ('0002', '0001', 'C', 'Executiva', '1')",
             "INSERT INTO CLASSECIA VALUES ('0002', '0003', 'TEC', 'Tripulação técnica', '2')",
             "INSERT INTO EQUIPAMENTO VALUES ('0001', 'A320', 'Airbus A320-200')",
             "INSERT INTO CICLO VALUES ('0001', 'VERÃO A', '8454143')",
             "INSERT INTO SERVICO VALUES ('10010', '01010001', 'Café da manhã executivo', 'UN', "
             "'1', '1', 'S', 0.65, NULL)",
             "INSERT INTO SERVICO VALUES ('10030', '01020001', 'Lanche frio econômico', 'UN', "
             "'1', '1', 'S', 0.35, NULL)",
             "INSERT INTO VOO VALUES ('0001', '0002', '3150', 'SBGR', 'SBEG', '0001', 'PR-AVA')",
             "INSERT INTO VOO VALUES ('0001', '0002', '0999', 'SBGR', 'SBBR', '0001', NULL)",
             "INSERT INTO VOO VALUES ('0001', '0001', '5000', 'SBGR', 'SBBR', '0001', NULL)",
             "INSERT INTO VOOTRECHO VALUES ('0001', '0002', '3150', '02', 'SBBR', 'SBEG', "
             "'0940', '1200', '1', '2')",
             "INSERT INTO VOOTRECHO VALUES ('0001', '0002', '3150', '01', 'SBGR', 'SBBR', "
             "'0710', '0850', '1', '3')",
             "INSERT INTO VOOTRECHO VALUES ('0001', '0002', '0999', '01', 'SBGR', 'SBBR', "
             "'1000', '1130', '1', '3')",
             "INSERT INTO VOOTRECHO VALUES ('0001', '0001', '5000', '01', 'SBGR', 'SBBR', "
             "'1500', '1630', '1', '1')",
         }) {
        Exec(s, sql, {});
    }
    // Dates count in days, so D - 1 + 22:00 is 22:00 on 17 December, and Day(-2) is the 16th.
    Exec(s,
         "INSERT INTO PARAMCOMIS (CDFILIAL, DTHRULTGERA, QTHRDIFGMT, IDINTATEPCP, "
         "IDBLOQDELCOMPFA, DTBLOQDEL, CDGRUPOPALTDEL) VALUES ('0001', :a, -3, 'N', 'S', :b, '01')",
         {Variant::FromDateTime(FixtureDay() - 1 + EncodeTime(22, 0)), Day(-2)});
    // Seventeen values are bound, in the order of the placeholders; the equipment and the user are
    // fixed in the text.
    const char* plan =
        "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDEQUIP, "
        "SGPREFIXO, CDPOSPISTAPV, HRPREVDECPV, HRPREVPOUPV, QTHRKDTCARPV, QTHRKDTDESPV, "
        "IDSITABASPV, DTHRABASTPV, IDBREAKGERA, DTHRCANCPV, TXOBSUSRPV, CDUSRRESPPV, DTHRALTPV) "
        "VALUES (:a, :b, :c, :d, :e, '0001', :f, :g, :h, :i, :j, :k, :l, :m, :n, :o, :p, 'ANA', "
        ":q)";
    Variant noon = Variant::FromDateTime(FixtureDay() - 1 + EncodeTime(12, 0));
    Exec(s, plan,
         {"0001", "0002", "3150", "01", d, "PR-AVA", "Ponte 5", "0710", "0850", "0440", "0610", "1",
          d, "1", Variant(), "Reforço de gelo.", noon});
    Exec(s, plan,
         {"0001", "0002", "3150", "02", d, "PR-AVA", Variant(), "0940", "1200", Variant(),
          Variant(), "3", d, "2", Variant::FromDateTime(FixtureDay() - 1 + EncodeTime(9, 30)),
          Variant(), noon});
    // Flight and segment exist, but a lookup on D must find no plan.
    Exec(s, plan,
         {"0001", "0002", "0999", "01", Day(-1), Variant(), Variant(), "1000", "1130", Variant(),
          Variant(), "2", Day(-1), "2", Variant(), Variant(), noon});
    Exec(s, plan,
         {"0001", "0001", "5000", "01", d, Variant(), Variant(), "1500", "1630", Variant(),
          Variant(), "1", d, "1", Variant(), Variant(), noon});
    const char* forecast =
        "INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
        "QTTOTPAXAT, QTPAXSBY, QTTOTPAXAN, CDCICLO, CDUSRRESPPP, DTHRALTPP) VALUES ('0001', "
        "'0002', '3150', '01', :d, :c, :p, :s, :a, :y, :u, :t)";
    Exec(s, forecast, {d, "0002", 120.0, 3.0, 110.0, "0001", "ANA", noon});
    Exec(s, forecast, {d, "0001", 10.0, 0.0, Variant(), "0001", "JOAO", noon});
    // Null here where the C row has 0.0, so readers meet both.
    Exec(s, forecast, {d, "0003", 2.0, Variant(), Variant(), Variant(), "JOAO", noon});
    const char* service =
        "INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRITEMPLANSP, "
        "CDCLASSE, CDCICLO, CDSERVICO, IDSITSERSP, QTATUAPRODSP, IDTIPSCBOSP, QTSESBYPRSP, "
        "QTSESOLICSP, QTSERFATSP, QTCORTSERVSP, QTSERVFIXSP, VRPRURESESP, IDTPPRECO, "
        "CDUSRRESPSP, DTHRINCSESP, DTHRALTSP) VALUES ('0001', '0002', '3150', '01', :d, :n, :c, "
        "'0001', :s, :st, :q, '1', :b, :r, :f, 0, 0, :p, '1', 'ANA', :i, :t)";
    Exec(s, service, {d, 3, "0001", "10010", "3", 10.0, 0.0, 10.0, 10.0, 38.5, noon, noon});
    // The first quantity is the sum of the next two: 122 = 2 + 120, and 10 = 0 + 10 in the C rows.
    Exec(s, service, {d, 2, "0002", "10030", "1", 122.0, 2.0, 120.0, 120.0, 14.2, noon, noon});
    Exec(s, service, {d, 1, "0001", "10010", "3", 10.0, 0.0, 10.0, 10.0, 38.5, noon, noon});
    // Must precede the reset: the guard lives until the function returns, and uncommitted it would
    // roll back on a destroyed session. AddOperator gets the location, not this session, so it
    // sees only committed rows.
    tx.Commit();
    session.reset();
    appserver::AddOperator(db, "ANA", "Ana Lima", FixturePassword(),
                           appserver::PasswordCost::Minimal);
    // "01" is also the CDGRUPOPALTDEL stored for branch 0001; ANA is added without that argument.
    appserver::AddOperator(db, "JOAO", "João Pereira", FixturePassword(),
                           appserver::PasswordCost::Minimal, "01");
}

// A skip returns from this function only. A derived SetUp must check IsSkipped() before
// StartServer, which needs database_.
void ServerTest::SetUp() {
    if (std::string why = Unavailable(GetParam()); !why.empty())
        GTEST_SKIP() << why;
    database_ = std::make_unique<TestDatabase>(GetParam());
    LoadFixture(database_->Location());
}

void ServerTest::StartServer(appserver::ServerOptions options) {
    options.db = database_->Location();
    // Zero means unset and becomes 4; a test's 2 stays 2. The location is always overwritten.
    options.threads = options.threads ? options.threads : 4;
    if (!options.logger)
        options.logger = log_.logger;
    server_ = std::make_unique<appserver::AppServer>(options);
    server_->Start();
}

// Runs after a skipped SetUp too, when both pointers are null. The server goes first, since its
// threads hold connections to the database about to be dropped.
void ServerTest::TearDown() {
    if (server_)
        server_->Stop();
    server_.reset();
    database_.reset();
    // Keeps a clock replaced by one test from reaching the next.
    PlatformClock::UseSystem();
}

} // namespace testing_appserver
