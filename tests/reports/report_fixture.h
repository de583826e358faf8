/*
 * Gives each report test a temporary SQLite database, an application server running over it and a
 * login context that points there, so that report code runs real queries without a window.
 * ReportTest::SetUp drives the chain: ReportDb makes the schema and hands its location to
 * LoadReportFixture, ReportServer starts on that location, and LoginAt opens a session there and
 * puts its token into the process-wide login context. Each step needs the result of the one
 * before, so the order is fixed. Dialogs, widget set, clock and login context are shared by the
 * whole process, which is why SetUp puts them into a known state before the test body runs.
 */
#pragma once
// A small suite database for the report tests, in a fresh SQLite file, and the report form's
// surroundings: the login of ANA at branch 0001 and a report folder holding the shipped
// definition of "Ate015".
//
// Plans (D = 18/12/2026):
//   0001 G3 1234/01 REC-SSA on D    cancelled (3), classes Y 150 and C 12, services S001 and S002
//   0001 G3 5678/01 REC-FOR on D    cancelled with charge (4), Y 90, S001
//   0001 AD 4321/01 REC-SSA on D+1  cancelled (3), Y 80, S002
//   0001 G3 1234/01 REC-SSA on D+1  pending (1)
//   0002 G3 9000/01 SSA-REC on D    cancelled (3): another branch
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>

#include "appserver/branch_rights.h"
#include "appserver/server.h"
#include "module/host/busy.h"
#include "module/host/dialogs.h"
#include "module/host/login.h"
#include "module/host/scripted_dialogs.h"
#include "module/server/net_connection.h"
#include "platform/data/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_widgetset.h"

