/*
 * Builds a throwaway SQLite database on disk for each FixtureDb object and removes its directory
 * when the object dies. The constructor works in a fixed order: directory, database, operator,
 * then the rows of Load(). Tests and the application server reach the same file through
 * Location(), so a FixtureDb has to outlive the server started on it. FixtureDay() ties the rows
 * to the date the tests use, and Password() gives the one value needed both to create the operator
 * and to log in as her.
 */
#pragma once
// A small suite database for the screen's tests, in a fresh SQLite file: two branches, three
// airlines and the plans of one day (FixtureDay):
//
//   branch 0001 Recife, 0002 Salvador; operator ANA (password from FixtureDb::Password())
//   G3 (0003, limit 0200)  1234  REC-SSA (situation 1), SSA-FOR (3), FOR-GRU (2)
//                          5678  REC-SSA (4)
//                          2468  REC-SSA, SSA-REC, REC-SSA (1)
//                          7777  a plan whose segment is not registered: no segment listed
//   AD (0004, no limit)    4321  REC-SSA (1)
//   JJ (0005)              served by 0001 but with no plan that day
//
// Forecast: 1234/01 Y 150 (+2 stand-by), C 12; 1234/02 Y 140; 1234/03 Y 100; 5678 Y 90;
// 4321 Y 80. One service on 1234/01. Branch 0001 has its parameters (3 hours to GMT).
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <soci/soci.h>

#include "appserver/server.h"
#include "appserver/store.h"
#include "platform/data/datetime.h"

