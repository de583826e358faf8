/*
 * Converts a report definition between its JSON text and the structs the layout works on. Reading
 * goes through a small checking reader that carries the path of the object it stands on, so an
 * error can name the exact member, such as relatorio.columns[2].width. Members left out take the
 * defaults of the structs. Writing produces members the reader accepts, with the query split into
 * lines that reading joins again.
 */
#include "module/host/report/report_definition.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

const char* ReportAlignName(TReportAlign align) {
    switch (align) {
    case TReportAlign::Center:
        return "center";
    case TReportAlign::Right:
        return "right";
    default:
        return "left";
    }
}

namespace {

// None gives an empty name, which the writer does not reach because it leaves the member out for
// such a column.
const char* TotalName(TReportTotal total) {
    switch (total) {
    case TReportTotal::Sum:
        return "sum";
    case TReportTotal::Count:
        return "count";
    default:
        return "";
    }
}

// Members are read by name; a member of the wrong type or value names itself in the error.
class TReader {
public:
    // Keeps a reference to the object, so the parsed document must outlive the reader. The check
    // here lets the other methods call find without testing the type again.
    TReader(const json& object, std::string where) : object_(object), where_(std::move(where)) {
        if (!object_.is_object())
            throw EReportError(where_ + " deve ser um objeto.");
    }
    // A null member counts as missing. An empty string counts as given, so it satisfies `required`
    // and replaces the fallback.
    std::string Text(const char* name, bool required = false, std::string fallback = {}) const {
        auto it = object_.find(name);
        if (it == object_.end() || it->is_null()) {
            if (required)
                throw EReportError(Where(name) + " deve ser informado.");
            return fallback;
        }
        if (!it->is_string())
            throw EReportError(Where(name) + " deve ser um texto.");
        return it->get<std::string>();
    }
    int Number(const char* name, int fallback, int low, int high) const {
        auto it = object_.find(name);
        if (it == object_.end() || it->is_null())
            return fallback;
        // The type is tested before the value is read, and both limits are allowed. With the
        // limits 5 to 20, 20 passes, while 21, 8.5 and "8" raise. The value is compared as long
        // long so that a number too large for int is refused before get<int> narrows it.
        if (!it->is_number_integer() || it->get<long long>() < low || it->get<long long>() > high)
            throw EReportError(Where(name) + " deve ser um número inteiro de " +
                               std::to_string(low) + " a " + std::to_string(high) + ".");
        return it->get<int>();
    }
    // Null means the member is missing; an empty list gives a valid pointer to an empty array. The
    // pointer refers into the document and is good only while that lives.
    const json* Array(const char* name) const {
        auto it = object_.find(name);
        if (it == object_.end() || it->is_null())
            return nullptr;
        if (!it->is_array())
            throw EReportError(Where(name) + " deve ser uma lista.");
        return &*it;
    }
    std::string Where(const char* name) const { return where_ + "." + name; }

private:
    const json& object_;
    std::string where_;
};

TReportColumn ReadColumn(const json& value, const std::string& where) {
    TReader r(value, where);
    TReportColumn c;
    c.field = r.Text("field", true);
    c.title = r.Text("title");
    // The struct's own default serves as the fallback, so the default width is kept in one place,
    // the header.
    c.width = r.Number("width", c.width, 4, 800);
    std::string align = r.Text("align", false, "left");
    if (align == "left")
        c.align = TReportAlign::Left;
    else if (align == "center")
        c.align = TReportAlign::Center;
    else if (align == "right")
        c.align = TReportAlign::Right;
    else
        throw EReportError(r.Where("align") + " deve ser \"left\", \"center\" ou \"right\".");
    c.format = r.Text("format");
    std::string total = r.Text("total");
    if (total == "sum")
        c.total = TReportTotal::Sum;
    else if (total == "count")
        c.total = TReportTotal::Count;
    else if (!total.empty())
        throw EReportError(r.Where("total") + " deve ser \"sum\" ou \"count\".");
    return c;
}

// The query: one text, or a list of lines (easier to read in the file).
std::string ReadLines(const json& document, const TReader& r) {
    auto it = document.find("sql");
    // The lines are joined with a line feed: ["select 1", "from t"] becomes "select 1\nfrom t".
    // The type is tested here because Text accepts a string only.
    if (it != document.end() && it->is_array()) {
        std::string text;
        for (const json& line : *it) {
            if (!line.is_string())
                throw EReportError(r.Where("sql") + " deve ser uma lista de textos.");
            text += (text.empty() ? "" : "\n") + line.get<std::string>();
        }
        // A list that gives no text falls through to Text, which refuses it because a list is not
        // a string. A missing sql raises there too.
        if (!text.empty())
            return text;
    }
    return r.Text("sql", true);
}

} // namespace

