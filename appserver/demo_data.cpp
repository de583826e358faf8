// Demo data: two branches, three airlines, a week of plans around the day of loading, enough
// that every path of the screen can be walked by hand. Everything is dated relative to that
// day. Variations are picked by a fixed hash of the plan key, so two loads on the same day
// give the same data.
//
// Paths it sets up (D = the day of loading):
//   - branch 0001 locks plans dated on or before D-2 (release group 01: CARL, RAFA);
//   - every plan of D-3..D-1 was served, its services issued in deliveries; those of D-3 and
//     D-2 are billed; AVL 3150 of D-3 has invoices (classes C and Y);
//   - AVL 3150 segment 01 of D has a delivery issued with production started; TSA 1420 of D
//     a delivery issued, production not started;
//   - TSA 1555 was cancelled on D-1 (situation 3), LAT 8090 cancelled with charge on D-2 (4),
//     TSA 2710 is cancelled on D+2;
//   - AVL 3202 of D has class C cancelled (all its services cancelled);
//   - AVL flights change menu cycle after D (VERÃO A to VERÃO B); LAT's cycle registry ends on
//     D+2, so its D+3 plans have no cycle (regeneration refuses Evoo_Ciclo);
//   - TSA at 0001 has two price tables in force from D+3 (EVoo_valta); the E195 of AVL plans
//     "Jornal do dia", which has no price (Eser_PreDa); LAT at 0002 has two prices for ice
//     (Eser_Preco);
//   - services without sector (serv_setor_null), without a composition in force
//     (serv_sem_compos) and with a recipe item without sector (receita_sem_setor);
//   - flights whose regeneration on D..D+3 is refused for one reason each (regenerationFaults
//     below): the configuration of AVL 3601..3604, 3608 and 3611..3615 was changed after their
//     plans were
//     generated; AVL 3605 has its extra crew not yet informed; TSA 1650 sells a group class its
//     aircraft has no passenger configuration for; AVL 3609 of D has a delivery issued late in
//     the day (deletion refused erro_delivery, regeneration Re_Pla_voo).
#include <soci/soci.h>
#include <sodium.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "appserver/server.h"
#include "appserver/store.h"
#include "platform/data/datetime.h"

