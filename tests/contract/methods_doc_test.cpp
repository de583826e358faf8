// appserver/METHODS.md against the contract: every method of the contract has its section,
// headed by its name and arguments, and the field table of the packet it answers lists the
// contract's fields in order with their kinds and sizes. A failure prints the table as the
// contract gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contract/flight.h"
#include "contract/forecast.h"
#include "contract/methods.h"
#include "contract/planwide.h"
#include "contract/queries.h"
#include "contract/services.h"

namespace {

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool IsNumber(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// How the document writes a field's kind: "text 4", "number", "date-time".
std::string KindText(const contract::Field& f) {
    switch (f.kind) {
    case FieldKind::Text:
        return "text " + std::to_string(f.size);
    case FieldKind::DateTime:
        return "date-time";
    default:
        return FieldKindName(f.kind);
    }
}

// One method's section: its heading's arguments and the rows of its field tables as
// "# `NAME` kind" lines, in the order of their numbers.
struct Section {
    bool found = false;
    std::string args; // "CDFILIAL, CDCIA"
    std::vector<std::string> fields;
};

Section ReadSection(const std::string& doc, const std::string& method) {
    Section section;
    std::istringstream in(doc);
    std::string line;
    bool inside = false;
    std::vector<std::pair<int, std::string>> rows;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            inside = false;
            const std::string heading = "### `" + method + "(";
            if (line.rfind(heading, 0) == 0) {
                inside = section.found = true;
                std::size_t close = line.find(")`", heading.size());
                section.args = line.substr(heading.size(), close - heading.size());
            }
            continue;
        }
        if (!inside || line.rfind("|", 0) != 0)
            continue;
        std::vector<std::string> cells;
        std::stringstream cellsIn(line.substr(1));
        for (std::string cell; std::getline(cellsIn, cell, '|');)
            cells.push_back(Trim(cell));
        // "| n | `NAME` | kind (note) |", one or more such groups a row.
        for (std::size_t i = 0; i + 2 < cells.size(); ++i) {
            const std::string& name = cells[i + 1];
            if (!IsNumber(cells[i]) || name.size() < 3 || name.front() != '`' || name.back() != '`')
                continue;
            std::string kind = cells[i + 2].substr(0, cells[i + 2].find(" ("));
            rows.emplace_back(std::stoi(cells[i]), cells[i] + " " + name + " " + kind);
            i += 2;
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& r : rows)
        section.fields.push_back(r.second);
    return section;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

TEST(MethodsDocTest, EachMethodsSectionListsTheContractsArgumentsAndFields) {
    std::ifstream file(ATE_SOURCE_DIR "/appserver/METHODS.md");
    ASSERT_TRUE(file) << "cannot read appserver/METHODS.md";
    std::stringstream text;
    text << file.rdbuf();
    const std::string doc = text.str();

    std::vector<const contract::Method*> methods(std::begin(contract::PlanReads),
                                                 std::end(contract::PlanReads));
    methods.insert(methods.end(), std::begin(contract::ServiceMethods),
                   std::end(contract::ServiceMethods));
    methods.insert(methods.end(), std::begin(contract::ForecastMethods),
                   std::end(contract::ForecastMethods));
    // A packet tabled once is referred to by the later methods that answer it.
    std::vector<const contract::Packet*> tabled;
    methods.insert(methods.end(), std::begin(contract::FlightMethods),
                   std::end(contract::FlightMethods));
    methods.insert(methods.end(), std::begin(contract::PlanwideMethods),
                   std::end(contract::PlanwideMethods));
    methods.insert(methods.end(), std::begin(contract::QueryMethods),
                   std::end(contract::QueryMethods));
    for (const contract::Method* m : methods) {
        SCOPED_TRACE(m->name);
        const Section section = ReadSection(doc, m->name);
        ASSERT_TRUE(section.found) << "no \"### `" << m->name << "(...)`\" section";
        std::string args;
        for (const contract::ArgSpec& a : m->args)
            args += (args.empty() ? "" : ", ") + std::string(a.name);
        EXPECT_EQ(section.args, args);

        // A method answering an array of packets refers to the methods that answer each one;
        // its section has no table of its own.
        std::vector<std::string> expected;
        std::string table = "| # | Field | Kind |\n|---|---|---|\n";
        if (!m->array) {
            for (const contract::Packet* p : m->packets) {
                if (std::find(tabled.begin(), tabled.end(), p) != tabled.end())
                    continue;
                tabled.push_back(p);
                for (std::size_t i = 0; i < p->fields.size(); ++i) {
                    const contract::Field& f = p->fields[i];
                    const std::string n = std::to_string(i + 1);
                    expected.push_back(n + " `" + f.name + "` " + KindText(f));
                    table += "| " + n + " | `" + f.name + "` | " + KindText(f) + " |\n";
                }
            }
        }
        EXPECT_EQ(Lines(section.fields), Lines(expected))
            << "the contract's table:\n"
            << (m->array ? std::string("(none: an array of packets)\n") : table);
    }
}

} // namespace
