/*
 * Makes services rows from nothing but the row number, so that every run measures the same data.
 * ServPlanoRow derives most values from that number modulo a small figure and places each one by
 * field name. ServPlanoPacket joins the rows with the contract's field definitions. A contract
 * field that gets no value raises an error instead of passing as null.
 */
#pragma once
// The services set of a plan (contract::ServPlano) filled with rows that look like a day's
// catering: the same mix of short codes, long descriptions, quantities, prices, dates and nulls.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "contract/packets.h"
#include "platform/data/data_packet.h"
#include "platform/data/datetime.h"

inline std::vector<FieldDef> ServPlanoFields() {
    return contract::ServPlano.Defs();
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
    // Both arrays are indexed by i % 3, so a letter keeps its code: Y goes with 3, C with 2, F
    // with 1.
    static const char* const classes[] = {"Y", "C", "F"};
    static const char* const classCodes[] = {"3", "2", "1"};
    // The 8 is the number of entries in services and has to change with them.
    const std::string description = services[i % 8];
    std::string code = "0"; // "01.10.100": the catering tree's code picture
    // Each part has a fixed width (1 to 9, 10 to 46, 100 to 599), so the code is always 9
    // characters long. Row 40 gives 1 + 4, 10 + 3 and 100 + 40: "05.13.140".
    code += std::to_string(1 + i % 9);
    code += '.';
    code += std::to_string(10 + i % 37);
    code += '.';
    code += std::to_string(100 + i % 500);
    // A date is a count of days: whole numbers are midnights, and EncodeTime adds the fraction for
    // the hour.
    const double plan = EncodeDate(2026, 12, 18);
    const double pax = 90 + i % 97;
    const double sby = i % 7;
    // Dates are plain doubles here, so they are wrapped to be held as date-times and not as
    // numbers.
    auto when = [](double v) { return Variant::FromDateTime(v); };
    // By name, so that the row follows the packet's order whatever it is.
    std::vector<Variant> row(contract::ServPlano.fields.size());
    // Kept apart from the values because null is a proper value for some fields, so a null in the
    // row cannot show that a field was forgotten.
    std::vector<bool> given(row.size(), false);
    auto put = [&](const char* field, Variant value) {
        const std::size_t at = contract::ServPlano.At(field);
        row[at] = std::move(value);
        given[at] = true;
    };
    // Any remainder but 0 counts as true: rows 1 and 2 get "JJ", rows 0 and 3 get "G3".
    put("CDCIA", i % 3 ? "JJ" : "G3");
    put("NRVOO", std::to_string(3000 + i % 400));
    put("CDTRECHO", std::to_string(1 + i % 3));
    put("DTHRPLAVOOPV", when(plan));
    put("IDSITSERSP", std::to_string(1 + i % 3));
    // The step of 37 gives every row its own service code: 1000000, 1000037, 1000074.
    put("CDSERVICO", std::to_string(1000000 + i * 37));
    put("CDARVSERV", code);
    put("NRITEMPLANSP", static_cast<double>(i + 1));
    put("DSSERVICO", description);
    put("SGUNIDADE", i % 5 ? "UN" : "KG");
    put("SGCLASSE", classes[i % 3]);
    put("IDCICLO", i % 2 ? "IDA" : "VOLTA");
    put("QTATUAPRODSP", pax + sby);
    // Nine rows in ten are null. Rows 0, 10, 20 and so on carry a long text with accents.
    put("TXOBSUSRSP", i % 10 ? Variant()
                             : Variant("Servir após a decolagem; passageiro com restrição"
                                       " alimentar, confirmar com a chefe de cabine."));
    put("IDTIPSCBOSP", std::to_string(1 + i % 5));
    put("QTSESBYPRSP", sby);
    put("QTSESOLICSP", pax);
    put("QTSERFATSP", pax + sby);
    put("QTCORTSERVSP", static_cast<double>(i % 3));
    // Remainder 4 here and 3 on the next line, so the two unusual values never meet in one row.
    put("QTSERVFIXSP", i % 5 == 4 ? 24.0 : 0.0);
    put("VRLOADSESP", i % 5 == 3 ? 95.5 : 100.0);
    put("NRPROPAXSP", static_cast<double>(1 + i % 4));
    put("DTHRCANCSESP", i % 20 ? Variant() : when(plan + EncodeTime(3, 10)));
    put("CDCLASSE", classCodes[i % 3]);
    put("QTTOTPAXAT", pax);
    put("QTPAXSBY", sby);
    put("VRPESOSESP", 0.35 + (i % 4) * 0.05);
    put("CDAGRDECO", std::to_string(10 + i % 20));
    put("CDAGRDEDE", std::to_string(1 + i % 9));
    put("VRPRUDOLSESP", 3.125 + (i % 11) * 0.5);
    put("VRPRURESESP", 15.875 + (i % 13) * 2.25);
    put("NRDELIVERY", static_cast<double>(120000 + i));
    put("IDSEREXTSP", "N");
    put("IDSTKDTSP", i % 4 ? "N" : "S");
    put("QTSESBYUTSP", 0.0);
    // The day before the plan's date at 22:15.
    put("DTHRFEPRODSP", when(plan - 1 + EncodeTime(22, 15)));
    // Eight days earlier, with seconds and milliseconds, so that the date-time text is not always
    // a round one.
    put("DTHRINCSESP", when(plan - 8 + EncodeTime(9, 41, 27, 350)));
    put("NRLANCTONF", i % 6 ? Variant() : Variant(std::to_string(4500000 + i)));
    put("CDFILIAL", "0001");
    put("CDUSRRESPSP", i % 2 ? "JOSE.SILVA" : "ANA.COSTA");
    put("QTANTAPRODSP", pax + sby - 2);
    put("SERVICO", code + " - " + description);
    put("VRPRUSBYSP", 12.5 + (i % 7));
    put("IDTPPRECO", "1");
    put("IDSERVESP", i % 9 ? "N" : "S");
    put("QTREALPROD", pax + sby);
    put("IDTIPMANUALSP", "A");
    put("IDTPMANUTSP", "IN");
    put("QTTOTPAX_STBY", pax + sby);
    put("CDCICLO", "0001");
    put("NMPAXESPSP", i % 25 ? Variant() : Variant("MARIA APARECIDA DE SOUZA"));
    // A field added to the contract stops the first row built, by name, until it is given a value
    // above.
    for (std::size_t f = 0; f < row.size(); ++f)
        if (!given[f])
            throw std::logic_error(std::string("the services fixture gives no value for ") +
                                   contract::ServPlano.fields[f].name);
    return row;
}

inline DataPacket ServPlanoPacket(int rows) {
    DataPacket packet;
    packet.fields = ServPlanoFields();
    packet.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        packet.rows.push_back({RowStatus::Unmodified, ServPlanoRow(i), {}});
    return packet;
}