TReportDefinition ParseReportDefinition(const std::string& text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        throw EReportError(std::string("A definição do relatório não é um JSON válido: ") +
                           e.what());
    }
    TReader r(document, "relatorio");
    TReportDefinition d;
    // A definition without a format number counts as format 1; the range 1 to 1 refuses another
    // number.
    if (r.Number("format", 1, 1, 1) != 1)
        throw EReportError("Formato de definição desconhecido.");
    d.code = r.Text("code", true);
    d.title = r.Text("title", true);
    d.sql = ReadLines(document, r);
    if (const json* lines = r.Array("header")) {
        for (const json& line : *lines) {
            if (!line.is_string())
                throw EReportError(r.Where("header") + " deve ser uma lista de textos.");
            d.header.push_back(line.get<std::string>());
        }
    }
    // A missing member keeps the default caption. An empty string removes the page number, since
    // the layout draws nothing for empty text.
    d.pageNumber = r.Text("pageNumber", false, d.pageNumber);
    d.footer = r.Text("footer");
    d.totalCaption = r.Text("totalCaption");
    d.fontSize = r.Number("fontSize", d.fontSize, 5, 20);
    if (const json* groups = r.Array("groups")) {
        for (std::size_t i = 0; i < groups->size(); ++i) {
            TReader g((*groups)[i], r.Where("groups") + "[" + std::to_string(i) + "]");
            d.groups.push_back({g.Text("field", true), g.Text("header"), g.Text("footer")});
        }
    }
    const json* columns = r.Array("columns");
    // A missing list and an empty one are refused alike, so a parsed definition has at least one
    // column.
    if (!columns || columns->empty())
        throw EReportError(r.Where("columns") + " deve ter ao menos uma coluna.");
    for (std::size_t i = 0; i < columns->size(); ++i)
        d.columns.push_back(
            ReadColumn((*columns)[i], r.Where("columns") + "[" + std::to_string(i) + "]"));
    return d;
}

std::string ReportDefinitionToJson(const TReportDefinition& d) {
    // ordered_json keeps the members in the order a person reads them.
    nlohmann::ordered_json out;
    out["format"] = 1;
    out["code"] = d.code;
    out["title"] = d.title;
    std::vector<std::string> lines;
    // Splits the query at its line feeds. The test uses <= so that a final line feed is kept as an
    // empty last line: "a\n" gives "a" and "", which reading joins back to "a\n". An empty query
    // gives one empty line.
    for (std::size_t start = 0; start <= d.sql.size();) {
        std::size_t end = d.sql.find('\n', start);
        if (end == std::string::npos)
            end = d.sql.size();
        lines.push_back(d.sql.substr(start, end - start));
        start = end + 1;
    }
    out["sql"] = lines;
    out["header"] = d.header;
    out["pageNumber"] = d.pageNumber;
    out["footer"] = d.footer;
    out["totalCaption"] = d.totalCaption;
    out["fontSize"] = d.fontSize;
    out["groups"] = nlohmann::ordered_json::array();
    for (const auto& g : d.groups)
        out["groups"].push_back({{"field", g.field}, {"header", g.header}, {"footer", g.footer}});
    out["columns"] = nlohmann::ordered_json::array();
    for (const auto& c : d.columns) {
        nlohmann::ordered_json column{{"field", c.field},
                                      {"title", c.title},
                                      {"width", c.width},
                                      {"align", ReportAlignName(c.align)}};
        // Format and total are written only when set; the reader takes a missing one as empty or
        // None, so the column reads back the same.
        if (!c.format.empty())
            column["format"] = c.format;
        if (c.total != TReportTotal::None)
            column["total"] = TotalName(c.total);
        out["columns"].push_back(column);
    }
    return out.dump(2) + "\n";
}
