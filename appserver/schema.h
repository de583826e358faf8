#pragma once
// Creation of the schema (tables, indexes, the NVL function) for either backend.
namespace soci {
class session;
}

namespace appserver {

struct Dialect;

// Creates whatever is missing, in one transaction; running it again changes nothing.
void CreateSchema(soci::session& session, const Dialect& dialect);
bool HasSchema(soci::session& session, const Dialect& dialect);

} // namespace appserver