namespace appserver {

namespace {

// The arrays from here down are the input of the load, along with a few rows written inline in
// Registrations. They refer to one another by code, and nothing checks those references up front.
// A code used in a later table must exist in the one it points to: the from and to of a Segment,
// for instance, are cd values of this type.
struct Base {
    const char* cd;
    const char* sg;
    const char* name;
};
const Base bases[] = {
    {"SBGR", "GRU", "São Paulo - Guarulhos"},
    {"SBGL", "GIG", "Rio de Janeiro - Galeão"},
    {"SBBR", "BSB", "Brasília - Pres. Juscelino Kubitschek"},
    {"SBCF", "CNF", "Belo Horizonte - Confins"},
    {"SBSV", "SSA", "Salvador - Dep. Luís Eduardo Magalhães"},
    {"SBRF", "REC", "Recife - Guararapes"},
    {"SBPA", "POA", "Porto Alegre - Salgado Filho"},
    {"SBFZ", "FOR", "Fortaleza - Pinto Martins"},
    {"SBCT", "CWB", "Curitiba - Afonso Pena"},
    {"SBEG", "MAO", "Manaus - Eduardo Gomes"},
    {"LPPT", "LIS", "Lisboa - Humberto Delgado"},
    {"KMIA", "MIA", "Miami International"},
};

struct Branch {
    const char* cd;
    const char* name;
    const char* base;
};
const Branch branches[] = {
    {"0001", "Comissaria Guarulhos", "SBGR"},
    {"0002", "Comissaria Galeão", "SBGL"},
};

struct Airline {
    const char* cd;
    const char* sg;
    const char* name;
    const char* limit; // NRHRLIMPREV
};
const Airline airlines[] = {
    {"0001", "AVL", "AeroVale Linhas Aéreas", "0200"},
    {"0002", "TSA", "Transportes Aéreos Serra Azul", "0130"},
    {"0003", "LAT", "Linhas Aéreas Atlântico", "0300"},
};
// Pairs of CDFILIAL and CDCIA. Branch 0002 does not serve airline 0002, and no prefix or flight
// pairs them. Price tables and ice bands are written once per pair, so a flight added for a pair
// that is absent here would be planned without either.
const char* const servedBy[][2] = {
    {"0001", "0001"}, {"0001", "0002"}, {"0001", "0003"}, {"0002", "0001"}, {"0002", "0003"},
};

// PlanOne chooses the forecast rule by kind: 2 and 3 fill the whole capacity, 5 draws anything
// from zero to the capacity, and 1 and 4 draw a load of 55 to 94 per cent. Only 1 and 4 can also
// receive a forecast changed by an operator.
struct ClassDef {
    const char* cd;
    const char* sg;
    const char* name;
    const char* kind;
};
const ClassDef classes[] = {
    {"0001", "F", "Primeira", "1"},
    {"0002", "C", "Executiva", "1"},
    {"0003", "W", "Econômica Premium", "1"},
    {"0004", "Y", "Econômica", "1"},
    {"0005", "GRP", "Grupo fretado", "4"},
    {"0006", "TEC", "Tripulação técnica", "2"},
    {"0007", "COM", "Tripulação comercial", "3"},
    {"0008", "EXT", "Tripulação extra", "5"},
};
// Classes of each airline (by SGCLASSE).
const std::map<std::string, std::vector<std::string>> airlineClasses = {
    {"0001", {"C", "Y", "TEC", "COM", "EXT"}},
    {"0002", {"Y", "GRP", "TEC", "COM"}},
    {"0003", {"F", "C", "W", "Y", "TEC", "COM", "EXT"}},
};

// Returns a reference into the static array, so the caller may keep it for the whole load. An
// unknown code throws, which leaves LoadDemoData before its commit instead of writing a row with a
// wrong class.
const ClassDef& ClassBySg(const std::string& sg) {
    for (const auto& c : classes) {
        if (sg == c.sg)
            return c;
    }
    throw Exception("demo: unknown class " + sg);
}

// The first number of a seats entry is the capacity and the second the stand-by. A capacity of 0
// means the same as an absent entry: Registrations writes no CONFIGEQUI row and PlanOne normally
// makes no forecast. The A320 therefore carries F and W at 0 and still serves airline 0003, whose
// class list includes them.
struct Equip {
    const char* cd;
    const char* sg;
    const char* name;
    // seats and stand-by per class (SGCLASSE -> {pax, sby})
    std::map<std::string, std::pair<int, int>> seats;
};
const Equip equipment[] = {
    {"0001",
     "A320",
     "Airbus A320-200",
     {{"C", {12, 0}},
      {"Y", {150, 6}},
      {"TEC", {2, 0}},
      {"COM", {5, 0}},
      {"EXT", {2, 0}},
      {"F", {0, 0}},
      {"W", {0, 0}}}},
    {"0002",
     "B738",
     "Boeing 737-800",
     {{"Y", {156, 6}}, {"GRP", {30, 0}}, {"TEC", {2, 0}}, {"COM", {5, 0}}}},
    {"0003",
     "E195",
     "Embraer E195",
     {{"C", {12, 0}}, {"Y", {106, 4}}, {"TEC", {2, 0}}, {"COM", {4, 0}}, {"EXT", {1, 0}}}},
    {"0004",
     "A332",
     "Airbus A330-200",
     {{"C", {36, 0}},
      {"W", {21, 0}},
      {"Y", {210, 8}},
      {"TEC", {3, 0}},
      {"COM", {10, 0}},
      {"EXT", {3, 0}},
      {"F", {0, 0}}}},
    {"0005",
     "B77W",
     "Boeing 777-300ER",
     {{"F", {8, 0}},
      {"C", {42, 0}},
      {"W", {28, 0}},
      {"Y", {290, 10}},
      {"TEC", {4, 0}},
      {"COM", {14, 0}},
      {"EXT", {4, 0}}}},
    {"0006", "AT72", "ATR 72-600", {{"Y", {70, 2}}, {"TEC", {2, 0}}, {"COM", {2, 0}}}},
};
// Matches the SGEQUIP used by prefixes and flights, not the CDEQUIP that goes into the database;
// callers take cd from the result. It throws on an unknown code, as ClassBySg does.
const Equip& EquipBySg(const std::string& sg) {
    for (const auto& e : equipment) {
        if (sg == e.sg)
            return e;
    }
    throw Exception("demo: unknown equipment " + sg);
}

struct Prefix {
    const char* branch;
    const char* cia;
    const char* prefix;
    const char* equip; // SGEQUIP
};
// Besides the PREFIXOCIA rows, this table decides which equipment an airline has at a branch, and
// so which seats and equipment-level services get configured. An aircraft type used by a flight
// needs at least one prefix here for the same branch and airline.
const Prefix prefixes[] = {
    {"0001", "0001", "PR-AVA", "A320"}, {"0001", "0001", "PR-AVB", "A320"},
    {"0001", "0001", "PR-AVE", "E195"}, {"0001", "0002", "PR-TSA", "B738"},
    {"0001", "0002", "PR-TSB", "B738"}, {"0001", "0002", "PR-TSC", "AT72"},
    {"0001", "0003", "PR-LAA", "A332"}, {"0001", "0003", "PR-LAB", "B77W"},
    {"0001", "0003", "PR-LAC", "A320"}, {"0002", "0001", "PR-AVF", "A320"},
    {"0002", "0001", "PR-AVG", "E195"}, {"0002", "0003", "PR-LAD", "A332"},
    {"0002", "0003", "PR-LAE", "A320"},
};

struct Segment {
    const char* cd;
    const char* from; // CDBASE
    const char* to;
    const char* dep; // HHMM
    const char* arr;
    // "2" marks the segments that land on the day after departure, such as 2230 to 0005. PlanOne
    // then moves the supply date one day on if the departure is late enough.
    const char* adjust; // IDTIPAJUSFAT
    const char* supply; // IDABASATEN
};
// The equipment and prefix given here must agree with the prefixes table, since nothing compares
// them. The segments must not be empty: Registrations takes the origin from the first and the
// destination from the last.
struct Flight {
    const char* branch;
    const char* cia;
    const char* nr;
    const char* equip; // SGEQUIP
    const char* prefix;
    std::vector<Segment> segments;
};
// Plans, PlanOne and StandardsFor recognise their special cases by flight number alone, without
// branch or airline, so a number must stay unique over the whole table. The order matters too:
// deliveries and invoices are numbered as the plans are built, and inserting a flight in the
// middle shifts the numbers after it.
const Flight flights[] = {
    {"0001",
     "0001",
     "3150",
     "A320",
     "PR-AVA",
     {{"01", "SBGR", "SBBR", "0710", "0850", "1", "3"},
      {"02", "SBBR", "SBEG", "0940", "1200", "1", "2"}}},
    {"0001", "0001", "3202", "E195", "PR-AVE", {{"01", "SBGR", "SBRF", "1340", "1650", "1", "3"}}},
    {"0001", "0001", "3477", "A320", "PR-AVB", {{"01", "SBGR", "SBPA", "2230", "0005", "2", "3"}}},
    {"0001", "0002", "1420", "B738", "PR-TSA", {{"01", "SBGR", "SBCF", "0615", "0720", "1", "3"}}},
    {"0001",
     "0002",
     "1555",
     "B738",
     "PR-TSB",
     {{"01", "SBGR", "SBCF", "1105", "1210", "1", "3"},
      {"02", "SBCF", "SBSV", "1300", "1450", "1", "1"}}},
    {"0001", "0002", "2710", "AT72", "PR-TSC", {{"01", "SBGR", "SBCT", "1720", "1835", "1", "3"}}},
    {"0001", "0003", "8040", "A332", "PR-LAA", {{"01", "SBGR", "LPPT", "2155", "1130", "2", "3"}}},
    {"0001", "0003", "8090", "B77W", "PR-LAB", {{"01", "SBGR", "KMIA", "2320", "0625", "2", "3"}}},
    {"0002",
     "0001",
     "3300",
     "A320",
     "PR-AVF",
     {{"01", "SBGL", "SBSV", "0800", "1000", "1", "3"},
      {"02", "SBSV", "SBRF", "1045", "1210", "1", "2"}}},
    {"0002", "0001", "3310", "E195", "PR-AVG", {{"01", "SBGL", "SBBR", "1930", "2100", "1", "3"}}},
    {"0002", "0003", "8110", "A332", "PR-LAD", {{"01", "SBGL", "LPPT", "2300", "1300", "2", "3"}}},
    {"0002", "0003", "7750", "A320", "PR-LAE", {{"01", "SBGL", "SBFZ", "0650", "1000", "1", "3"}}},
    // The regeneration's refusals, one flight each (regenerationFaults), all in the afternoon so
    // that their breakdown of D is not generated yet.
    {"0001", "0001", "3601", "A320", "PR-AVA", {{"01", "SBGR", "SBSV", "1410", "1640", "1", "3"}}},
    {"0001", "0001", "3602", "A320", "PR-AVA", {{"01", "SBGR", "SBRF", "1450", "1800", "1", "3"}}},
    {"0001", "0001", "3603", "A320", "PR-AVA", {{"01", "SBGR", "SBPA", "1530", "1710", "1", "3"}}},
    {"0001", "0001", "3604", "A320", "PR-AVA", {{"01", "SBGR", "SBCT", "1610", "1710", "1", "3"}}},
    {"0001", "0001", "3605", "A320", "PR-AVA", {{"01", "SBGR", "SBFZ", "1650", "2010", "1", "3"}}},
    {"0001", "0001", "3608", "A320", "PR-AVA", {{"01", "SBGR", "SBCF", "1815", "1920", "1", "3"}}},
    {"0001", "0001", "3609", "A320", "PR-AVA", {{"01", "SBGR", "SBBR", "1930", "2110", "1", "3"}}},
    {"0001", "0001", "3611", "A320", "PR-AVA", {{"01", "SBGR", "SBSV", "2005", "2235", "1", "3"}}},
    {"0001", "0001", "3612", "A320", "PR-AVA", {{"01", "SBGR", "SBRF", "2040", "2350", "1", "3"}}},
    {"0001", "0001", "3613", "A320", "PR-AVA", {{"01", "SBGR", "SBPA", "2110", "2250", "1", "3"}}},
    {"0001", "0001", "3614", "A320", "PR-AVA", {{"01", "SBGR", "SBCT", "2145", "2245", "1", "3"}}},
    {"0001", "0001", "3615", "A320", "PR-AVA", {{"01", "SBGR", "SBCF", "2215", "2320", "1", "3"}}},
    {"0001", "0002", "1650", "AT72", "PR-TSC", {{"01", "SBGR", "SBCT", "1900", "2015", "1", "3"}}},
};

// The colour is a decimal number with red in the low byte, then green, then blue. 8454143 is
// hexadecimal 80FFFF, so red and green are 255 and blue is 128, which gives light yellow.
struct Cycle {
    const char* cd;
    const char* id;
    const char* colour; // NRCORCICLO: red in the low byte
};
const Cycle cycles[] = {
    {"0001", "VERÃO A", "8454143"},   // light yellow
    {"0002", "VERÃO B", "8454016"},   // light green
    {"0003", "ÚNICO", "16763008"},    // light blue
    {"0004", "INTER 1", "13353215"},  // pink
    {"0005", "PRIMEIRA", "12632256"}, // silver
};

// A cycle in force for an airline; days relative to D, nullopt = open.
struct CycleUse {
    const char* cia;
    const char* cycle;
    const char* cls; // SGCLASSE or nullptr for all
    std::optional<int> from, to;
    const char* weekdays; // nullptr = every day
};
// Both ends of a range count. Airline 0001 changes from cycle 0001 to 0002 between D and D+1, with
// neither a gap nor an overlap. Within the same kind of entry, general or for one class, CycleFor
// takes the first that fits, so overlapping ranges would be settled by their order here.
const CycleUse cycleUses[] = {
    {"0001", "0001", nullptr, -30, 0, nullptr},
    {"0001", "0002", nullptr, 1, 90, nullptr},
    {"0002", "0003", nullptr, std::nullopt, std::nullopt, nullptr},
    {"0003", "0004", nullptr, -30, 2, "1234567"},
    {"0003", "0005", "F", std::nullopt, std::nullopt, nullptr},
};

struct Sector {
    const char* cd;
    const char* name;
};
const Sector sectors[] = {
    {"0001", "Cozinha quente"}, {"0002", "Cozinha fria"},         {"0003", "Confeitaria"},
    {"0004", "Bebidas e gelo"}, {"0005", "Montagem de bandejas"}, {"0006", "Enxoval e utensílios"},
};

struct Service {
    const char* cd;
    const char* tree;
    const char* name;
    const char* unit;
    const char* manual;  // 1 national, 2 international
    const char* special; // 1 normal, 2 special
    double weight;
    // A null sector stays null in SERVICO, while the first recipe item falls back to sector 0005,
    // so the missing sector shows on the service alone.
    const char* sector; // nullptr: none
    // This is the list price before the airline's factor. With 0 the ordinary price tables get no
    // item for the service and PlanOne leaves its price columns null.
    double price;       // local currency; 0 = no price anywhere
    // With "2" PlanOne bills one unit per class whatever the quantity; with other values it bills
    // the quantity requested plus the fixed one.
    const char* priceType;
};
const Service services[] = {
    {"10010", "01010001", "Café da manhã executivo", "UN", "1", "1", 0.65, "0001", 38.5, "1"},
    {"10020", "01010002", "Almoço executivo quente", "UN", "1", "1", 0.80, "0001", 46.9, "1"},
    {"10030", "01020001", "Lanche frio econômico", "UN", "1", "1", 0.35, "0002", 14.2, "1"},
    {"10040", "01020002", "Snack doce (biscoito e barra)", "UN", "1", "1", 0.12, "0003", 4.8, "1"},
    {"10050", "01030001", "Refeição de tripulação", "UN", "1", "1", 0.70, "0001", 31.0, "1"},
    {"10060", "01040001", "Refeição especial sem glúten", "UN", "1", "2", 0.60, "0001", 42.0, "1"},
    {"10070", "01040002", "Refeição especial vegetariana", "UN", "1", "2", 0.60, "0001", 39.0, "1"},
    {"20010", "02010001", "Água mineral 500 ml", "UN", "1", "1", 0.52, "0004", 1.9, "1"},
    {"20020", "02010002", "Gelo em cubos", "KG", "1", "1", 1.00, "0004", 3.5, "1"},
    {"20030", "02020001", "Carrinho de bebidas", "CJ", "1", "1", 28.0, "0004", 210.0, "2"},
    {"30010", "03010001", "Kit de limpeza de galley", "KIT", "1", "1", 1.40, "0006", 22.0, "2"},
    {"30020", "03010002", "Jornal do dia", "UN", "1", "1", 0.20, "0006", 0.0, "1"},
    {"30030", "03020001", "Kit amenidades executiva", "KIT", "1", "1", 0.25, "0006", 18.0, "1"},
    {"40010", "04010001", "Jantar internacional primeira classe", "UN", "2", "1", 1.10, "0001",
     185.0, "1"},
    {"40020", "04010002", "Jantar internacional executiva", "UN", "2", "1", 0.95, "0001", 112.0,
     "1"},
    {"40030", "04010003", "Jantar internacional econômica", "UN", "2", "1", 0.75, "0001", 41.0,
     "1"},
    {"40040", "04010004", "Café da manhã internacional", "UN", "2", "1", 0.55, "0001", 29.0, "1"},
    {"40050", "04020001", "Kit amenidades internacional", "KIT", "2", "1", 0.40, "0006", 26.0, "1"},
    {"90010", "09010001", "Bolo de aniversário (encomenda)", "UN", "1", "1", 1.50, nullptr, 95.0,
     "1"},
    {"90020", "09010002", "Bandeja de frutas da estação", "UN", "1", "1", 0.45, "0002", 12.5, "1"},
    {"90030", "09010003", "Tábua de frios", "UN", "1", "1", 0.60, "0002", 24.0, "1"},
    // Priced only by AVL at 0001, each in its own way (pricedApart below).
    {"50010", "05010001", "Refeição executiva (preço por faixa)", "UN", "1", "1", 0.80, "0001",
     40.0, "3"},
    {"50020", "05010002", "Lanche executivo (preço por faixa)", "UN", "1", "1", 0.50, "0002", 30.0,
     "3"},
    {"50030", "05020001", "Kit de bordo importado", "KIT", "1", "1", 0.30, "0006", 0.0, "1"},
    {"50040", "05020002", "Jantar internacional regional", "UN", "2", "1", 0.90, "0001", 61.0, "1"},
};
// The services of AVL at 0001 whose prices make a regeneration refuse: 50010 by passengers
// from 50 only (Eser_Prepr for a smaller class), 50020 by two bands that both hold 5 to 100
// passengers (Evoo_Inter), 50030 a national service priced in dollars only and 50040 an
// international one in the local currency only (Eser_IndFi, Eser_CAdRe on a day without a
// financial index: there is one for D-3..D only).
const std::set<std::string> pricedApart = {"50010", "50020", "50030", "50040"};
// PlanOne calls this for each standard of a class, so a code in the Standard lists that is missing
// from services stops the load with an exception.
const Service& ServiceByCd(const std::string& cd) {
    for (const auto& s : services) {
        if (cd == s.cd)
            return s;
    }
    throw Exception("demo: unknown service " + cd);
}

// A standard service of a class: proportion type with its value, stand-by.
struct Standard {
    const char* cls; // SGCLASSE
    const char* service;
    char type;    // '1'..'5'
    // Types 1 and 3 ignore this field, because they take the quantity from the passengers and from
    // the bands. For type 2 it is a divisor in PlanOne and must not be 0 in a list that
    // StandardsFor can return.
    double value; // N (type 2), L (type 4), Q (type 5)
    // Stand-by is added to the quantity produced but not to the quantity billed.
    double standby;
};
// Standard services by airline and equipment (level 3), and two more specific levels.
const std::map<std::string, std::vector<Standard>> byAirline = {
    {"0001",
     {{"C", "10020", '1', 0, 0},
      {"C", "30030", '1', 0, 0},
      {"C", "20010", '4', 110, 0},
      {"Y", "10030", '1', 0, 2},
      {"Y", "10040", '1', 0, 2},
      {"Y", "20010", '4', 105, 0},
      {"Y", "20020", '3', 0, 0},
      {"Y", "20030", '2', 40, 0},
      {"Y", "30010", '5', 2, 0},
      {"TEC", "10050", '1', 0, 0},
      {"COM", "10050", '1', 0, 0},
      {"EXT", "10050", '1', 0, 0}}},
    {"0002",
     {{"Y", "10030", '1', 0, 3},
      {"Y", "20010", '4', 100, 0},
      {"Y", "20020", '3', 0, 0},
      {"Y", "20030", '2', 50, 0},
      {"Y", "30010", '5', 1, 0},
      {"GRP", "10030", '1', 0, 0},
      {"GRP", "20010", '4', 100, 0},
      {"TEC", "10050", '1', 0, 0},
      {"COM", "10050", '1', 0, 0}}},
    {"0003",
     {{"F", "40010", '1', 0, 0},
      {"F", "40050", '1', 0, 0},
      {"C", "40020", '1', 0, 0},
      {"C", "40040", '1', 0, 0},
      {"C", "40050", '1', 0, 0},
      {"W", "40030", '1', 0, 0},
      {"W", "40040", '1', 0, 0},
      {"Y", "40030", '1', 0, 4},
      {"Y", "40040", '1', 0, 4},
      {"Y", "20010", '4', 120, 0},
      {"Y", "20020", '3', 0, 0},
      {"Y", "20030", '2', 30, 0},
      {"Y", "30010", '5', 3, 0},
      {"TEC", "10050", '1', 0, 0},
      {"COM", "10050", '1', 0, 0},
      {"EXT", "10050", '1', 0, 0}}},
};
// The E195 of AVL also plans newspapers for C (no price: Eser_PreDa on regeneration).
const std::vector<Standard> avlE195Extra = {{"C", "30020", '2', 4, 0}};
// PR-AVB, a denser A320: its own configuration.
const std::vector<Standard> prefixAvb = {
    {"C", "10020", '1', 0, 0},   {"Y", "10030", '1', 0, 2},   {"Y", "20010", '4', 110, 0},
    {"Y", "30010", '5', 3, 0},   {"TEC", "10050", '1', 0, 0}, {"COM", "10050", '1', 0, 0},
    {"EXT", "10050", '1', 0, 0},
};
// AVL 3150 segment 01, a breakfast flight.
const std::vector<Standard> flight3150 = {
    {"C", "10010", '1', 0, 0},   {"C", "30030", '1', 0, 0},   {"Y", "10010", '1', 0, 2},
    {"Y", "20010", '4', 110, 0}, {"Y", "20020", '3', 0, 0},   {"Y", "20030", '2', 40, 0},
    {"TEC", "10050", '1', 0, 0}, {"COM", "10050", '1', 0, 0}, {"EXT", "10050", '1', 0, 0},
};

// Flights whose standard services (their own, level 1) were changed after the plan was
// generated from the equipment's, each with one fault the regeneration refuses:
//   3601 the drinks trolley of Y at 1:N without N            #Eser_N_Cad 20030
//   3602 water of Y by variable proportion, water has no bands #Eser_SerPa 20010
//   3603 water of Y by loading without its percentage          #Eser_Loadn 20010
//   3604 the galley kit of Y at a fixed quantity of 0          #Eser_V_zer 30010
//   3608 a birthday cake for C, a service without sector       (cannot be planned)
//   3611 C 50010, priced by passengers from 50 only            #Eser_Prepr 50010
//   3612 C 50020, two price bands hold C's passengers          ¿Evoo_Inter
//   3613 C 50030, priced in dollars only                       #Eser_IndFi 50030 after D
//   3614 C 50040 (international), in the local currency only   #Eser_CAdRe 50040 after D
//   3615 C 50010 at 1:4, but its price is by passengers        #Eser_Prpax 50010
std::vector<Standard> AvlWith(const char* cls, const char* service, char type, double value) {
    // Copies the standard list of airline 0001, drops the entry with the same class and service if
    // there is one, and appends the new one with no stand-by. Changing the trolley of Y gives 12
    // entries with the trolley last; adding 90010 to C matches nothing and gives 13.
    std::vector<Standard> list;
    for (const Standard& st : byAirline.at("0001")) {
        if (std::string(st.cls) != cls || std::string(st.service) != service)
            list.push_back(st);
    }
    list.push_back({cls, service, type, value, 0});
    return list;
}
// Built during static initialisation by calls that read byAirline, which works because objects of
// one source file are initialised in the order they are defined. This map must stay below
// byAirline. Only Registrations reads it; StandardsFor ignores it on purpose of the scenario, so
// the plans are generated from the unchanged lists, which also keeps the N of 0 for flight 3601
// out of the division in PlanOne.
const std::map<std::string, std::vector<Standard>> regenerationFaults = {
    {"3601", AvlWith("Y", "20030", '2', 0)}, {"3602", AvlWith("Y", "20010", '3', 0)},
    {"3603", AvlWith("Y", "20010", '4', 0)}, {"3604", AvlWith("Y", "30010", '5', 0)},
    {"3608", AvlWith("C", "90010", '1', 0)}, {"3611", AvlWith("C", "50010", '1', 0)},
    {"3612", AvlWith("C", "50020", '1', 0)}, {"3613", AvlWith("C", "50030", '1', 0)},
    {"3614", AvlWith("C", "50040", '1', 0)}, {"3615", AvlWith("C", "50010", '2', 4)},
};

// Ice by passengers: the bands of the variable proportion (none above 400).
const int iceBands[][3] = {{1, 60, 5}, {61, 150, 10}, {151, 250, 15}, {251, 400, 20}};

struct Operator {
    const char* cd;
    const char* name;
    const char* group;
    bool bothBranches; // works at 0002 as well as at 0001
};
// PlanOne writes several of these codes into its rows as literals, as do the PARAMCOMIS rows, so
// renaming an operator here means changing those places as well.
const Operator operators[] = {
    {"ANA", "Ana Beatriz Lima", "02", true},
    {"JOAO", "João Carlos Pereira", "02", false},
    {"CARL", "Carla Mendes Rocha", "01", false},
    {"RAFA", "Rafael Nunes Souza", "01", true},
};
// The plan generator, which never logs in.
constexpr const char* generator = "SIST";

// This is the 32-bit FNV-1a hash. It is written out because std::hash may differ between library
// implementations, and the demo data must not. Unsigned arithmetic wraps by definition, and
// reading the text as unsigned char keeps accented letters from being sign-extended before the
// exclusive or.
std::uint32_t Hash(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

// Moves an HHMM time by some minutes and wraps round midnight; the change of day is not reported.
// "0710" with -150 is 430 - 150 = 280 minutes, so "0440".
std::string ShiftTime(const std::string& hhmm, int minutes) {
    int total = std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(2, 2)) + minutes;
    // The remainder of a negative number is negative in C++, hence the second step. "0100" with
    // -150 gives -90, then 1350, which is "2230". The result stays within 0 to 1439, so four
    // digits and the terminator fill the buffer exactly.
    total = ((total % 1440) + 1440) % 1440;
    char out[5];
    std::snprintf(out, sizeof out, "%02d%02d", total / 60, total % 60);
    return out;
}

// Writes the demo data through a session it only borrows, which must outlive it. It neither opens
// nor commits a transaction. Registrations has to run before Plans: it fills the registers the
// plans refer to and also prepares e195Standards_, without which the E195 flights of airline 0001
// would get no services.
class Loader {
public:
    // The time of day is cut off here, so Day yields a plain date and At can add an hour and
    // minute to midnight.
    Loader(soci::session& sql, TDateTime today) : sql_(sql), today_(DateOf(today)) {}

