#pragma once
// Where the screen's queries run. The host's queries run on the application server
// (server_query_database.h): the desktop holds no database location or credential, and the
// server runs only the statements the module ships. A query is sent as the text it holds with
// its parameters' values and its declared fields, and comes back as a packet.
#include <memory>
#include <string>
#include <vector>

#include "platform/data/data_packet.h"

// One run of a query.
struct TQueryRequest {
    std::string text;               // the text as the query holds it (its lines joined)
    bool defaultDialect;            // SQL (PARAM and NVLSTR translated) rather than SQL_ORACLE
    std::vector<std::string> names; // each parameter once, upper-case, in order of appearance
    std::vector<Variant> values;    // the value of each name (null, text, number, date-time)
    // The result's shape; empty: the result's columns (names upper-case, kinds as read).
    std::vector<FieldDef> fields;
};

class TQueryDatabase {
public:
    virtual ~TQueryDatabase() = default;
    // The rows of the request. With `fields` the packet has exactly those fields, each filled
    // from the column of its name (case-insensitive) and read as its kind. Null and empty
    // texts are bound as SQL NULL (an empty text is null in the suite's dialect). Any failure
    // (a refusal, the database's error, a field without a column) raises EDatabaseError.
    virtual DataPacket Run(const TQueryRequest& request) = 0;
};

// The host's database: the application server of the login context (WebURL, WebPort), in the
// login's session (SessionToken). One for the process, connected on first use and again when
// the login context names another server or session.
std::shared_ptr<TQueryDatabase> HostDatabase();
