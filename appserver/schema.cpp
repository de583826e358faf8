// The schema, one text for SQLite and PostgreSQL: VARCHAR(n), INTEGER, DOUBLE PRECISION and
// TIMESTAMP mean the same to both (SQLite keeps a timestamp as "YYYY-MM-DD HH:MM:SS" text).
// The tables the screen's own queries name keep the suite's names; the plan tables are ours,
// with the screen's field names as columns. Every plan write records the operator (CDUSRRESP..)
// and the time (DTHRALT..) of the change. This is schema version 1; what came later is in
// migrations.cpp.
#include "appserver/schema.h"

#include <soci/soci.h>

#include "appserver/migrations.h"
#include "appserver/store.h"

namespace appserver {

namespace {

const char* const tables[] = {
    // --- Suite registrations ------------------------------------------------------------------
    R"(CREATE TABLE IF NOT EXISTS SCHEMAVERSAO (
        NRVERSAO INTEGER NOT NULL PRIMARY KEY,
        DTHRINC TIMESTAMP NOT NULL))",

    R"(CREATE TABLE IF NOT EXISTS FILIAL (
        CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY,
        NMFILIAL VARCHAR(30) NOT NULL,
        CDBASE VARCHAR(4)))",

    // Airports. CDBASE is the four-letter code, SGBASE the three-letter abbreviation shown.
    R"(CREATE TABLE IF NOT EXISTS BASE (
        CDBASE VARCHAR(4) NOT NULL PRIMARY KEY,
        SGBASE VARCHAR(5) NOT NULL,
        NMBASE VARCHAR(40) NOT NULL))",

    // NRHRLIMPREV: hours before take-off ("HHMM") after which the plan is no longer changed.
    R"(CREATE TABLE IF NOT EXISTS COMPANHIA (
        CDCIA VARCHAR(4) NOT NULL PRIMARY KEY,
        SGCIA VARCHAR(5) NOT NULL UNIQUE,
        NMCIA VARCHAR(50) NOT NULL,
        NRHRLIMPREV VARCHAR(4)))",

    R"(CREATE TABLE IF NOT EXISTS CIAFILI (
        CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL,
        CDCIA VARCHAR(4) NOT NULL REFERENCES COMPANHIA,
        PRIMARY KEY (CDFILIAL, CDCIA)))",

    // IDCLASSE: 1 passenger cabin, 2 cockpit crew, 3 cabin crew, 4 group/charter cabin,
    // 5 positioning crew. Kinds 2, 3 and 5 take no stand-by and are fixed once planned.
    R"(CREATE TABLE IF NOT EXISTS CLASSECIA (
        CDCIA VARCHAR(4) NOT NULL REFERENCES COMPANHIA,
        CDCLASSE VARCHAR(4) NOT NULL,
        SGCLASSE VARCHAR(5) NOT NULL,
        DSCLASSECIA VARCHAR(30) NOT NULL,
        IDCLASSE VARCHAR(1) NOT NULL,
        PRIMARY KEY (CDCIA, CDCLASSE),
        UNIQUE (CDCIA, SGCLASSE)))",

    R"(CREATE TABLE IF NOT EXISTS EQUIPAMENTO (
        CDEQUIP VARCHAR(4) NOT NULL PRIMARY KEY,
        SGEQUIP VARCHAR(10) NOT NULL,
        DSEQUIP VARCHAR(30) NOT NULL))",

    R"(CREATE TABLE IF NOT EXISTS EQUIPCIA (
        CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL,
        CDCIA VARCHAR(4) NOT NULL REFERENCES COMPANHIA,
        CDEQUIP VARCHAR(4) NOT NULL REFERENCES EQUIPAMENTO,
        PRIMARY KEY (CDFILIAL, CDCIA, CDEQUIP)))",

    R"(CREATE TABLE IF NOT EXISTS PREFIXOCIA (
        CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL,
        CDCIA VARCHAR(4) NOT NULL REFERENCES COMPANHIA,
        SGPREFIXO VARCHAR(10) NOT NULL,
        CDEQUIP VARCHAR(4) NOT NULL REFERENCES EQUIPAMENTO,
        PRIMARY KEY (CDFILIAL, CDCIA, SGPREFIXO)))",

    // A flight as registered: its route and the aircraft it usually flies with.
    R"(CREATE TABLE IF NOT EXISTS VOO (
        CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL,
        CDCIA VARCHAR(4) NOT NULL REFERENCES COMPANHIA,
        NRVOO VARCHAR(5) NOT NULL,
        CDBASEORI VARCHAR(4) REFERENCES BASE,
        CDBASEDES VARCHAR(4) REFERENCES BASE,
        CDEQUIP VARCHAR(4) REFERENCES EQUIPAMENTO,
        SGPREFIXO VARCHAR(10),
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO)))",

    // IDTIPAJUSFAT: rule of the movement date ("1" plan date, "2" take-off date at GMT).
    // IDABASATEN: "1" supplied, "2" served, "3" both.
    R"(CREATE TABLE IF NOT EXISTS VOOTRECHO (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        CDBASEORI VARCHAR(4) NOT NULL REFERENCES BASE,
        CDBASEDES VARCHAR(4) NOT NULL REFERENCES BASE,
        HRDECOLVOO VARCHAR(4),
        HRPOUSOVOO VARCHAR(4),
        IDTIPAJUSFAT VARCHAR(1),
        IDABASATEN VARCHAR(1),
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO),
        FOREIGN KEY (CDFILIAL, CDCIA, NRVOO) REFERENCES VOO))",

    // Seats per class: of a flight segment, of an aircraft prefix, of an equipment.
    R"(CREATE TABLE IF NOT EXISTS CONFIGVOO (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        CDCLASSE VARCHAR(4) NOT NULL,
        QTPAXVOO INTEGER NOT NULL,
        QTPAXSBYVOO INTEGER NOT NULL,
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDCLASSE)))",

    R"(CREATE TABLE IF NOT EXISTS CONFIGPREF (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        CDCLASSE VARCHAR(4) NOT NULL,
        SGPREFIXO VARCHAR(10) NOT NULL,
        QTPAXPREFIXO INTEGER NOT NULL,
        QTPAXSBYPREF INTEGER NOT NULL,
        PRIMARY KEY (CDFILIAL, CDCIA, CDCLASSE, SGPREFIXO)))",

    R"(CREATE TABLE IF NOT EXISTS CONFIGEQUI (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        CDCLASSE VARCHAR(4) NOT NULL,
        CDEQUIP VARCHAR(4) NOT NULL,
        QTPAXEQUI INTEGER NOT NULL,
        QTPAXSBYEQUI INTEGER NOT NULL,
        PRIMARY KEY (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP)))",

    // --- Operators ----------------------------------------------------------------------------
    // CDSENHOPER is an argon2id hash (libsodium crypto_pwhash_str); no password is kept.
    R"(CREATE TABLE IF NOT EXISTS OPERADOR (
        CDOPERADOR VARCHAR(12) NOT NULL PRIMARY KEY,
        NMOPERADOR VARCHAR(40) NOT NULL,
        CDSENHOPER VARCHAR(255) NOT NULL))",

    R"(CREATE TABLE IF NOT EXISTS GRUPOPER (
        CDGRUPOPER VARCHAR(2) NOT NULL PRIMARY KEY,
        NMGRUPOPER VARCHAR(40) NOT NULL))",

    R"(CREATE TABLE IF NOT EXISTS OPERGRUPOP (
        CDGRUPOPER VARCHAR(2) NOT NULL REFERENCES GRUPOPER,
        CDOPERADOR VARCHAR(12) NOT NULL REFERENCES OPERADOR,
        PRIMARY KEY (CDGRUPOPER, CDOPERADOR)))",

    // --- Branch parameters --------------------------------------------------------------------
    // DTBLOQDEL: plans dated on or before it are locked; CDGRUPOPALTDEL: the group that may
    // release them; IDBLOQDELCOMPFA "S": no service added once a delivery is billed.
    R"(CREATE TABLE IF NOT EXISTS PARAMCOMIS (
        CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY REFERENCES FILIAL,
        DTHRULTGERA TIMESTAMP,
        QTHRDIFGMT DOUBLE PRECISION,
        IDINTATEPCP VARCHAR(1),
        IDBLOQDELCOMPFA VARCHAR(1),
        DTBLOQDEL TIMESTAMP,
        CDGRUPOPALTDEL VARCHAR(2),
        CDUSRRESPPC VARCHAR(12),
        DTHRALTPC TIMESTAMP))",

    // --- Menu cycles --------------------------------------------------------------------------
    // NRCORCICLO: the cycle's colour as a decimal number, red in the low byte.
    R"(CREATE TABLE IF NOT EXISTS CICLO (
        CDCICLO VARCHAR(4) NOT NULL PRIMARY KEY,
        IDCICLO VARCHAR(10) NOT NULL,
        NRCORCICLO VARCHAR(9)))",

    // A cycle in force for an airline: from DTINIVIGCC to DTFIMVIGCC (null = open), on the
    // weekdays of IDFREQSEMCC (digits 1 = Sunday .. 7 = Saturday; null = every day), for one
    // class or, with CDCLASSE null, for all.
    R"(CREATE TABLE IF NOT EXISTS CICLOCIA (
        CDCIA VARCHAR(4) NOT NULL REFERENCES COMPANHIA,
        CDCICLO VARCHAR(4) NOT NULL REFERENCES CICLO,
        NRSEQCC INTEGER NOT NULL,
        CDCLASSE VARCHAR(4),
        DTINIVIGCC TIMESTAMP,
        DTFIMVIGCC TIMESTAMP,
        IDFREQSEMCC VARCHAR(7),
        PRIMARY KEY (CDCIA, CDCICLO, NRSEQCC)))",

    // --- Service catalog ----------------------------------------------------------------------
    R"(CREATE TABLE IF NOT EXISTS SETOR (
        CDSETOR VARCHAR(4) NOT NULL PRIMARY KEY,
        NMSETOR VARCHAR(40) NOT NULL))",

    // IDTIPMANUAL: 1 national, 2 international; IDSERVESP: 1 normal, 2 special (named
    // passenger); CDSETOR: the producing sector, which a plannable service must have.
    R"(CREATE TABLE IF NOT EXISTS SERVICO (
        CDSERVICO VARCHAR(10) NOT NULL PRIMARY KEY,
        CDARVSERV VARCHAR(20) NOT NULL UNIQUE,
        DSSERVICO VARCHAR(50) NOT NULL,
        SGUNIDADE VARCHAR(10) NOT NULL,
        IDTIPMANUAL VARCHAR(1) NOT NULL,
        IDSERVESP VARCHAR(1) NOT NULL,
        IDFATSE VARCHAR(1),
        VRPESOSE DOUBLE PRECISION,
        CDSETOR VARCHAR(4) REFERENCES SETOR))",

    // The recipe of a service: its items in force over a period; an item without a sector
    // cannot be produced.
    R"(CREATE TABLE IF NOT EXISTS COMPOSERV (
        CDSERVICO VARCHAR(10) NOT NULL REFERENCES SERVICO,
        NRSEQCOMP INTEGER NOT NULL,
        DSITEMCOMP VARCHAR(50) NOT NULL,
        QTITEMCOMP DOUBLE PRECISION NOT NULL,
        SGUNIDCOMP VARCHAR(10),
        CDSETOR VARCHAR(4) REFERENCES SETOR,
        DTINIVIGCOMP TIMESTAMP NOT NULL,
        DTFIMVIGCOMP TIMESTAMP,
        PRIMARY KEY (CDSERVICO, NRSEQCOMP)))",

    // Passenger bands of the variable proportion: QTSERVICO units for QTPAXDE..QTPAXATE. The
    // bounds are numbers because the screen compares them with a number parameter.
    R"(CREATE TABLE IF NOT EXISTS PROPSERVICO (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        CDSERVICO VARCHAR(10) NOT NULL REFERENCES SERVICO,
        QTPAXDE DOUBLE PRECISION NOT NULL,
        QTPAXATE DOUBLE PRECISION NOT NULL,
        QTSERVICO DOUBLE PRECISION NOT NULL,
        PRIMARY KEY (CDFILIAL, CDCIA, CDSERVICO, QTPAXDE)))",

    // --- Prices -------------------------------------------------------------------------------
    R"(CREATE TABLE IF NOT EXISTS TABPRECOSE (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRTABPRECO VARCHAR(3) NOT NULL,
        NMTABPRECO VARCHAR(40),
        DTINIVIGTAB TIMESTAMP NOT NULL,
        DTFIMVIGTAB TIMESTAMP,
        DTINCTAB TIMESTAMP NOT NULL,
        PRIMARY KEY (CDFILIAL, CDCIA, NRTABPRECO)))",

    // Unit prices of a table: local currency, dollars, stand-by. IDTPPRECO "2": billed as one
    // unit whatever the quantity. A service normally has one item per table.
    R"(CREATE TABLE IF NOT EXISTS ITTABPRECOSE (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRTABPRECO VARCHAR(3) NOT NULL,
        NRSEQPRECO VARCHAR(10) NOT NULL,
        CDSERVICO VARCHAR(10) NOT NULL REFERENCES SERVICO,
        VRPRURESE DOUBLE PRECISION NOT NULL,
        VRPRUDOLSE DOUBLE PRECISION,
        VRPRUSBYSE DOUBLE PRECISION,
        IDTPPRECO VARCHAR(1) NOT NULL,
        PRIMARY KEY (CDFILIAL, CDCIA, NRTABPRECO, NRSEQPRECO),
        FOREIGN KEY (CDFILIAL, CDCIA, NRTABPRECO) REFERENCES TABPRECOSE))",

    // --- Service configuration ----------------------------------------------------------------
    // The standard services of a flight segment (IDNIVELCS "1"), of an aircraft prefix ("2")
    // or of an equipment ("3"), per class and cycle; the key columns a level does not use are
    // empty texts. IDPROPSERV is the proportion type 1..5 with its NRPROPAX (1:N), VRLOADSE
    // (loading %), QTSERV (fixed quantity) and QTSESTBY (stand-by quantity).
    R"(CREATE TABLE IF NOT EXISTS CONFIGSERV (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        IDNIVELCS VARCHAR(1) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        SGPREFIXO VARCHAR(10) NOT NULL,
        CDEQUIP VARCHAR(4) NOT NULL,
        CDCLASSE VARCHAR(4) NOT NULL,
        CDCICLO VARCHAR(4) NOT NULL,
        CDSERVICO VARCHAR(10) NOT NULL REFERENCES SERVICO,
        IDPROPSERV VARCHAR(1) NOT NULL,
        NRPROPAX DOUBLE PRECISION,
        VRLOADSE DOUBLE PRECISION,
        QTSERV DOUBLE PRECISION,
        QTSESTBY DOUBLE PRECISION,
        PRIMARY KEY (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, CDEQUIP, CDCLASSE,
                     CDCICLO, CDSERVICO)))",

    // --- The plan -----------------------------------------------------------------------------
    // Flight data of one segment on one day. IDSITABASPV: 1 pending, 2 served, 3 cancelled,
    // 4 cancelled with charge. IDBREAKGERA "2": the menu breakdown was generated.
    R"(CREATE TABLE IF NOT EXISTS PLANOVOO (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        CDEQUIP VARCHAR(4) REFERENCES EQUIPAMENTO,
        SGPREFIXO VARCHAR(10),
        CDPOSPISTAPV VARCHAR(15),
        HRPREVDECPV VARCHAR(4),
        HRPREVPOUPV VARCHAR(4),
        QTHRKDTCARPV VARCHAR(4),
        QTHRKDTDESPV VARCHAR(4),
        IDSITABASPV VARCHAR(1) NOT NULL,
        DTHRABASTPV TIMESTAMP,
        IDBREAKGERA VARCHAR(1),
        DTHRCANCPV TIMESTAMP,
        TXOBSUSRPV VARCHAR(400),
        CDUSRRESPPV VARCHAR(12),
        DTHRALTPV TIMESTAMP,
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV),
        FOREIGN KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO) REFERENCES VOOTRECHO))",

    // Forecast per class; QTTOTPAXAN is the quantity before the last change.
    R"(CREATE TABLE IF NOT EXISTS PREVISAOPAX (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        CDCLASSE VARCHAR(4) NOT NULL,
        QTTOTPAXAT DOUBLE PRECISION,
        QTPAXSBY DOUBLE PRECISION,
        QTTOTPAXAN DOUBLE PRECISION,
        CDCICLO VARCHAR(4) REFERENCES CICLO,
        CDUSRRESPPP VARCHAR(12),
        DTHRALTPP TIMESTAMP,
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE),
        FOREIGN KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) REFERENCES PLANOVOO))",

    // One row per forecast value recorded, newest with the highest NRSEQLP.
    R"(CREATE TABLE IF NOT EXISTS LOGPREVPAX (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        CDCLASSE VARCHAR(4) NOT NULL,
        NRSEQLP INTEGER NOT NULL,
        QTTOTPAXATLP DOUBLE PRECISION,
        QTPAXSBYLP DOUBLE PRECISION,
        DTHRINCLP TIMESTAMP NOT NULL,
        CDOPERADOR VARCHAR(12) NOT NULL,
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, NRSEQLP),
        FOREIGN KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) REFERENCES PLANOVOO))",

    // Services of the plan, one per item. IDSITSERSP: 1 pending, 2 issued in a delivery,
    // 3 cancelled, 4 transferred. NRTABPRECO: the table the prices came from.
    R"(CREATE TABLE IF NOT EXISTS SERVPLANO (
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        NRITEMPLANSP INTEGER NOT NULL,
        CDCLASSE VARCHAR(4) NOT NULL,
        CDCICLO VARCHAR(4) REFERENCES CICLO,
        CDSERVICO VARCHAR(10) NOT NULL REFERENCES SERVICO,
        IDSITSERSP VARCHAR(1) NOT NULL,
        QTATUAPRODSP DOUBLE PRECISION,
        TXOBSUSRSP VARCHAR(400),
        IDTIPSCBOSP VARCHAR(1),
        QTSESBYPRSP DOUBLE PRECISION,
        QTSESOLICSP DOUBLE PRECISION,
        QTSERFATSP DOUBLE PRECISION,
        QTCORTSERVSP DOUBLE PRECISION,
        QTSERVFIXSP DOUBLE PRECISION,
        VRLOADSESP DOUBLE PRECISION,
        NRPROPAXSP DOUBLE PRECISION,
        DTHRCANCSESP TIMESTAMP,
        VRPESOSESP DOUBLE PRECISION,
        CDAGRDECO VARCHAR(4),
        CDAGRDEDE VARCHAR(4),
        VRPRUDOLSESP DOUBLE PRECISION,
        VRPRURESESP DOUBLE PRECISION,
        NRDELIVERY INTEGER,
        IDSEREXTSP VARCHAR(1),
        IDSTKDTSP VARCHAR(1),
        QTSESBYUTSP DOUBLE PRECISION,
        DTHRFEPRODSP TIMESTAMP,
        DTHRINCSESP TIMESTAMP,
        NRLANCTONF VARCHAR(10),
        CDUSRRESPSP VARCHAR(12),
        QTANTAPRODSP DOUBLE PRECISION,
        VRPRUSBYSP DOUBLE PRECISION,
        IDTPPRECO VARCHAR(1),
        QTREALPROD DOUBLE PRECISION,
        IDTIPMANUALSP VARCHAR(1),
        IDTPMANUTSP VARCHAR(2),
        NMPAXESPSP VARCHAR(40),
        NRTABPRECO VARCHAR(3),
        DTHRALTSP TIMESTAMP,
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRITEMPLANSP),
        FOREIGN KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) REFERENCES PLANOVOO))",

    // --- Deliveries and invoices --------------------------------------------------------------
    // A delivery note issued for a segment's plan; IDPRODINIDL "S" once production started.
    R"(CREATE TABLE IF NOT EXISTS DELIVERY (
        CDFILIAL VARCHAR(4) NOT NULL,
        NRDELIVERY INTEGER NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        DTHREMISDL TIMESTAMP NOT NULL,
        IDPRODINIDL VARCHAR(1) NOT NULL,
        CDUSRRESPDL VARCHAR(12) NOT NULL,
        PRIMARY KEY (CDFILIAL, NRDELIVERY)))",

    // The plan items a delivery issued, with the quantity delivered and the quantity billed.
    R"(CREATE TABLE IF NOT EXISTS ITDELIVERY (
        CDFILIAL VARCHAR(4) NOT NULL,
        NRDELIVERY INTEGER NOT NULL,
        NRITEMPLANSP INTEGER NOT NULL,
        QTENTREGDL DOUBLE PRECISION NOT NULL,
        QTFATURDL DOUBLE PRECISION,
        PRIMARY KEY (CDFILIAL, NRDELIVERY, NRITEMPLANSP),
        FOREIGN KEY (CDFILIAL, NRDELIVERY) REFERENCES DELIVERY))",

    // Invoices, per plan and class.
    R"(CREATE TABLE IF NOT EXISTS NOTAFISCAL (
        CDFILIAL VARCHAR(4) NOT NULL,
        NRLANCTONF VARCHAR(10) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        CDCLASSE VARCHAR(4) NOT NULL,
        DTHREMISNF TIMESTAMP NOT NULL,
        VRTOTNF DOUBLE PRECISION NOT NULL,
        CDUSRRESPNF VARCHAR(12) NOT NULL,
        PRIMARY KEY (CDFILIAL, NRLANCTONF, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE)))",
};