    // A TDateTime counts days, with the time as a fraction, so adding a whole number moves the
    // date: Day(-3) is three days before loading.
    Variant Day(int offset) const { return Variant::FromDateTime(today_ + offset); }
    Variant At(int offset, int hour, int minute) const {
        return Variant::FromDateTime(today_ + offset + EncodeTime(hour, minute));
    }

    // Builds one statement with a numbered mark per column, such as INSERT INTO SETOR (CDSETOR,
    // NMSETOR) VALUES (:p1, :p2), and binds the values in order. The marks are counted from the
    // columns alone, so both lists must have the same length and order. Table and column names go
    // into the text as they are and must remain constants of the code.
    void Insert(const std::string& table, const std::vector<const char*>& columns,
                const std::vector<Variant>& values) {
        std::string sql = "INSERT INTO " + table + " (";
        std::string marks;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? ", " : "") + std::string(columns[i]);
            marks += (i ? ", :p" : ":p") + std::to_string(i + 1);
        }
        sql += ") VALUES (" + marks + ")";
        Exec(sql_, sql, values);
    }

    void Registrations(const std::string& password);
    void Plans();

private:
    // One segment of one flight on one day. The pointers refer to elements of the static flights
    // table, so copying a Plan is harmless; day is the offset from the day of loading, not a date.
    struct Plan {
        const Flight* flight;
        const Segment* segment;
        int day;
        std::string situation;
    };
    std::optional<std::string> CycleFor(const std::string& cia, const std::string& sg,
                                        int day) const;
    const std::vector<Standard>& StandardsFor(const Flight& f, const Segment& s) const;
    void PlanOne(const Plan& plan);

