#pragma once
// The services set of a plan (51 fields) filled with rows that look like a day's catering:
// the same mix of short codes, long descriptions, quantities, prices, dates and nulls.
#include <string>
#include <vector>

#include "platform/data/data_packet.h"
#include "platform/data/datetime.h"

inline std::vector<FieldDef> ServPlanoFields() {
    using K = FieldKind;
    return {{"CDCIA", K::Text, 4},
            {"NRVOO", K::Text, 5},
            {"CDTRECHO", K::Text, 4},
            {"DTHRPLAVOOPV", K::DateTime, 0},
            {"IDSITSERSP", K::Text, 1},
            {"CDSERVICO", K::Text, 10},
            {"CDARVSERV", K::Text, 20},
            {"NRITEMPLANSP", K::Number, 0},
            {"DSSERVICO", K::Text, 50},
            {"SGUNIDADE", K::Text, 10},
            {"SGCLASSE", K::Text, 5},
            {"IDCICLO", K::Text, 10},
            {"QTATUAPRODSP", K::Number, 0},
            {"TXOBSUSRSP", K::Text, 400},
            {"IDTIPSCBOSP", K::Text, 1},
            {"QTSESBYPRSP", K::Number, 0},
            {"QTSESOLICSP", K::Number, 0},
            {"QTSERFATSP", K::Number, 0},
            {"QTCORTSERVSP", K::Number, 0},
            {"QTSERVFIXSP", K::Number, 0},
            {"VRLOADSESP", K::Number, 0},
            {"NRPROPAXSP", K::Number, 0},
            {"DTHRCANCSESP", K::DateTime, 0},
            {"CDCLASSE", K::Text, 4},
            {"QTTOTPAXAT", K::Number, 0},
            {"QTPAXSBY", K::Number, 0},
            {"VRPESOSESP", K::Number, 0},
            {"CDAGRDECO", K::Text, 4},
            {"CDAGRDEDE", K::Text, 4},
            {"VRPRUDOLSESP", K::Number, 0},
            {"VRPRURESESP", K::Number, 0},
            {"NRDELIVERY", K::Number, 0},
            {"IDSEREXTSP", K::Text, 1},
            {"IDSTKDTSP", K::Text, 1},
            {"QTSESBYUTSP", K::Number, 0},
            {"DTHRFEPRODSP", K::DateTime, 0},
            {"DTHRINCSESP", K::DateTime, 0},
            {"NRLANCTONF", K::Text, 10},
            {"CDFILIAL", K::Text, 4},
            {"CDUSRRESPSP", K::Text, 12},
            {"QTANTAPRODSP", K::Number, 0},
            {"SERVICO", K::Text, 67},
            {"VRPRUSBYSP", K::Number, 0},
            {"IDTPPRECO", K::Text, 1},
            {"IDSERVESP", K::Text, 1},
            {"QTREALPROD", K::Number, 0},
            {"IDTIPMANUALSP", K::Text, 1},
            {"IDTPMANUTSP", K::Text, 2},
            {"QTTOTPAX_STBY", K::Number, 0},
            {"CDCICLO", K::Text, 4},
            {"NMPAXESPSP", K::Text, 40}};
}