namespace reports_fixture {

// A TDateTime counts days, so the offset is in whole days and a fraction added to the result is a
// time: Day(1) is 19/12/2026 and Day() + 0.5 is noon of D.
inline TDateTime Day(int offset = 0) {
    return EncodeDate(2026, 12, 18) + offset;
}

// The plans above, into the suite database at `location` (its schema already made).
inline void LoadReportFixture(const std::string& location) {
    // Values are given in the order in which their names first appear in the statement.
    auto Run = [&](const std::string& sql, const std::vector<Variant>& params = {}) {
        appserver::ExecSql(location, sql, params);
    };
    {
        // Branches and airlines go in before the CIAFILI rows that pair them. Several of these
        // inserts name no columns, so their values follow the column order of the table, and a
        // column added to the schema breaks them.
        for (const char* sql : {
                 "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')",
                 "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0002', 'Salvador')",
                 "INSERT INTO BASE VALUES ('SBRF', 'REC', 'Recife')",
                 "INSERT INTO BASE VALUES ('SBSV', 'SSA', 'Salvador')",
                 "INSERT INTO BASE VALUES ('SBFZ', 'FOR', 'Fortaleza')",
                 "INSERT INTO COMPANHIA VALUES ('0003', 'G3', 'Gol Linhas Aéreas', '0200')",
                 "INSERT INTO COMPANHIA VALUES ('0004', 'AD', 'Azul Linhas Aéreas', NULL)",
                 "INSERT INTO CIAFILI VALUES ('0001', '0003')",
                 "INSERT INTO CIAFILI VALUES ('0001', '0004')",
                 "INSERT INTO CIAFILI VALUES ('0002', '0003')",
                 "INSERT INTO CLASSECIA VALUES ('0003', '01', 'Y', 'Econômica', '1')",
                 "INSERT INTO CLASSECIA VALUES ('0003', '02', 'C', 'Executiva', '1')",
                 "INSERT INTO CLASSECIA VALUES ('0004', '01', 'Y', 'Econômica', '1')",
                 "INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, IDTIPMANUAL, "
                 "IDSERVESP) VALUES ('S001', '1.01.001', 'Refeição quente', 'UN', '1', '1')",
                 "INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, IDTIPMANUAL, "
                 "IDSERVESP) VALUES ('S002', '1.01.002', 'Lanche frio', 'UN', '1', '1')",
             })
            Run(sql);
        // Only `remark` may be null here; the other pointers are turned into strings.
        struct Plan {
            const char *branch, *cia, *flight, *from, *to;
            int day;
            const char* situation;
            double cancelAt; // days from D, with the time
            const char* remark;
        };
        // The cancellation times are fractions of a day: -1 + 9.5 / 24 is 17/12/2026 09:30, 6.25 /
        // 24 is 06:15 on D, and 0 is midnight of D, except for the pending plan, whose 0 is never
        // stored.
        const Plan plans[] = {
            {"0001", "0003", "1234", "SBRF", "SBSV", 0, "3", -1 + 9.5 / 24,
             "Cliente pediu reforço de gelo no galley dianteiro."},
            {"0001", "0003", "5678", "SBRF", "SBFZ", 0, "4", 6.25 / 24, nullptr},
            {"0001", "0004", "4321", "SBRF", "SBSV", 1, "3", 10.0 / 24, "Tempo ruim"},
            {"0001", "0003", "1234", "SBRF", "SBSV", 1, "1", 0, nullptr},
            {"0002", "0003", "9000", "SBSV", "SBRF", 0, "3", 0, nullptr},
        };
        // Flights already inserted. Flight 1234 of branch 0001 has plans on two days but needs one
        // VOO and one VOOTRECHO row. The three codes have four characters each, so joined keys
        // such as "000100031234" cannot be confused.
        std::set<std::string> registered;
        for (const Plan& p : plans) {
            if (registered.insert(std::string(p.branch) + p.cia + p.flight).second) {
                Run("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDBASEORI, CDBASEDES) VALUES "
                    "(:b, :c, :n, :o, :d)",
                    {p.branch, p.cia, p.flight, p.from, p.to});
                Run("INSERT INTO VOOTRECHO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDBASEORI, "
                    "CDBASEDES) VALUES (:b, :c, :n, '01', :o, :d)",
                    {p.branch, p.cia, p.flight, p.from, p.to});
            }
            // A plan in situation "1" gets a null cancellation time, since its 0 would otherwise
            // be stored as midnight of D. The comparison goes through std::string because == on
            // two char pointers would compare addresses.
            Run("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                "IDSITABASPV, DTHRCANCPV, TXOBSUSRPV) VALUES (:b, :c, :n, '01', :d, :s, :x, :r)",
                {p.branch, p.cia, p.flight, Variant::FromDateTime(Day(p.day)), p.situation,
                 p.situation == std::string("1") ? Variant()
                                                 : Variant::FromDateTime(Day() + p.cancelAt),
                 p.remark ? Variant(p.remark) : Variant()});
        }
        // `day` is the offset of the plan served and must match a row of `plans`; `item` counts
        // from 1 within each plan. `cls` is the airline's class code, so for 0003 "01" is Y and
        // "02" is C.
        struct Service {
            const char *branch, *cia, *flight;
            int day, item;
            const char *cls, *service;
            double quantity;
        };
        // The pending plan has no services. Class 01 of flight 1234 is listed twice with 150, once
        // for each service, so adding up service quantities would count its passengers twice.
        const Service services[] = {
            {"0001", "0003", "1234", 0, 1, "01", "S001", 150},
            {"0001", "0003", "1234", 0, 2, "02", "S001", 12},
            {"0001", "0003", "1234", 0, 3, "01", "S002", 150},
            {"0001", "0003", "5678", 0, 1, "01", "S001", 90},
            {"0001", "0004", "4321", 1, 1, "01", "S002", 80},
            {"0002", "0003", "9000", 0, 1, "01", "S001", 50},
        };
        for (const Service& s : services) {
            Run("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                "NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, QTSERFATSP) VALUES "
                "(:b, :c, :n, '01', :d, :i, :k, :s, '3', :q)",
                {s.branch, s.cia, s.flight, Variant::FromDateTime(Day(s.day)), s.item, s.cls,
                 s.service, s.quantity});
            // One forecast row for each plan and class. Flight 1234 has class 01 under both S001
            // and S002, so only the S001 line writes the forecast; flight 4321 has no S001 line
            // and is let in by its number.
            if (s.service == std::string("S001") || s.flight == std::string("4321"))
                Run("INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                    "CDCLASSE, QTTOTPAXAT) VALUES (:b, :c, :n, '01', :d, :k, :q)",
                    {s.branch, s.cia, s.flight, Variant::FromDateTime(Day(s.day)), s.cls,
                     s.quantity});
        }
    }
    // ANA may work at both branches, BIA at 0001 only.
    appserver::AddOperator(location, "ANA", "Ana Lima", "ana", appserver::PasswordCost::Minimal);
    appserver::AddOperator(location, "BIA", "Bia Reis", "bia", appserver::PasswordCost::Minimal);
    // Only BIA gets a list of branches; ANA's access to both rests on what a new operator has
    // without one.
    appserver::SetOperatorBranches(location, "BIA", {"0001"});
}

// Owns the temporary folder with the database file and the report definitions, and removes it when
// it goes. Any server on the database has to be gone before that.
class ReportDb {
public:
    ReportDb() {
        // The counter separates the instances of one process and the process id separates test
        // runs in parallel, giving names such as ate_reports_4711_0.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("ate_reports_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Process ids come round again, so a folder left by a run that was killed is cleared
        // first.
        std::filesystem::remove_all(dir_);
        // Makes dir_ as well as its subfolder; SQLite creates a database file but not the folder
        // it lies in.
        std::filesystem::create_directories(dir_ / "reports");
        location_ = "sqlite:" + (dir_ / "ate.db").string();
        appserver::CreateDatabase(location_);
        LoadReportFixture(location_);
        // ATE_SOURCE_DIR must be defined by the build as the root of the source tree. copy_file
        // throws when the definition is not there, which fails the test at its start.
        std::filesystem::copy_file(std::string(ATE_SOURCE_DIR) + "/reports/Ate015.json",
                                   ReportFolder() / "Ate015.json");
    }
    ~ReportDb() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the process.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A copy would remove the folder while the first object still uses it.
    ReportDb(const ReportDb&) = delete;
    ReportDb& operator=(const ReportDb&) = delete;