    soci::session& sql_;
    TDateTime today_;
    // Runs on across flights, days and both branches, so no two demo deliveries share a number
    // even though DELIVERY also stores the branch.
    int nextDelivery_ = 5001;
    int nextInvoice_ = 70001;
    // The standard list of airline 0001 plus the newspapers. It is a member so that the
    // configuration written by Registrations and the plans built later read the same list.
    std::vector<Standard> e195Standards_;
};

// Fills the registers from the static tables, parents first: bases before the branches that name
// them, classes and equipment before the seats, services before their recipes, prices and
// configuration. Keep that order when adding a table, so that a row does not refer to one still to
// be inserted.
void Loader::Registrations(const std::string& password) {
    for (const auto& b : bases)
        Insert("BASE", {"CDBASE", "SGBASE", "NMBASE"}, {b.cd, b.sg, b.name});
    for (const auto& f : branches) {
        Insert("FILIAL", {"CDFILIAL", "NMFILIAL", "CDBASE"}, {f.cd, f.name, f.base});
    }
    for (const auto& a : airlines) {
        Insert("COMPANHIA", {"CDCIA", "SGCIA", "NMCIA", "NRHRLIMPREV"},
               {a.cd, a.sg, a.name, a.limit});
    }
    for (const auto& s : servedBy)
        Insert("CIAFILI", {"CDFILIAL", "CDCIA"}, {s[0], s[1]});
    for (const auto& [cia, list] : airlineClasses) {
        for (const auto& sg : list) {
            const ClassDef& c = ClassBySg(sg);
            Insert("CLASSECIA", {"CDCIA", "CDCLASSE", "SGCLASSE", "DSCLASSECIA", "IDCLASSE"},
                   {cia, c.cd, c.sg, c.name, c.kind});
        }
    }
    for (const auto& e : equipment) {
        Insert("EQUIPAMENTO", {"CDEQUIP", "SGEQUIP", "DSEQUIP"}, {e.cd, e.sg, e.name});
    }

    // Equipment and prefixes of each airline at each branch, with their seats.
    std::set<std::tuple<std::string, std::string, std::string>> equipOf;
    // Several prefixes may share a type, so the set reduces them to distinct combinations: PR-AVA
    // and PR-AVB leave one entry for the A320 of airline 0001 at branch 0001. Without this,
    // EQUIPCIA and CONFIGEQUI would receive the same rows twice. The set is used again below for
    // the equipment-level services.
    for (const auto& p : prefixes)
        equipOf.insert({p.branch, p.cia, p.equip});
    for (const auto& [branch, cia, sgequip] : equipOf) {
        const Equip& e = EquipBySg(sgequip);
        Insert("EQUIPCIA", {"CDFILIAL", "CDCIA", "CDEQUIP"}, {branch, cia, e.cd});
        for (const auto& sg : airlineClasses.at(cia)) {
            auto it = e.seats.find(sg);
            // The AT72 has no entry for GRP, so no seats are written for it. This is the gap that
            // flight 1650 relies on when PlanOne sells that class anyway.
            if (it == e.seats.end() || it->second.first == 0)
                continue;
            Insert("CONFIGEQUI",
                   {"CDFILIAL", "CDCIA", "CDCLASSE", "CDEQUIP", "QTPAXEQUI", "QTPAXSBYEQUI"},
                   {branch, cia, ClassBySg(sg).cd, e.cd, it->second.first, it->second.second});
        }
    }
    for (const auto& p : prefixes) {
        Insert("PREFIXOCIA", {"CDFILIAL", "CDCIA", "SGPREFIXO", "CDEQUIP"},
               {p.branch, p.cia, p.prefix, EquipBySg(p.equip).cd});
    }
    // PR-AVB is denser than the A320 standard; AVL 3150/02 blocks seats of Y.
    Insert("CONFIGPREF",
           {"CDFILIAL", "CDCIA", "CDCLASSE", "SGPREFIXO", "QTPAXPREFIXO", "QTPAXSBYPREF"},
           {"0001", "0001", ClassBySg("C").cd, "PR-AVB", 8, 0});
    Insert("CONFIGPREF",
           {"CDFILIAL", "CDCIA", "CDCLASSE", "SGPREFIXO", "QTPAXPREFIXO", "QTPAXSBYPREF"},
           {"0001", "0001", ClassBySg("Y").cd, "PR-AVB", 162, 6});
    Insert("CONFIGVOO",
           {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "CDCLASSE", "QTPAXVOO", "QTPAXSBYVOO"},
           {"0001", "0001", "3150", "02", ClassBySg("Y").cd, 140, 4});
    Insert("CONFIGVOO",
           {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "CDCLASSE", "QTPAXVOO", "QTPAXSBYVOO"},
           {"0001", "0003", "8040", "01", ClassBySg("C").cd, 30, 0});

    for (const auto& f : flights) {
        // For a flight of two segments the row holds the outer ends only: 3150 goes from SBGR to
        // SBEG, and the stop at SBBR appears just in VOOTRECHO.
        const Segment& first = f.segments.front();
        const Segment& last = f.segments.back();
        Insert("VOO",
               {"CDFILIAL", "CDCIA", "NRVOO", "CDBASEORI", "CDBASEDES", "CDEQUIP", "SGPREFIXO"},
               {f.branch, f.cia, f.nr, first.from, last.to, EquipBySg(f.equip).cd, f.prefix});
        for (const auto& s : f.segments) {
            Insert("VOOTRECHO",
                   {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "CDBASEORI", "CDBASEDES",
                    "HRDECOLVOO", "HRPOUSOVOO", "IDTIPAJUSFAT", "IDABASATEN"},
                   {f.branch, f.cia, f.nr, s.cd, s.from, s.to, s.dep, s.arr, s.adjust, s.supply});
        }
    }

    // Operators: the demo ones share the password given; the generator's is random.
    for (const auto& g : {std::pair{"01", "Supervisores de faturamento"},
                          std::pair{"02", "Operadores de comissaria"}}) {
        Insert("GRUPOPER", {"CDGRUPOPER", "NMGRUPOPER"}, {g.first, g.second});
    }
    for (const auto& o : operators) {
        Insert("OPERADOR", {"CDOPERADOR", "NMOPERADOR", "CDSENHOPER"},
               {o.cd, o.name, HashPassword(password)});
        Insert("OPERGRUPOP", {"CDGRUPOPER", "CDOPERADOR"}, {o.group, o.cd});
        for (const char* branch : {"0001", "0002"}) {
            // The explicit std::string makes this compare the text; two const char pointers would
            // be compared by address.
            if (branch == std::string("0001") || o.bothBranches)
                Insert("OPERFILIAL", {"CDOPERADOR", "CDFILIAL"}, {o.cd, branch});
        }
    }
    // The generator needs a row because the plans name it as their author, but it gets neither a
    // group nor a branch. Just the hash of these random bytes is stored and the bytes themselves
    // are dropped, so no password for it is known.
    unsigned char secret[32];
    randombytes_buf(secret, sizeof secret);
    Insert("OPERADOR", {"CDOPERADOR", "NMOPERADOR", "CDSENHOPER"},
           {generator, "Geração automática do plano",
            HashPassword(std::string(reinterpret_cast<char*>(secret), sizeof secret))});

    Insert("PARAMCOMIS",
           {"CDFILIAL", "DTHRULTGERA", "QTHRDIFGMT", "IDINTATEPCP", "IDBLOQDELCOMPFA", "DTBLOQDEL",
            "CDGRUPOPALTDEL", "CDUSRRESPPC", "DTHRALTPC"},
           {"0001", At(-1, 22, 0), -3.0, "N", "S", Day(-2), "01", "CARL", At(-1, 8, 15)});
    // Unlike 0001, this branch has its lock switched off and no lock date, so the same old dates
    // can be compared with and without the lock.
    Insert("PARAMCOMIS",
           {"CDFILIAL", "DTHRULTGERA", "QTHRDIFGMT", "IDINTATEPCP", "IDBLOQDELCOMPFA", "DTBLOQDEL",
            "CDGRUPOPALTDEL", "CDUSRRESPPC", "DTHRALTPC"},
           {"0002", At(-1, 22, 30), -3.0, "S", "N", Variant(), "01", "RAFA", At(-5, 9, 0)});

    for (const auto& c : cycles) {
        Insert("CICLO", {"CDCICLO", "IDCICLO", "NRCORCICLO"}, {c.cd, c.id, c.colour});
    }
    // No index is written after D, which some of the refusals described at pricedApart depend on.
    // The 5.1 is also the divisor that turns local prices into dollar prices below and in PlanOne;
    // if it changes, change them together.
    for (int day = -3; day <= 0; ++day)
        Insert("INDICEFIN", {"DTINDICE", "VRINDICE"}, {Day(day), 5.1});
    // The sequence runs over all airlines instead of starting again for each, so the number alone
    // tells the entries apart.
    int seq = 1;
    for (const auto& u : cycleUses) {
        // The missing class, date limits and weekdays become nulls, which here mean all classes,
        // an open end and every day. CycleFor reads the same table in memory and has to keep that
        // meaning.
        Insert(
            "CICLOCIA",
            {"CDCIA", "CDCICLO", "NRSEQCC", "CDCLASSE", "DTINIVIGCC", "DTFIMVIGCC", "IDFREQSEMCC"},
            {u.cia, u.cycle, seq++, u.cls ? Variant(ClassBySg(u.cls).cd) : Variant(),
             u.from ? Day(*u.from) : Variant(), u.to ? Day(*u.to) : Variant(),
             u.weekdays ? Variant(u.weekdays) : Variant()});
    }

    for (const auto& s : sectors)
        Insert("SETOR", {"CDSETOR", "NMSETOR"}, {s.cd, s.name});
    for (const auto& s : services) {
        Insert("SERVICO",
               {"CDSERVICO", "CDARVSERV", "DSSERVICO", "SGUNIDADE", "IDTIPMANUAL", "IDSERVESP",
                "IDFATSE", "VRPESOSE", "CDSETOR"},
               {s.cd, s.tree, s.name, s.unit, s.manual, s.special, "S", s.weight,
                s.sector ? Variant(s.sector) : Variant()});
        // A recipe of two items in force for a year; the fruit tray's ended last week and the
        // cold-cuts board has an item no sector produces.
        std::string code = s.cd;
        bool ended = code == "90020";
        bool orphan = code == "90030";
        // The first item takes the service's own sector, or 0005 for the cake, whose sector is
        // null. That way each of the three faulty services shows one fault: no sector, an expired
        // recipe, or an item without sector.
        Insert("COMPOSERV",
               {"CDSERVICO", "NRSEQCOMP", "DSITEMCOMP", "QTITEMCOMP", "SGUNIDCOMP", "CDSETOR",
                "DTINIVIGCOMP", "DTFIMVIGCOMP"},
               {s.cd, 1, std::string("Preparo - ") + s.name, 1.0, s.unit,
                s.sector ? Variant(s.sector) : Variant("0005"), Day(-365),
                ended ? Day(-7) : Variant()});
        Insert("COMPOSERV",
               {"CDSERVICO", "NRSEQCOMP", "DSITEMCOMP", "QTITEMCOMP", "SGUNIDCOMP", "CDSETOR",
                "DTINIVIGCOMP", "DTFIMVIGCOMP"},
               {s.cd, 2, "Embalagem e etiqueta", 1.0, "UN", orphan ? Variant() : Variant("0005"),
                Day(-365), ended ? Day(-7) : Variant()});
    }

    // Price tables of each airline at each branch.
    int tableSeq = 0;
    // Each pair gets table 001, in force from D-200 to D+165, which covers all the days planned.
    for (const auto& sb : servedBy) {
        std::string branch = sb[0], cia = sb[1];
        ++tableSeq;
        Insert("TABPRECOSE",
               {"CDFILIAL", "CDCIA", "NRTABPRECO", "NMTABPRECO", "DTINIVIGTAB", "DTFIMVIGTAB",
                "DTINCTAB"},
               {branch, cia, "001", "Tabela de serviços vigente", Day(-200), Day(165),
                At(-210, 10, 0)});
        int item = 1;
        for (const auto& s : services) {
            // The services in pricedApart are left out here because their rows for airline 0001 at
            // branch 0001 are written by hand further down; otherwise they would get a second,
            // ordinary price there.
            if (s.price <= 0 || pricedApart.count(s.cd))
                continue;
            // The list price times the airline's factor, rounded to cents. Service 40020 for
            // airline 0003 is 112 x 1.15 = 128.80. PlanOne repeats this sum to fill the prices of
            // a plan, so the two must be changed together.
            double factor = cia == "0003" ? 1.15 : (cia == "0002" ? 0.95 : 1.0);
            double price = std::round(s.price * factor * 100) / 100;
            // Each call takes a new item number, so the same service can be added twice. From
            // 128.80 it derives 25.255 in dollars (divided by 5.1, three decimals) and 90.16 for
            // stand-by (70 per cent, two decimals).
            auto add = [&](double value) {
                Insert("ITTABPRECOSE",
                       {"CDFILIAL", "CDCIA", "NRTABPRECO", "NRSEQPRECO", "CDSERVICO", "VRPRURESE",
                        "VRPRUDOLSE", "VRPRUSBYSE", "IDTPPRECO"},
                       {branch, cia, "001", std::to_string(item++), s.cd, value,
                        std::round(value / 5.1 * 1000) / 1000, std::round(value * 0.7 * 100) / 100,
                        s.priceType});
            };
            add(price);
            // A second row for ice at 3.90 in the same table, under its own item number, makes the
            // price ambiguous for this airline and branch.
            if (branch == "0002" && cia == "0003" && std::string(s.cd) == "20020")
                add(3.9);
        }
        if (branch == "0001" && cia == "0002") {
            // A readjusted table that starts before the old one ends.
            Insert("TABPRECOSE",
                   {"CDFILIAL", "CDCIA", "NRTABPRECO", "NMTABPRECO", "DTINIVIGTAB", "DTFIMVIGTAB",
                    "DTINCTAB"},
                   {branch, cia, "002", "Tabela reajustada", Day(3), Day(400), At(-1, 16, 40)});
            int item2 = 1;
            for (const auto& s : services) {
                if (s.price <= 0)
                    continue;
                // The readjusted value starts from the list price: 14.20 for service 10030 becomes
                // 14.768 and is stored as 14.77.
                double value = std::round(s.price * 1.04 * 100) / 100;
                Insert("ITTABPRECOSE",
                       {"CDFILIAL", "CDCIA", "NRTABPRECO", "NRSEQPRECO", "CDSERVICO", "VRPRURESE",
                        "VRPRUDOLSE", "VRPRUSBYSE", "IDTPPRECO"},
                       {branch, cia, "002", std::to_string(item2++), s.cd, value,
                        std::round(value / 5.1 * 1000) / 1000, std::round(value * 0.7 * 100) / 100,
                        s.priceType});
            }
        }
        if (branch == "0001" && cia == "0001") {
            const char* const columns[] = {"CDFILIAL",   "CDCIA",      "NRTABPRECO",
                                           "NRSEQPRECO", "CDSERVICO",  "VRPRURESE",
                                           "VRPRUDOLSE", "VRPRUSBYSE", "IDTPPRECO"};
            // Insert takes a vector, so the array is copied into one and shared by the four rows
            // below. Their item numbers start at 9001, far above what the running counter reaches,
            // so they cannot collide with the ordinary items.
            const std::vector<const char*> itemColumns(std::begin(columns), std::end(columns));
            Insert("ITTABPRECOSE", itemColumns,
                   {branch, cia, "001", "9001", "50010", 40.0, 7.84, 28.0, "3"});
            Insert("ITTABPRECOSE", itemColumns,
                   {branch, cia, "001", "9002", "50020", 30.0, 5.88, 21.0, "3"});
            // A local price of 0 beside a dollar price of 6.20 makes this service payable in
            // dollars only; the row after it is the reverse, with a null dollar price.
            Insert("ITTABPRECOSE", itemColumns,
                   {branch, cia, "001", "9003", "50030", 0.0, 6.2, 0.0, "1"});
            Insert("ITTABPRECOSE", itemColumns,
                   {branch, cia, "001", "9004", "50040", 61.0, Variant(), 42.7, "1"});
            // Each row is service, first passenger, last passenger. Class C of the A320 has 12
            // seats, and PlanOne forecasts between 7 and 11 passengers for it. That is below the
            // 50 where the band of 50010 starts, and inside both bands of 50020.
            const int bands[][3] = {{50010, 50, 400}, {50020, 1, 100}, {50020, 5, 300}};
            for (const auto& b : bands) {
                // The last passenger of the band also selects its price: the band ending at 100
                // costs 29.00 or 5.69 dollars, the other two 38.00 or 7.45. A further band ending
                // at 100 would take the lower price as well.
                Insert("PRECOPROP",
                       {"CDFILIAL", "CDCIA", "NRTABPRECO", "CDSERVICO", "QTPAXDE", "QTPAXATE",
                        "VRPRURESE", "VRPRUDOLSE"},
                       {branch, cia, "001", std::to_string(b[0]), static_cast<double>(b[1]),
                        static_cast<double>(b[2]), b[2] == 100 ? 29.0 : 38.0,
                        b[2] == 100 ? 5.69 : 7.45});
            }
        }
        // Ice is the one service given bands. Configuring another service with type 3, as flight
        // 3602 does with water, therefore leaves the proportion without anything to look up.
        for (const auto& band : iceBands) {
            Insert("PROPSERVICO",
                   {"CDFILIAL", "CDCIA", "CDSERVICO", "QTPAXDE", "QTPAXATE", "QTSERVICO"},
                   {branch, cia, "20020", band[0], band[1], static_cast<double>(band[2])});
        }
    }

    // Service configuration: by equipment for every airline's equipment and cycle, by
    // prefix for PR-AVB, by flight for AVL 3150/01.
    e195Standards_ = byAirline.at("0001");
    e195Standards_.insert(e195Standards_.end(), avlE195Extra.begin(), avlE195Extra.end());
    // Writes a list once for every cycle the airline uses, at one level: "3" by equipment, "2" by
    // prefix, "1" by flight and segment. The 13 standards of the E195 of airline 0001 and its two
    // cycles make 26 rows for each branch. The caller passes the key that belongs to the level.
    auto configure = [&](const std::string& branch, const std::string& cia, const char* level,
                         const std::string& nrvoo, const std::string& trecho,
                         const std::string& prefix, const std::string& cdequip,
                         const std::vector<Standard>& list) {
        // A set, because an airline may use the same cycle in more than one entry. Cycles meant
        // for one class are included, so airline 0003 has its whole list under both 0004 and 0005.
        std::set<std::string> cyclesOf;
        for (const auto& u : cycleUses) {
            if (cia == u.cia)
                cyclesOf.insert(u.cycle);
        }
        for (const auto& cycle : cyclesOf) {
            for (const auto& st : list) {
                Insert("CONFIGSERV",
                       {"CDFILIAL", "CDCIA", "IDNIVELCS", "NRVOO", "CDTRECHO", "SGPREFIXO",
                        "CDEQUIP", "CDCLASSE", "CDCICLO", "CDSERVICO", "IDPROPSERV", "NRPROPAX",
                        "VRLOADSE", "QTSERV", "QTSESTBY"},
                       {branch, cia, level, nrvoo, trecho, prefix, cdequip, ClassBySg(st.cls).cd,
                        cycle, st.service, std::string(1, st.type), st.type == '2' ? st.value : 0.0,
                        st.type == '4' ? st.value : 0.0, st.type == '5' ? st.value : 0.0,
                        st.standby});
            }
        }
    };
    for (const auto& [branch, cia, sgequip] : equipOf) {
        const Equip& e = EquipBySg(sgequip);
        // This choice must agree with StandardsFor, or the plans would show services that their
        // own configuration does not hold.
        const auto& list =
            (cia == "0001" && sgequip == "E195") ? e195Standards_ : byAirline.at(cia);
        configure(branch, cia, "3", "", "", "", e.cd, list);
    }
    configure("0001", "0001", "2", "", "", "PR-AVB", "", prefixAvb);
    configure("0001", "0001", "1", "3150", "01", "", "", flight3150);
    // These rows change only the configuration. StandardsFor does not look at them, so the plans
    // of these flights keep the services of the equipment level, and the difference appears when a
    // plan is regenerated.
    for (const auto& [nr, list] : regenerationFaults)
        configure("0001", "0001", "1", nr, "01", "", "", list);
}