// --- Supervisor releases, password attempts, change history ----------------------------------
// Kept apart from the tables above so that they become one step of the schema's history.
const char* const guardTables[] = {
    // A supervisor's release of a locked plan for one session: who released it (CDOPERLIB),
    // for which operator's session, when. It holds for the action under way (releases.h).
    R"(CREATE TABLE IF NOT EXISTS LIBERAPLANO (
        CDSESSAO VARCHAR(64) NOT NULL,
        CDFILIAL VARCHAR(4) NOT NULL,
        CDCIA VARCHAR(4) NOT NULL,
        NRVOO VARCHAR(5) NOT NULL,
        CDTRECHO VARCHAR(4) NOT NULL,
        DTHRPLAVOOPV TIMESTAMP NOT NULL,
        CDOPERLIB VARCHAR(12) NOT NULL REFERENCES OPERADOR,
        CDOPERADOR VARCHAR(12) NOT NULL,
        DTHRLIB TIMESTAMP NOT NULL,
        PRIMARY KEY (CDSESSAO, CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV)))",

    // Wrong supervisor passwords in a row, per typed operator code (IDCHAVE "O") and per
    // session ("S"); the next check waits longer after each.
    R"(CREATE TABLE IF NOT EXISTS FALHASENHA (
        IDCHAVE VARCHAR(1) NOT NULL,
        CDCHAVE VARCHAR(64) NOT NULL,
        NRFALHAS INTEGER NOT NULL,
        DTHRFALHA TIMESTAMP NOT NULL,
        PRIMARY KEY (IDCHAVE, CDCHAVE)))",

    // One entry per write of a plan: the method, the session's operator, the supervisor whose
    // release allowed it (null when the plan was not locked), and TXALTERACAO, a JSON array of
    // {"table", "before", "after"} per changed row (before null for an insert, after null for
    // a delete). NRSEQHIST counts the plan's entries from 1.
    R"(CREATE TABLE IF NOT EXISTS HISTPLANO (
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
        PRIMARY KEY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRSEQHIST)))",
};

