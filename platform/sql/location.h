#pragma once
// Where a database is, in the forms the host and the application server both accept:
//   sqlite:PATH
//   postgresql://[user[:password]@]host[:port]/dbname[?key=value&...]   (also postgres://)
//   postgresql:<libpq key=value settings>, e.g. "postgresql:host=/run/pg dbname=ate"
#include <string>

namespace atesql {

struct SqlDialect;

struct SqlLocation {
    const SqlDialect* dialect = nullptr;
    std::string connect; // what the SOCI backend is given
    std::string display; // the location without any password, for messages and logs
    std::string file;    // SQLite: the database file
};

// `applicationName` is what a PostgreSQL server shows for the connection. Raises ESqlError for
// an unknown form, a SQLite location without a file or with a double quote in it.
SqlLocation ParseLocation(const std::string& location, const std::string& applicationName);

// The text with every password replaced by "***": the one of a URI's user information and the
// value of every setting whose key ends in "password" (libpq's key=value settings, quoted or
// not, and a URI's query part).
std::string HidePasswords(const std::string& text);

} // namespace atesql