// Finds the cycle in force for a class on a day given as an offset from D. Entries for that very
// class are tried first, then the general ones. For airline 0003, class F gets 0005 on any day,
// while the other classes get 0004 up to D+2 and nothing on D+3. An empty result is a normal
// answer that callers must expect.
std::optional<std::string> Loader::CycleFor(const std::string& cia, const std::string& sg,
                                            int day) const {
    int weekday = DayOfWeek(today_ + day);
    auto fits = [&](const CycleUse& u) {
        if (cia != u.cia)
            return false;
        if (u.from && day < *u.from)
            return false;
        if (u.to && day > *u.to)
            return false;
        // The weekday is looked up as a digit in the text, so "1234567" admits every day and a
        // shorter string admits just the days it lists.
        if (u.weekdays && std::string(u.weekdays).find(char('0' + weekday)) == std::string::npos) {
            return false;
        }
        return true;
    };
    for (const auto& u : cycleUses) {
        if (u.cls && sg == u.cls && fits(u))
            return std::string(u.cycle);
    }
    for (const auto& u : cycleUses) {
        if (!u.cls && fits(u))
            return std::string(u.cycle);
    }
    return std::nullopt;
}

// Applies the configuration levels from the most specific down: flight and segment, then prefix,
// then equipment. Segment 01 of 3150 gets the breakfast list, but segment 02 falls through to the
// airline's list. The result refers to a static list or to the member of this Loader, so it must
// not outlive the Loader.
const std::vector<Standard>& Loader::StandardsFor(const Flight& f, const Segment& s) const {
    if (std::string(f.nr) == "3150" && std::string(s.cd) == "01")
        return flight3150;
    if (std::string(f.prefix) == "PR-AVB")
        return prefixAvb;
    if (std::string(f.cia) == "0001" && std::string(f.equip) == "E195")
        return e195Standards_;
    return byAirline.at(f.cia);
}

