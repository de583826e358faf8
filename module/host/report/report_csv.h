#pragma once
// The rows of a report as CSV: a line of column titles, then one line per row with the values
// as the columns show them. Fields are separated by ";" and quoted when they hold a ";", a
// quote or a line break; lines end in CRLF; the text is UTF-8.
#include <string>

#include "module/host/report/report_definition.h"
#include "platform/data/data_packet.h"

// Raises EReportError when a column names a field the rows do not have.
std::string ReportCsv(const TReportDefinition& definition, const DataPacket& rows);
