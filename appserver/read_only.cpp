#include "appserver/read_only.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "appserver/migrations.h"
#include "platform/data/exceptions.h"

namespace appserver {

namespace {

bool Writable(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// A path as the path of a file: URI: every byte but the unreserved ones and '/' as %XX.
std::string UriPath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

} // namespace

SqliteFileAccess ProbeSqliteFile(const std::string& file) {
    SqliteFileAccess result;
    if (file.empty() || !Exists(file))
        return result;
    std::string folder = std::filesystem::path(file).parent_path().string();
    if (folder.empty())
        folder = ".";
    const bool folderWritable = Writable(folder);
    result.readOnly = !Writable(file) || !folderWritable;
    // A WAL database needs its -shm file to be read; in a folder it may not write, SQLite can
    // neither create it nor do without it. A -wal file left there holds committed pages that an
    // immutable open would not see: then the plain read-only open (which reads it) is used.
    result.immutable = result.readOnly && !folderWritable && !Exists(file + "-wal");
    return result;
}

std::string ImmutableSqliteConnect(const std::string& file) {
    return "db=\"file:" + UriPath(file) + "?immutable=1\"";
}

void CheckReadOnlySchema(soci::session& session, const Dialect& dialect,
                         const std::string& display) {
    const int version = SchemaVersion(session, dialect);
    const int latest = LatestSchemaVersion();
    if (version == latest)
        return;
    const std::string start = "The database " + display + " is read-only for this server ";
    if (version == 0) {
        throw Exception(start + "and holds no schema: start the server once on a copy it may "
                                "write, to create it.");
    }
    if (version < latest) {
        throw Exception(start + "and has schema version " + std::to_string(version) +
                        ", older than this server's (" + std::to_string(latest) +
                        "): a read-only database cannot be migrated. Let the server write to the "
                        "file and its folder for one start, or serve it with the ate-appserver "
                        "of its version.");
    }
    throw Exception(start + "and has schema version " + std::to_string(version) +
                    ", newer than this server knows (" + std::to_string(latest) +
                    "): serve it with the ate-appserver that created it, or a newer one.");
}

std::string ReadOnlyRefusal(const std::string& display, const std::string& method) {
    // The store failures' form (service.cpp): the screen shows an "ORA" text as it is.
    return "ORA-20001: Erro do banco de dados: o banco de dados " + display +
           " é somente leitura para este servidor; " + method +
           " não foi executado e nada foi "
           "gravado.";
}

} // namespace appserver