// Builds seven plans per segment, from D-3 to D+3. Plans before D start as "2" and the rest as
// "1", and the special cases then override that. The tests name no segment, so both segments of
// 1555 are cancelled on D-1.
void Loader::Plans() {
    for (const auto& f : flights) {
        for (const auto& s : f.segments) {
            for (int day = -3; day <= 3; ++day) {
                const std::string nr = f.nr;
                const char* situation = day < 0 ? "2" : "1";
                if (nr == "1555" && day == -1)
                    situation = "3";
                if (nr == "8090" && day == -2)
                    situation = "4";
                if (nr == "2710" && day == 2)
                    situation = "3";
                PlanOne({&f, &s, day, std::string(situation)});
            }
        }
    }
}

// Writes everything that belongs to one plan: the flight row, then the delivery if one was issued,
// then for each class its forecast and services, and at the end any invoices. The delivery and
// invoice numbers are settled before the classes, because the service rows carry them.
void Loader::PlanOne(const Plan& plan) {
    const Flight& f = *plan.flight;
    const Segment& s = *plan.segment;
    const std::string nr = f.nr, seg = s.cd;
    const int day = plan.day;
    const Variant date = Day(day);
    // Key of all the pseudo-random picks, for example 00010001315001-3. It holds the day as an
    // offset and not as a date, so a plan of D-3 gets the same picks whatever the day of loading.
    // Changing how it is built changes all the forecasts.
    const std::string keyText = std::string(f.branch) + f.cia + nr + seg + std::to_string(day);
    const Equip& equip = EquipBySg(f.equip);
    // Only situation 3 counts as cancelled here. A plan in situation 4, cancelled with charge,
    // still gets its delivery, its issued services and its billed quantities, and differs in the
    // cancellation time on the flight row.
    const bool cancelled = plan.situation == "3";
    const bool past = day < 0;

    // Flight data.
    int depHour = std::stoi(std::string(s.dep).substr(0, 2));
    Variant supplyDate = date;
    // Works on whole hours: a departure at 2230 gives 22 + 3 = 25, past 23, so the supply date is
    // the next day. A segment adjusted by "2" that left before 21:00 would keep its own date.
    if (std::string(s.adjust) == "2" && depHour + 3 > 23)
        supplyDate = Day(day + 1);
    const char* remarks[] = {"", "Cliente pediu reforço de gelo no galley dianteiro.",
                             "Embarque pela ponte 5.", "", "Confirmar dietas especiais com a cia."};
    std::string remark = remarks[Hash(keyText) % 5];
    // Past flights and those leaving before noon today have their breakdown generated; from 1200
    // on they do not, which is why the flights for the refusals leave in the afternoon.
    bool breakdown = past || (day == 0 && depHour < 12);
    // A cancellation in the past is stamped 09:30 of its own day, and one for D or later 09:30 of
    // D-1, so the stamp does not lie ahead of the loading. The two times derived from the
    // departure are 150 and 60 minutes before it: 0440 and 0610 for a departure at 0710.
    Insert("PLANOVOO",
           {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "CDEQUIP", "SGPREFIXO",
            "CDPOSPISTAPV", "HRPREVDECPV", "HRPREVPOUPV", "QTHRKDTCARPV", "QTHRKDTDESPV",
            "IDSITABASPV", "DTHRABASTPV", "IDBREAKGERA", "DTHRCANCPV", "TXOBSUSRPV", "CDUSRRESPPV",
            "DTHRALTPV"},
           {f.branch, f.cia, nr, seg, date, equip.cd, f.prefix,
            (Hash(keyText) % 2 ? "Ponte " : "Remota ") + std::to_string(1 + Hash(keyText) % 18),
            s.dep, s.arr, ShiftTime(s.dep, -150), ShiftTime(s.dep, -60), plan.situation, supplyDate,
            breakdown ? "2" : "1",
            cancelled || plan.situation == "4" ? At(day < 0 ? day : -1, 9, 30) : Variant(),
            remark.empty() ? Variant() : Variant(remark), generator, At(-1, 22, 0)});

    // Forecast per class and the services the configuration gives it.
    std::map<std::string, double> paxOf;
    int item = 0;
    std::optional<int> delivery;
    // Billing stops at D-2, so the deliveries of D-1 show issued services whose billed quantity is
    // still null.
    bool billed = day <= -2;
    bool issued = past && !cancelled;
    bool productionStarted = past;
    if (day == 0 && nr == "3150" && seg == "01")
        issued = productionStarted = true;
    // Only issued is set here; production stays not started. That is the difference between these
    // flights and segment 01 of 3150, where both are set.
    if (day == 0 && (nr == "1420" || nr == "3609"))
        issued = true;
    if (issued) {
        // The number is taken only when a delivery is issued, so the series has no holes. It is
        // the sole place that fills delivery, and the service rows read it only in situation 2.
        delivery = nextDelivery_++;
        Insert("DELIVERY",
               {"CDFILIAL", "NRDELIVERY", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV",
                "DTHREMISDL", "IDPRODINIDL", "CDUSRRESPDL"},
               {f.branch, *delivery, f.cia, nr, seg, date, At(day - 1, 18, 0),
                productionStarted ? "S" : "N", "JOAO"});
    }
    std::optional<std::string> invoice;
    if (day == -3 && nr == "3150") {
        // Each segment of flight 3150 takes its own number on D-3: NF70001 for segment 01 and
        // NF70002 for segment 02.
        invoice = "NF" + std::to_string(nextInvoice_++);
    }

    const auto& standards = StandardsFor(f, s);
    // TSA 1650 sells a group class on an aircraft without seats configured for it.
    const bool unconfiguredGroup = nr == "1650";
    // The classes are walked in the order of airlineClasses, which thereby sets the order of the
    // item numbers inside a plan.
    for (const auto& sg : airlineClasses.at(f.cia)) {
        auto seats = equip.seats.find(sg);
        const bool extraGroup = unconfiguredGroup && sg == "GRP";
        if (!extraGroup && (seats == equip.seats.end() || seats->second.first == 0))
            continue;
        const ClassDef& cls = ClassBySg(sg);
        // For flight 1650 there is no seats entry to read, so a capacity of 20 stands in; the
        // short-circuit on extraGroup keeps the end iterator from being dereferenced.
        int capacity = extraGroup ? 20 : seats->second.first;
        std::string kind = cls.kind;
        double pax;
        double sby = 0;
        if (kind == "2" || kind == "3") {
            pax = capacity;
        } else if (kind == "5") {
            // The extra crew may well be 0 on some days. Its services are then still written, with
            // a quantity of 0.
            pax = Hash(keyText + sg) % (capacity + 1);
        } else {
            // The remainder of 0 to 39 gives a load from 0.55 to 0.94. With 12 seats that is 6.6
            // to 11.28, so 7 to 11 passengers after rounding.
            double load = 0.55 + (Hash(keyText + sg) % 40) / 100.0;
            pax = std::round(capacity * load);
            // The letter added to the key gives a pick separate from the load; the "c" below does
            // the same for the change flag.
            sby = Hash(keyText + sg + "s") % 4;
        }
        paxOf[sg] = pax;
        // AVL 3605's extra crew is not informed yet: no passengers, no services.
        const bool notInformed = nr == "3605" && sg == "EXT";
        auto cycle = CycleFor(f.cia, sg, day);
        // About one passenger class in three is shown as altered by an operator. Crew classes are
        // left out, as their number follows from the aircraft.
        bool changed = (kind == "1" || kind == "4") && Hash(keyText + sg + "c") % 3 == 0;
        // For an altered class the previous figure is six fewer, but not below zero: class F of
        // the B77W can have 4 passengers, and 4 - 6 is stored as 0. A class without a cycle still
        // gets this row, with a null cycle.
        Insert("PREVISAOPAX",
               {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "CDCLASSE", "QTTOTPAXAT",
                "QTPAXSBY", "QTTOTPAXAN", "CDCICLO", "CDUSRRESPPP", "DTHRALTPP"},
               {f.branch, f.cia, nr, seg, date, cls.cd, notInformed ? Variant() : Variant(pax), sby,
                changed ? Variant(std::max(0.0, pax - 6)) : Variant(),
                cycle ? Variant(*cycle) : Variant(), changed ? "ANA" : generator,
                changed ? At(-1, 19, 25) : At(-1, 22, 0)});
        if (changed) {
            // Two log entries tell the same story as the forecast row: first the generator's lower
            // figure of D-2, then the operator's figure of D-1, whose value and time equal those
            // of the row. Change them together.
            Insert("LOGPREVPAX",
                   {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "CDCLASSE", "NRSEQLP",
                    "QTTOTPAXATLP", "QTPAXSBYLP", "DTHRINCLP", "CDOPERADOR"},
                   {f.branch, f.cia, nr, seg, date, cls.cd, 1, std::max(0.0, pax - 6), sby,
                    At(-2, 16, 0), generator});
            Insert("LOGPREVPAX",
                   {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "CDCLASSE", "NRSEQLP",
                    "QTTOTPAXATLP", "QTPAXSBYLP", "DTHRINCLP", "CDOPERADOR"},
                   {f.branch, f.cia, nr, seg, date, cls.cd, 2, pax, sby, At(-1, 19, 25), "ANA"});
        }
        // This also protects the service rows below, which read the cycle without testing it
        // again.
        if (!cycle || notInformed)
            continue; // the generator found no cycle or no passengers: no services

        bool classCancelled = day == 0 && nr == "3202" && sg == "C";
        for (const auto& st : standards) {
            if (sg != st.cls)
                continue;
            const Service& svc = ServiceByCd(st.service);
            // Quantities as the server computes them (see METHODS.md).
            double solic = 0, fix = 0, nrpropax = 0, load = 0;
            // Turns the configured proportion into a quantity. With 9 passengers, type 1 gives 9,
            // one per 4 gives 3, the first ice band gives 5, and 110 per cent gives 9.9, rounded
            // up to 10. Type 5 leaves solic at 0 and fills fix instead, so solic + fix is the
            // quantity under every type.
            switch (st.type) {
            case '1':
                solic = pax;
                break;
            case '2':
                nrpropax = st.value;
                solic = std::ceil(pax / st.value);
                break;
            case '3':
                for (const auto& band : iceBands) {
                    if (pax >= band[0] && pax <= band[1])
                        solic = band[2];
                }
                break;
            case '4':
                load = st.value;
                solic = std::ceil(pax * st.value / 100.0);
                break;
            case '5':
                fix = st.value;
                break;
            }
            double standby = st.standby;
            // Stand-by is produced but not billed: 100 passengers at one each with a stand-by of 2
            // give 100 billed and 102 produced.
            double bill = std::string(svc.priceType) == "2" ? 1 : solic + fix;
            double produce = solic + fix + standby;
            bool priced = svc.price > 0;
            double factor = std::string(f.cia) == "0003"   ? 1.15
                            : std::string(f.cia) == "0002" ? 0.95
                                                           : 1.0;
            // Must give the same figure as the item of table 001 written by Registrations, because
            // the service row names that table as its source.
            double price = std::round(svc.price * factor * 100) / 100;
            std::string situation = "1";
            // Cancellation is tested before the delivery, so a cancelled service never counts as
            // issued. Situation 2 therefore implies that a delivery exists, which the service row
            // relies on when it reads the number.
            if (cancelled || classCancelled)
                situation = "3";
            else if (issued)
                situation = "2";
            // Counts on through all classes of the plan, so the number identifies a service within
            // the plan and links it to its delivery line.
            ++item;
            // Values are matched to columns by position alone, 39 of each. When adding a column,
            // put its value at the same place in the second list; a slip among the many numbers
            // would still load, but into the wrong columns.
            Insert("SERVPLANO",
                   {"CDFILIAL",     "CDCIA",         "NRVOO",       "CDTRECHO",     "DTHRPLAVOOPV",
                    "NRITEMPLANSP", "CDCLASSE",      "CDCICLO",     "CDSERVICO",    "IDSITSERSP",
                    "QTATUAPRODSP", "IDTIPSCBOSP",   "QTSESBYPRSP", "QTSESOLICSP",  "QTSERFATSP",
                    "QTCORTSERVSP", "QTSERVFIXSP",   "VRLOADSESP",  "NRPROPAXSP",   "DTHRCANCSESP",
                    "VRPESOSESP",   "CDAGRDECO",     "CDAGRDEDE",   "VRPRUDOLSESP", "VRPRURESESP",
                    "NRDELIVERY",   "IDSEREXTSP",    "IDSTKDTSP",   "QTSESBYUTSP",  "DTHRFEPRODSP",
                    "DTHRINCSESP",  "NRLANCTONF",    "CDUSRRESPSP", "VRPRUSBYSP",   "IDTPPRECO",
                    "QTREALPROD",   "IDTIPMANUALSP", "NRTABPRECO",  "DTHRALTSP"},
                   {f.branch,
                    f.cia,
                    nr,
                    seg,
                    date,
                    item,
                    cls.cd,
                    *cycle,
                    svc.cd,
                    situation,
                    produce,
                    std::string(1, st.type),
                    standby,
                    solic,
                    bill,
                    0.0,
                    fix,
                    load,
                    nrpropax,
                    situation == "3" ? At(day < 0 ? day : -1, 9, 30) : Variant(),
                    svc.weight * (solic + fix),
                    cls.cd,
                    cls.cd,
                    priced ? Variant(std::round(price / 5.1 * 1000) / 1000) : Variant(),
                    priced ? Variant(price) : Variant(),
                    situation == "2" ? Variant(*delivery) : Variant(),
                    "1",
                    "1",
                    past ? Variant(std::min(standby, 1.0)) : Variant(),
                    past ? At(day, std::max(0, depHour - 3), 0) : Variant(),
                    At(-1, 22, 0),
                    invoice && (sg == "C" || sg == "Y") ? Variant(*invoice) : Variant(),
                    generator,
                    priced ? Variant(std::round(price * 0.7 * 100) / 100) : Variant(),
                    svc.priceType,
                    past && !cancelled ? Variant(produce) : Variant(),
                    svc.manual,
                    priced ? Variant("001") : Variant(),
                    At(-1, 22, 0)});
            // The delivery line carries what was produced, stand-by included, while the billed
            // quantity excludes it and is filled only up to D-2.
            if (situation == "2") {
                Insert("ITDELIVERY",
                       {"CDFILIAL", "NRDELIVERY", "NRITEMPLANSP", "QTENTREGDL", "QTFATURDL"},
                       {f.branch, *delivery, item, produce, billed ? Variant(bill) : Variant()});
            }
        }
    }
    if (invoice) {
        // Both rows share one invoice number, one for each class. The total is simply the forecast
        // times 52.3, so 9 passengers give 470.70; it is not the sum of the service rows.
        for (const char* sg : {"C", "Y"}) {
            Insert("NOTAFISCAL",
                   {"CDFILIAL", "NRLANCTONF", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV",
                    "CDCLASSE", "DTHREMISNF", "VRTOTNF", "CDUSRRESPNF"},
                   {f.branch, *invoice, f.cia, nr, seg, date, ClassBySg(sg).cd, At(-1, 10, 0),
                    std::round(paxOf[sg] * 52.3 * 100) / 100, "CARL"});
        }
    }
    // A special meal added by an operator to the breakfast flight of today.
    if (day == 0 && nr == "3150" && seg == "01") {
        const Service& svc = ServiceByCd("10060");
        // Takes the next number after the generated items. The meal has a fixed quantity of 1,
        // stays in situation 1 and gets no delivery line: it was added at 18:40 of D-1, and the
        // delivery of this flight dates from 18:00. It is thus an open item on a plan whose other
        // services are issued. The list price is used directly because the factor of this airline
        // is 1.
        ++item;
        Insert("SERVPLANO",
               {"CDFILIAL",      "CDCIA",       "NRVOO",        "CDTRECHO",    "DTHRPLAVOOPV",
                "NRITEMPLANSP",  "CDCLASSE",    "CDCICLO",      "CDSERVICO",   "IDSITSERSP",
                "QTATUAPRODSP",  "IDTIPSCBOSP", "QTSESBYPRSP",  "QTSESOLICSP", "QTSERFATSP",
                "QTCORTSERVSP",  "QTSERVFIXSP", "VRLOADSESP",   "NRPROPAXSP",  "VRPESOSESP",
                "CDAGRDECO",     "CDAGRDEDE",   "VRPRUDOLSESP", "VRPRURESESP", "IDSEREXTSP",
                "IDSTKDTSP",     "DTHRINCSESP", "CDUSRRESPSP",  "VRPRUSBYSP",  "IDTPPRECO",
                "IDTIPMANUALSP", "IDTPMANUTSP", "NMPAXESPSP",   "NRTABPRECO",  "DTHRALTSP",
                "TXOBSUSRSP"},
               {f.branch,
                f.cia,
                nr,
                seg,
                date,
                item,
                ClassBySg("Y").cd,
                *CycleFor(f.cia, "Y", day),
                svc.cd,
                "1",
                1.0,
                "5",
                0.0,
                0.0,
                1.0,
                0.0,
                1.0,
                0.0,
                0.0,
                svc.weight,
                ClassBySg("Y").cd,
                ClassBySg("Y").cd,
                std::round(svc.price / 5.1 * 1000) / 1000,
                svc.price,
                "1",
                "1",
                At(-1, 18, 40),
                "ANA",
                std::round(svc.price * 0.7 * 100) / 100,
                svc.priceType,
                svc.manual,
                "IN",
                "Maria Aparecida Santos",
                "001",
                At(-1, 18, 40),
                "Assento 14C."});
    }
}

} // namespace

