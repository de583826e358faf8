/*
 * Fills a database with the same rows on each run and gives the key that reads one plan back.
 * LoadFixture inserts the master rows first (bases, company, services, flight and leg), then for
 * each day asked a plan row, its passenger forecasts and its items, in one write transaction. Key
 * and LoadFixture meet in PlanDay and in the literal codes '0001', '0003', '1571' and '01', so a
 * change to one has to be made in both. The tables have to exist before the load; server_bench.cpp
 * creates them and adds the operator ANA first.
 */
#pragma once
// The plan the server benchmarks read: one segment of a day, 3 classes and 200 service items
// drawn from a catalog of 50 (prices, observations, dates), on any backend the store takes.
#include <cstdio>
#include <string>
#include <vector>

#include <soci/soci.h>

#include "appserver/store.h"
#include "platform/data/datetime.h"

namespace benchplan {

// TDateTime counts in days, so PlanDay - 1 is 17 December and a fraction added to it is a time of
// day.
inline const TDateTime PlanDay = EncodeDate(2026, 12, 18);

// The key of that plan, as GetServPlano takes it.
inline std::vector<Variant> Key() {
    // The values go by position: CDFILIAL, CDCIA, NRVOO, CDTRECHO, day. server_bench.cpp binds
    // them to the server's SELECT in this order.
    return {"0001", "0003", "1571", "01", Variant::FromDateTime(PlanDay)};
}

// A day's plan of one segment: 3 classes and 200 service items drawn from a catalog of 50.
inline void LoadFixture(const std::string& db, int days = 1) {
    appserver::DbTarget target = appserver::ParseDb(db);
    auto session = appserver::OpenSession(target);
    soci::session& s = *session;
    appserver::Transaction tx(s, *target.dialect, appserver::Transaction::Kind::Write);
    // Values are listed in the order their placeholders stand in the SQL, so moving a placeholder
    // means moving its value too.
    auto exec = [&](const char* sql, const std::vector<Variant>& p = {}) {
        appserver::Exec(s, sql, p);
    };
    exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDBASE) VALUES ('0001', 'Recife', 'SBRF')");
    exec("INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES ('ANA', '0001')");
    exec("INSERT INTO BASE (CDBASE, SGBASE, NMBASE) VALUES ('SBRF', 'REC', 'Recife - Guararapes')");
    exec("INSERT INTO BASE (CDBASE, SGBASE, NMBASE) VALUES ('SBGR', 'GRU', 'São Paulo - "
         "Guarulhos')");
    exec("INSERT INTO COMPANHIA (CDCIA, SGCIA, NMCIA, NRHRLIMPREV) VALUES ('0003', 'G3', "
         "'Gol Linhas Aéreas', '0200')");
    exec("INSERT INTO CIAFILI (CDFILIAL, CDCIA) VALUES ('0001', '0003')");
    exec("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES ('0738', 'B738', 'Boeing "
         "737-800')");
    exec("INSERT INTO SETOR (CDSETOR, NMSETOR) VALUES ('0010', 'Cozinha quente')");
    exec("INSERT INTO CICLO (CDCICLO, IDCICLO, NRCORCICLO) VALUES ('0001', 'VERAO26', "
         "'16711680')");
    // The position here is also the index into pax below: 0 is class 01 with 162, 1 is class 02
    // with 24, 2 is class 03 with 12.
    const char* classes[][4] = {
        {"01", "Y", "Econômica", "1"}, {"02", "W", "Premium", "1"}, {"03", "C", "Executiva", "1"}};
    for (auto& c : classes)
        exec("INSERT INTO CLASSECIA (CDCIA, CDCLASSE, SGCLASSE, DSCLASSECIA, IDCLASSE) VALUES "
             "('0003', :c, :s, :d, :i)",
             {c[0], c[1], c[2], c[3]});
    exec("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDBASEORI, CDBASEDES, CDEQUIP, SGPREFIXO) "
         "VALUES ('0001', '0003', '1571', 'SBRF', 'SBGR', '0738', 'PR-GUK')");
    exec("INSERT INTO VOOTRECHO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDBASEORI, CDBASEDES, "
         "HRDECOLVOO, HRPOUSOVOO, IDTIPAJUSFAT, IDABASATEN) VALUES ('0001', '0003', '1571', "
         "'01', 'SBRF', 'SBGR', '0630', '0945', '1', '3')");
    const char* kinds[] = {"Refeição quente", "Lanche frio",     "Café da manhã", "Sobremesa",
                           "Bebida",          "Kit higiene",     "Salada",        "Pão de queijo",
                           "Sanduíche",       "Fruta da estação"};
    // Codes run from 01000 to 01049. The item loop below picks its service by a remainder of 50,
    // so with fewer services here some items would name a code that SERVICO lacks.
    for (int k = 0; k < 50; ++k) {
        char code[16], tree[24], desc[64];
        std::snprintf(code, sizeof code, "%05d", 1000 + k);
        // For k = 9 this gives "01.109.02": 1 + 0, 100 + 9 and 9 % 7.
        std::snprintf(tree, sizeof tree, "%02d.%03d.%02d", 1 + k % 9, 100 + k, k % 7);
        std::snprintf(desc, sizeof desc, "%s nº %d", kinds[k % 10], k + 1);
        exec("INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, IDTIPMANUAL, "
             "IDSERVESP, VRPESOSE, CDSETOR) VALUES (:c, :t, :d, :u, '1', :e, :w, '0010')",
             {code, tree, desc, k % 3 ? "UN" : "PORÇÃO", k % 11 ? "1" : "2", 0.25 + k * 0.01});
    }
    // The plan read, and as many before it as `days` asks (the same services on earlier
    // days), so that the tables hold other plans beside it as a working database does.
    for (int back = 0; back < days; ++back) {
        // back = 0 is the day that Key names; with days = 3 the plans fall on 18, 17 and 16
        // December.
        const Variant day = Variant::FromDateTime(PlanDay - back);
        exec("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDEQUIP, "
             "SGPREFIXO, HRPREVDECPV, HRPREVPOUPV, IDSITABASPV, IDBREAKGERA) VALUES ('0001', "
             "'0003', '1571', '01', :d, '0738', 'PR-GUK', '0630', '0945', '1', '1')",
             {day});
        const double pax[] = {162, 24, 12};
        for (int i = 0; i < 3; ++i)
            exec("INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                 "CDCLASSE, "
                 "QTTOTPAXAT, QTPAXSBY, QTTOTPAXAN, CDCICLO, CDUSRRESPPP) VALUES ('0001', '0003', "
                 "'1571', '01', :d, :c, :p, 4, :a, '0001', 'ANA')",
                 {day, classes[i][0], pax[i], pax[i] - 6});

        for (int item = 1; item <= 200; ++item) {
            // 7 and 50 share no factor, so 50 items in a row visit each service once and the 200
            // items use each four times.
            const int k = (item * 7) % 50;
            char code[16];
            std::snprintf(code, sizeof code, "%05d", 1000 + k);
            const int cls = item % 3;
            const std::string prop = std::to_string(1 + item % 5);
            // Every fourth item, 50 of the 200, carries a text; the others get an empty Variant,
            // so readers meet both cases.
            const Variant obs = item % 4 ? Variant()
                                         : Variant("Entregar na porta 2; conferir "
                                                   "lacre e temperatura na saída.");
            // Item 4, for example, is of class 02 (4 % 3 = 1), so its quantities are 25, 24, 22
            // and 23, and its time stamp is 14:04:04 on the day before PlanDay.
            exec(
                "INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                "NRITEMPLANSP, CDCLASSE, CDCICLO, CDSERVICO, IDSITSERSP, QTATUAPRODSP, TXOBSUSRSP, "
                "IDTIPSCBOSP, QTSESBYPRSP, QTSESOLICSP, QTSERFATSP, QTCORTSERVSP, QTSERVFIXSP, "
                "VRLOADSESP, NRPROPAXSP, VRPESOSESP, CDAGRDECO, CDAGRDEDE, VRPRUDOLSESP, "
                "VRPRURESESP, IDSEREXTSP, IDSTKDTSP, QTSESBYUTSP, DTHRINCSESP, CDUSRRESPSP, "
                "QTANTAPRODSP, VRPRUSBYSP, IDTPPRECO, QTREALPROD, IDTIPMANUALSP, IDTPMANUTSP) "
                "VALUES ('0001', '0003', '1571', '01', :d, :i, :c, '0001', :s, '1', :q, :o, :p, "
                "4, :q2, 0, 0, 0, 90, 1, 0.35, 'A1', 'B2', 2.15, 11.9, 'N', 'N', 0, :inc, 'ANA', "
                ":q3, 5.5, '1', :q4, '1', 'MA')",
                {day, item, classes[cls][0], code, pax[cls] + item % 3, obs, prop, pax[cls],
                 Variant::FromDateTime(PlanDay - 1 + EncodeTime(14, item % 60, item % 50)),
                 pax[cls] - 2, pax[cls] - 1});
        }
    }
    tx.Commit();
}

} // namespace benchplan
