#pragma once
// The rows of one of the screens' read-only queries as a packet. The host's direct connection
// and the application server's statement runner both read through here, so that one statement
// gives the same packet, value for value, on either path.
#include <string>
#include <vector>

#include "platform/data/data_packet.h"

namespace soci {
class session;
}

namespace atesql {

// Runs `text` (bind markers ":p1", ":p2"... as PrepareSql makes them) with one value per
// marker. Null and empty texts are bound as SQL NULL (an empty text is null in the suite's
// dialect). With `fields` empty the packet takes the result's columns (names upper-case, kinds
// from the database, a text column's size its longest value's in characters, at least 1);
// otherwise it has exactly those fields, each filled from the column of
// the same name (case-insensitive) and read as the field's kind (ReadAs). A field without a
// column raises EDatabaseError, a value that does not convert ESqlError; the database's own
// errors come as soci::soci_error, for the caller to name the database.
DataPacket QueryRows(soci::session& session, const std::string& text,
                     const std::vector<Variant>& values, const std::vector<FieldDef>& fields);

} // namespace atesql