// Lists the operators that share the demo password, in table order. The plan generator is not
// among them.
std::vector<std::string> DemoOperators() {
    std::vector<std::string> codes;
    for (const auto& o : operators)
        codes.push_back(o.cd);
    return codes;
}

// Loads everything in one write transaction and commits as the last step, so an exception from
// either stage leaves before anything is committed. The schema must already exist, since the first
// query reads FILIAL.
void LoadDemoData(const std::string& db, const std::string& password, TDateTime today) {
    // Checked before the database is opened, so a missing password leaves it untouched.
    if (password.empty()) {
        throw Exception("Demo data needs the demo operators' password: set ATE_DEMO_PASSWORD.");
    }
    DbTarget target = ParseDb(db);
    auto session = OpenSession(target);
    Transaction tx(*session, *target.dialect, Transaction::Kind::Write);
    // A single branch is enough to refuse, which also means a second load into the same database
    // fails here and not on a duplicate row. The count is taken inside the transaction that does
    // the inserts.
    if (QueryValue(*session, "SELECT COUNT(*) FROM FILIAL", {}, FieldKind::Integer).AsInteger() >
        0) {
        throw Exception("The database " + target.display +
                        " already has branches; demo data goes only into a new database.");
    }
    Loader loader(*session, today);
    loader.Registrations(password);
    loader.Plans();
    tx.Commit();
}

} // namespace appserver