    const std::string& Location() const { return location_; }
    std::filesystem::path ReportFolder() const { return dir_ / "reports"; }

private:
    std::filesystem::path dir_;
    std::string location_;
};

// The application server in-process on a suite database, where the report form's queries run.
class ReportServer {
public:
    // No port is set in the options, so clients have to ask the started server for Host() and
    // Port().
    explicit ReportServer(const std::string& location) {
        appserver::ServerOptions options;
        options.db = location;
        options.threads = 2;
        options.logger = std::make_shared<spdlog::logger>(
            "ate-report-test", std::make_shared<spdlog::sinks::null_sink_mt>());
        server_ = std::make_unique<appserver::AppServer>(options);
        server_->Start();
    }
    // A session of the operator at the branch: its token.
    std::string Session(const std::string& operatorCode, const std::string& password,
                        const std::string& branch = "0001") const {
        // The connection lives only for this call. The session stays on the server, and its token
        // is all that the caller needs.
        TNetConnection net;
        net.SetHost(server_->Host());
        net.SetPort(server_->Port());
        net.SetToken("none yet");
        net.Connect();
        net.OpenSession(operatorCode, password, branch);
        return net.Token();
    }
    std::string Host() const { return server_->Host(); }
    int Port() const { return server_->Port(); }

private:
    std::unique_ptr<appserver::AppServer> server_;
};

// The login context of `operatorCode` at 0001 in a session on `server` (the fixture's
// passwords are the operators' codes in lower case).
inline void LoginAt(const ReportServer& server, const std::string& reportFolder,
                    bool branchLocked = false, const std::string& operatorCode = "ANA",
                    std::string password = {}) {
    // tolower is undefined for negative values, hence the cast to unsigned char first.
    if (password.empty())
        for (char c : operatorCode)
            password += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    TLoginContext context;
    context.operatorCode = operatorCode;
    context.branchCode = "0001";
    context.branchName = "Recife";
    context.branchLocked = branchLocked;
    context.reportFolder = reportFolder;
    context.serverHost = server.Host();
    context.serverPort = server.Port();
    // Session is called with its default branch "0001", which has to stay equal to branchCode
    // above.
    context.sessionToken = server.Session(operatorCode, password);
    SetLoginContext(context);
}

// Headless UI, scripted dialogs, the clock at D 08:00 and ANA logged in at 0001 on a server
// over the fixture's database.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDialogs(std::make_unique<TScriptedDialogs>());
        ScriptedDialogs().Reset();
        Application->SetWidgetSet(nullptr);
        HeadlessUI().Reset();
        // The depth is global, so what an earlier failed test left is unwound here; the check in
        // TearDown then speaks of this test alone.
        while (ShowAviDepth() > 0)
            DeactiveShowAvi();
        // Set before the database, the server and the session are made, so that they already start
        // under the fixed time.
        PlatformClock::Set(Day() + EncodeTime(8, 0));
        db_ = std::make_unique<ReportDb>();
        server_ = std::make_unique<ReportServer>(db_->Location());
        Login(false);
    }
    // Released forms are freed while the server and the login are still there. The context is
    // cleared before the server goes, since it holds that server's port and token.
    void TearDown() override {
        Application->FreeReleasedForms();
        EXPECT_EQ(ShowAviDepth(), 0) << "busy animation left shown";
        EXPECT_EQ(ScriptedDialogs().Pending(), 0) << "scripted dialog steps left unused";
        SetLoginContext({});
        server_.reset();
        PlatformClock::UseSystem();
    }
    // Tests call this again to change the lock, the folder or the operator; each call opens a new
    // session. An empty folder means the one of the fixture.
    void Login(bool branchLocked, std::string folder = {},
               const std::string& operatorCode = "ANA") {
        LoginAt(*server_, folder.empty() ? db_->ReportFolder().string() : folder, branchLocked,
                operatorCode);
    }
    // The server on another database, and ANA logged in there with `password`.
    void Serve(const std::string& location, const std::string& password) {
        // The new server is started before the assignment destroys the old one. Definitions still
        // come from the folder of db_, whatever the location.
        server_ = std::make_unique<ReportServer>(location);
        LoginAt(*server_, db_->ReportFolder().string(), false, "ANA", password);
    }
    TScriptedDialogs& Dialogs_() { return ScriptedDialogs(); }

    // Declared before server_, so that it is destroyed after it and the database file is no longer
    // in use when its folder is removed.
    std::unique_ptr<ReportDb> db_;
    std::unique_ptr<ReportServer> server_;
};

} // namespace reports_fixture