const char* const indexes[] = {
    "CREATE INDEX IF NOT EXISTS IXPLANOVOO_DATA ON PLANOVOO (CDFILIAL, DTHRPLAVOOPV, CDCIA)",
    "CREATE INDEX IF NOT EXISTS IXDELIVERY_PLANO ON DELIVERY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
    "DTHRPLAVOOPV)",
    "CREATE INDEX IF NOT EXISTS IXNOTAFISCAL_PLANO ON NOTAFISCAL (CDFILIAL, CDCIA, NRVOO, "
    "CDTRECHO, DTHRPLAVOOPV)",
    "CREATE INDEX IF NOT EXISTS IXLOGPREVPAX_CLASSE ON LOGPREVPAX (CDFILIAL, CDCIA, NRVOO, "
    "CDTRECHO, DTHRPLAVOOPV, CDCLASSE)",
};

} // namespace

void CreateBaseSchema(soci::session& session) {
    for (const char* sql : tables)
        Exec(session, sql, {});
    for (const char* sql : guardTables)
        Exec(session, sql, {});
    for (const char* sql : indexes)
        Exec(session, sql, {});
}

void CreateSchema(soci::session& session, const Dialect& dialect) {
    MigrateSchema(session, dialect);
}

bool HasSchema(soci::session& session, const Dialect& dialect) {
    return QueryValue(session, dialect.tableExists, {"PLANOVOO"}, FieldKind::Integer).AsInteger() >
           0;
}

} // namespace appserver
