/*
 * Resolves the columns to field indexes while writing the title line, then writes the rows through
 * those indexes. A column without a field therefore raises before any row is written.
 */
#include "module/host/report/report_csv.h"

#include "module/host/report/report_text.h"

namespace {

// Text without a special character comes back as it is. Otherwise it is wrapped in quotes and its
// own quotes are doubled: a"b becomes "a""b".
std::string Field(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string ReportCsv(const TReportDefinition& definition, const DataPacket& rows) {
    std::vector<int> fields;
    std::string out;
    for (std::size_t c = 0; c < definition.columns.size(); ++c) {
        const auto& column = definition.columns[c];
        int index = rows.FieldIndex(column.field);
        if (index < 0)
            throw EReportError("A coluna '" + column.title + "' mostra o campo '" + column.field +
                               "', que a consulta do relatório não traz.");
        fields.push_back(index);
        out += (c ? ";" : "") + Field(column.title);
    }
    out += "\r\n";
    // fields[c] belongs to columns[c], as the first loop pushes one index per column.
    for (const auto& row : rows.rows) {
        for (std::size_t c = 0; c < fields.size(); ++c)
            out += (c ? ";" : "") +
                   Field(FormatReportValue(row.values[fields[c]], definition.columns[c].format));
        out += "\r\n";
    }
    return out;
}