namespace fixture {

// Midnight of the day, with no time part. Plans, forecast and service all store this value, so
// changing it moves them together; callers add a time themselves, as in FixtureDay() +
// EncodeTime(8, 0).
inline TDateTime FixtureDay() {
    return EncodeDate(2026, 12, 18);
}

class FixtureDb {
public:
    FixtureDb() {
        // The process id separates test programs running at once and the counter separates objects
        // within one program: the second object of process 4242 gets ate_screen_4242_1.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("ate_screen_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Process ids are reused, so a run that ended without its destructor may have left a
        // directory of this name; its old database must not be picked up.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "ate.db").string();
        location_ = "sqlite:" + path_;
        appserver::CreateDatabase(location_);
        appserver::AddOperator(location_, "ANA", "Ana Lima", Password(),
                               appserver::PasswordCost::Minimal);
        // Comes last because the rows need the tables and refer to operator ANA.
        Load();
    }
    ~FixtureDb() {
        // The error_code overload reports a file system failure here instead of throwing, since an
        // exception leaving a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // The object owns its directory: with a copy, whichever was destroyed first would delete the
    // database under the other.
    FixtureDb(const FixtureDb&) = delete;
    FixtureDb& operator=(const FixtureDb&) = delete;

    const std::string& Location() const { return location_; }
    // The test operator's password: made up per process, never a constant.
    static const std::string& Password() {
        // The lambda runs once, on the first call, so later calls return the same text.
        static const std::string password = [] {
            std::random_device random;
            std::string secret;
            // The literal holds 26 letters and 10 digits, so % 36 yields indexes 0 to 35 and never
            // reaches the closing null character.
            for (int i = 0; i < 20; ++i)
                secret += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
            return secret;
        }();
        return password;
    }
    void Exec(const std::string& sql, const std::vector<Variant>& params = {}) const {
        appserver::ExecSql(location_, sql, params);
    }

private:
    void Load() {
        auto session = appserver::OpenSession(appserver::ParseDb(location_));
        const appserver::Dialect& dialect = appserver::SqliteDialect();
        {
            appserver::Transaction tx(*session, dialect, appserver::Transaction::Kind::Write);
            auto run = [&](const std::string& sql, const std::vector<Variant>& params = {}) {
                appserver::Exec(*session, sql, params);
            };
            // Rows that others refer to go first: branches, bases and airlines before the links
            // and classes that use their codes. Inserts without a column list depend on the column
            // order of the table.
            for (const char* sql : {
                     "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')",
                     "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0002', 'Salvador')",
                     "INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES ('ANA', '0001')",
                     "INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES ('ANA', '0002')",
                     "INSERT INTO BASE VALUES ('SBRF', 'REC', 'Recife')",
                     "INSERT INTO BASE VALUES ('SBSV', 'SSA', 'Salvador')",
                     "INSERT INTO BASE VALUES ('SBFZ', 'FOR', 'Fortaleza')",
                     "INSERT INTO BASE VALUES ('SBGR', 'GRU', 'Guarulhos')",
                     "INSERT INTO COMPANHIA VALUES ('0003', 'G3', 'Gol Linhas Aéreas', '0200')",
                     "INSERT INTO COMPANHIA VALUES ('0004', 'AD', 'Azul Linhas Aéreas', NULL)",
                     "INSERT INTO COMPANHIA VALUES ('0005', 'JJ', 'Tam Linhas Aéreas', '0300')",
                     "INSERT INTO CIAFILI VALUES ('0001', '0003')",
                     "INSERT INTO CIAFILI VALUES ('0001', '0004')",
                     "INSERT INTO CIAFILI VALUES ('0001', '0005')",
                     "INSERT INTO CIAFILI VALUES ('0002', '0003')",
                     "INSERT INTO CLASSECIA VALUES ('0003', '01', 'Y', 'Econômica', '1')",
                     "INSERT INTO CLASSECIA VALUES ('0003', '02', 'C', 'Executiva', '1')",
                     "INSERT INTO CLASSECIA VALUES ('0004', '01', 'Y', 'Econômica', '1')",
                     "INSERT INTO EQUIPAMENTO VALUES ('0001', 'B738', 'Boeing 737-800')",
                     "INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, "
                     "IDTIPMANUAL, IDSERVESP) VALUES ('S001', '1.01.001', 'Refeição quente', "
                     "'UN', '1', '1')",
                 })
                run(sql);
            // The last-generation date is the day before FixtureDay(), 17 December 2026.
            run("INSERT INTO PARAMCOMIS (CDFILIAL, DTHRULTGERA, QTHRDIFGMT, IDINTATEPCP, "
                "IDBLOQDELCOMPFA) VALUES ('0001', :g, -3, 'N', 'N')",
                {Variant::FromDateTime(FixtureDay() - 1)});

            struct Segment {
                const char *airline, *flight, *code, *from, *to, *flags, *situation, *takeOff;
            };
            // Rows of one flight must stay adjacent, because the loop below compares each row only
            // with the one before it.
            const Segment segments[] = {
                {"0003", "1234", "01", "SBRF", "SBSV", "1", "1", "0930"},
                {"0003", "1234", "02", "SBSV", "SBFZ", "2", "3", "1200"},
                {"0003", "1234", "03", "SBFZ", "SBGR", "3", "2", "1500"},
                {"0003", "5678", "01", "SBRF", "SBSV", "3", "4", "0800"},
                {"0003", "2468", "01", "SBRF", "SBSV", "1", "1", "0700"},
                {"0003", "2468", "02", "SBSV", "SBRF", "1", "1", "1000"},
                {"0003", "2468", "03", "SBRF", "SBSV", "1", "1", "1300"},
                {"0003", "7777", "01", "SBRF", "SBFZ", "1", "1", "1600"},
                {"0004", "4321", "01", "SBRF", "SBSV", "2", "1", "1100"},
            };
            std::string lastFlight;
            for (const Segment& s : segments) {
                // Adds the flight once, on its first segment, and takes the route from that
                // segment: 1234 is stored as SBRF to SBSV although its third segment ends at SBGR.
                // The nine segments give five flights.
                if (lastFlight != std::string(s.airline) + s.flight) {
                    lastFlight = std::string(s.airline) + s.flight;
                    run("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDBASEORI, CDBASEDES) "
                        "VALUES ('0001', :c, :n, :o, :d)",
                        {s.airline, s.flight, s.from, s.to});
                }
                run("INSERT INTO VOOTRECHO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDBASEORI, "
                    "CDBASEDES, IDABASATEN) VALUES ('0001', :c, :n, :t, :o, :d, :f)",
                    {s.airline, s.flight, s.code, s.from, s.to, s.flags});
                // Values are given by position, not by name: here :d is the plan date, while in
                // the two inserts above it is the destination base.
                run("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                    "CDEQUIP, SGPREFIXO, HRPREVDECPV, HRPREVPOUPV, IDSITABASPV) VALUES "
                    "('0001', :c, :n, :t, :d, '0001', 'PR-GUA', :h, '2359', :s)",
                    {s.airline, s.flight, s.code, Variant::FromDateTime(FixtureDay()), s.takeOff,
                     s.situation});
            }
            // Gives airline 0005 a flight with no segment and no plan.
            run("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDBASEORI, CDBASEDES) VALUES "
                "('0001', '0005', '9999', 'SBRF', 'SBSV')");

            struct Forecast {
                const char *airline, *flight, *code, *cls;
                double pax, standBy;
            };
            // The fourth text is the class code, 01 for Y and 02 for C. Stand-by passengers go to
            // their own column, so 1234/01 stores 150 and 2, not 152. Flights 2468 and 7777 get no
            // forecast.
            const Forecast forecast[] = {
                {"0003", "1234", "01", "01", 150, 2}, {"0003", "1234", "01", "02", 12, 0},
                {"0003", "1234", "02", "01", 140, 0}, {"0003", "1234", "03", "01", 100, 0},
                {"0003", "5678", "01", "01", 90, 0},  {"0004", "4321", "01", "01", 80, 0},
            };
            for (const Forecast& f : forecast)
                run("INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                    "CDCLASSE, QTTOTPAXAT, QTPAXSBY) VALUES ('0001', :c, :n, :t, :d, :k, :p, :s)",
                    {f.airline, f.flight, f.code, Variant::FromDateTime(FixtureDay()), f.cls, f.pax,
                     f.standBy});
            // The quantity 150 equals the class 01 forecast of the same segment; keep the two in
            // step.
            run("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                "NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, QTATUAPRODSP, IDTIPSCBOSP) "
                "VALUES ('0001', '0003', '1234', '01', :d, 1, '01', 'S001', '1', 150, '1')",
                {Variant::FromDateTime(FixtureDay())});
            tx.Commit();
        }
        // Flight 7777 keeps its plan but loses its segment's registration, so the server
        // lists the flight and no segment of it.
        appserver::Exec(*session, "PRAGMA foreign_keys = OFF", {});
        appserver::Exec(*session, "DELETE FROM VOOTRECHO WHERE CDCIA = '0003' AND NRVOO = '7777'",
                        {});
    }

    // The directory is kept apart from the file path because the destructor deletes it whole, with
    // any journal file SQLite left beside the database.
    std::filesystem::path dir_;
    std::string path_, location_;
};

} // namespace fixture