inline std::vector<Variant> ServPlanoRow(int i) {
    static const char* const services[] = {"REFEIÇÃO QUENTE CLASSE EXECUTIVA",
                                           "LANCHE FRIO",
                                           "CAFÉ DA MANHÃ CONTINENTAL",
                                           "BEBIDAS NÃO ALCOÓLICAS",
                                           "KIT TRIPULAÇÃO",
                                           "SOBREMESA - TORTA DE LIMÃO",
                                           "PÃO DE QUEIJO (PORÇÃO)",
                                           "REFEIÇÃO ESPECIAL VEGETARIANA"};
    static const char* const classes[] = {"Y", "C", "F"};
    static const char* const classCodes[] = {"3", "2", "1"};
    const std::string description = services[i % 8];
    std::string code = "0"; // "01.10.100": the catering tree's code picture
    code += std::to_string(1 + i % 9);
    code += '.';
    code += std::to_string(10 + i % 37);
    code += '.';
    code += std::to_string(100 + i % 500);
    const double plan = EncodeDate(2026, 12, 18);
    const double pax = 90 + i % 97;
    const double sby = i % 7;
    auto when = [](double v) { return Variant::FromDateTime(v); };
    return {
        i % 3 ? "JJ" : "G3",              // CDCIA
        std::to_string(3000 + i % 400),   // NRVOO
        std::to_string(1 + i % 3),        // CDTRECHO
        when(plan),                       // DTHRPLAVOOPV
        std::to_string(1 + i % 3),        // IDSITSERSP
        std::to_string(1000000 + i * 37), // CDSERVICO
        code,                             // CDARVSERV
        static_cast<double>(i + 1),       // NRITEMPLANSP
        description,                      // DSSERVICO
        i % 5 ? "UN" : "KG",              // SGUNIDADE
        classes[i % 3],                   // SGCLASSE
        i % 2 ? "IDA" : "VOLTA",          // IDCICLO
        pax + sby,                        // QTATUAPRODSP
        i % 10 ? Variant()
               : Variant("Servir após a decolagem; passageiro com restrição"
                         " alimentar, confirmar com a chefe de cabine."),
        std::to_string(1 + i % 5),                                // IDTIPSCBOSP
        sby,                                                      // QTSESBYPRSP
        pax,                                                      // QTSESOLICSP
        pax + sby,                                                // QTSERFATSP
        static_cast<double>(i % 3),                               // QTCORTSERVSP
        i % 5 == 4 ? 24.0 : 0.0,                                  // QTSERVFIXSP
        i % 5 == 3 ? 95.5 : 100.0,                                // VRLOADSESP
        static_cast<double>(1 + i % 4),                           // NRPROPAXSP
        i % 20 ? Variant() : when(plan + EncodeTime(3, 10)),      // DTHRCANCSESP
        classCodes[i % 3],                                        // CDCLASSE
        pax,                                                      // QTTOTPAXAT
        sby,                                                      // QTPAXSBY
        0.35 + (i % 4) * 0.05,                                    // VRPESOSESP
        std::to_string(10 + i % 20),                              // CDAGRDECO
        std::to_string(1 + i % 9),                                // CDAGRDEDE
        3.125 + (i % 11) * 0.5,                                   // VRPRUDOLSESP
        15.875 + (i % 13) * 2.25,                                 // VRPRURESESP
        static_cast<double>(120000 + i),                          // NRDELIVERY
        "N",                                                      // IDSEREXTSP
        i % 4 ? "N" : "S",                                        // IDSTKDTSP
        0.0,                                                      // QTSESBYUTSP
        when(plan - 1 + EncodeTime(22, 15)),                      // DTHRFEPRODSP
        when(plan - 8 + EncodeTime(9, 41, 27, 350)),              // DTHRINCSESP
        i % 6 ? Variant() : Variant(std::to_string(4500000 + i)), // NRLANCTONF
        "0001",                                                   // CDFILIAL
        i % 2 ? "JOSE.SILVA" : "ANA.COSTA",                       // CDUSRRESPSP
        pax + sby - 2,                                            // QTANTAPRODSP
        code + " - " + description,                               // SERVICO
        12.5 + (i % 7),                                           // VRPRUSBYSP
        "1",                                                      // IDTPPRECO
        i % 9 ? "N" : "S",                                        // IDSERVESP
        pax + sby,                                                // QTREALPROD
        "A",                                                      // IDTIPMANUALSP
        "IN",                                                     // IDTPMANUTSP
        pax + sby,                                                // QTTOTPAX_STBY
        "0001",                                                   // CDCICLO
        i % 25 ? Variant() : Variant("MARIA APARECIDA DE SOUZA"), // NMPAXESPSP
    };
}

inline DataPacket ServPlanoPacket(int rows) {
    DataPacket packet;
    packet.fields = ServPlanoFields();
    packet.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        packet.rows.push_back({RowStatus::Unmodified, ServPlanoRow(i), {}});
    return packet;
}
