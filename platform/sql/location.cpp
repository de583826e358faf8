#include "platform/sql/location.h"

#include <cctype>

#include "platform/sql/dialect.h"
#include "platform/sql/sql_error.h"

namespace atesql {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The next "password" at or after `from`, in any case.
std::size_t FindPasswordKey(const std::string& text, std::size_t from) {
    static const std::string key = "password";
    for (std::size_t i = from; i + key.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < key.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == key[k])
            ++k;
        if (k == key.size())
            return i;
    }
    return std::string::npos;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string HidePasswords(const std::string& text) {
    std::string out = text;
    // scheme://user:password@host...: the user information ends at the last '@' of the
    // authority, so that an '@' left unencoded in the password is hidden with it.
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        std::size_t end = out.find_first_of("/?", start);
        if (end == std::string::npos)
            end = out.size();
        const std::size_t at = end > start ? out.rfind('@', end - 1) : std::string::npos;
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = out.find(':', start);
            if (colon < at)
                out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // key = value, the value up to a blank or '&', or quoted ('...' with \ escapes).
    std::size_t pos = 0;
    while ((pos = FindPasswordKey(out, pos)) != std::string::npos) {
        std::size_t p = pos + 8;
        while (p < out.size() && IsBlank(out[p]))
            ++p;
        if (p >= out.size() || out[p] != '=') {
            pos = p;
            continue;
        }
        ++p;
        while (p < out.size() && IsBlank(out[p]))
            ++p;
        std::size_t end = p;
        if (end < out.size() && out[end] == '\'') {
            ++end;
            while (end < out.size() && out[end] != '\'') {
                if (out[end] == '\\' && end + 1 < out.size())
                    ++end;
                ++end;
            }
            if (end < out.size())
                ++end;
        } else {
            while (end < out.size() && !IsBlank(out[end]) && out[end] != '&')
                ++end;
        }
        out.replace(p, end - p, "***");
        pos = p + 3;
    }
    return out;
}

SqlLocation ParseLocation(const std::string& location, const std::string& applicationName) {
    SqlLocation target;
    if (StartsWith(location, "sqlite:")) {
        std::string path = location.substr(7);
        if (path.empty())
            throw ESqlError("The database \"sqlite:\" names no file.");
        // Quoted, the file name keeps its blanks; SOCI has no escape for a quote in it.
        if (path.find('"') != std::string::npos)
            throw ESqlError("The SQLite file name may not contain a double quote: " + path);
        target.dialect = &SqliteDialect();
        target.connect = "db=\"" + path + "\"";
        target.display = location;
        target.file = std::move(path);
        return target;
    }
    if (StartsWith(location, "postgresql://") || StartsWith(location, "postgres://")) {
        target.dialect = &PostgresDialect();
        // SOCI splits its connection text at blanks into key=value pairs and gives a part
        // without "=" one, which would turn a bare URI's database name into "name=". A URI
        // with a query part already has its "=" and reaches libpq whole.
        target.connect = location.find('?') == std::string::npos
                             ? location + "?application_name=" + applicationName
                             : location;
        target.display = HidePasswords(location);
        return target;
    }
    if (StartsWith(location, "postgresql:")) {
        target.dialect = &PostgresDialect();
        target.connect = location.substr(11);
        if (target.connect.find("application_name") == std::string::npos)
            target.connect += " application_name=" + applicationName;
        target.display = HidePasswords(location);
        return target;
    }
    throw ESqlError("Unknown database \"" + HidePasswords(location) +
                    "\": use sqlite:PATH, postgresql://user:password@host:port/dbname or "
                    "postgresql:<key=value settings>.");
}

} // namespace atesql
