#pragma once
// A report definition: what a report shows and how it is laid out on the page. It is kept as
// a readable JSON text (README.md beside this file describes every member) and is written back
// the same way when the report is edited.
#include <string>
#include <vector>

#include "platform/data/exceptions.h"

// A definition that cannot be read: the message names the member that is wrong.
class EReportError : public Exception {
    using Exception::Exception;
};

enum class TReportAlign { Left, Center, Right };
const char* ReportAlignName(TReportAlign align); // "left", "center", "right"

enum class TReportTotal { None, Sum, Count };

// One column of the detail band.
struct TReportColumn {
    std::string field; // the query's column
    std::string title; // shown above the column on every page
    int width = 60;    // points
    TReportAlign align = TReportAlign::Left;
    std::string format; // dates: "dd/mm/yyyy hh:nn"; numbers: "#,##0.00"; empty: as read
    TReportTotal total = TReportTotal::None;
    bool operator==(const TReportColumn&) const = default;
};

// A group: its rows share the value of `field`. The header opens each group, the footer closes
// it with the totals of the group's rows.
struct TReportGroup {
    std::string field;
    std::string header; // text with {NAME} references (README.md)
    std::string footer; // empty: no footer band
    bool operator==(const TReportGroup&) const = default;
};

struct TReportDefinition {
    std::string code;  // the report code it is stored under ("Ate015")
    std::string title; // the page header's first line and the report's name in the list
    std::string sql;   // the query, with named parameters (":P_CDFILIAL")
    std::vector<std::string> header; // page header lines under the title
    std::string pageNumber = "Página {PAGE} de {PAGES}";
    std::string footer;                 // page footer line
    std::string totalCaption;           // the report's closing totals; empty: none
    int fontSize = 8;                   // points, detail text; the title is 4 points larger
    std::vector<TReportGroup> groups;   // outermost first
    std::vector<TReportColumn> columns; // left to right
    bool operator==(const TReportDefinition&) const = default;
};

// Raises EReportError when the text is not a definition.
TReportDefinition ParseReportDefinition(const std::string& json);
std::string ReportDefinitionToJson(const TReportDefinition& definition);
