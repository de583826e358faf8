/*
 * Remembers the device and inode numbers of a SQLite file when constructed, and on Check compares
 * them with what now stands at the path. Other locations give an empty path, which turns the tests
 * off.
 */
#include "appserver/database_file.h"

#include <sys/stat.h>

#include "platform/data/exceptions.h"

namespace appserver {

namespace {

std::string SqlitePath(const std::string& db) {
    // "sqlite:/a/b.db" gives "/a/b.db".
    return db.rfind("sqlite:", 0) == 0 ? db.substr(7) : std::string();
}

} // namespace

DatabaseFile::DatabaseFile(const std::string& db) : path_(SqlitePath(db)) {
    if (path_.empty())
        return;
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0)
        throw Exception("The database file " + path_ + " cannot be found after opening it.");
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

std::string DatabaseFile::Check() const {
    if (path_.empty())
        return {};
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        return "O arquivo do banco de dados " + path_ +
               " foi apagado enquanto o servidor rodava: restaure-o e reinicie o servidor.";
    }
    // A file with the same name and contents still counts as replaced when its device or inode
    // number differs.
    if (st.st_dev != device_ || st.st_ino != inode_) {
        return "O arquivo do banco de dados " + path_ +
               " foi substituído enquanto o servidor rodava: reinicie o servidor para usá-lo.";
    }
    return {};
}

bool DatabaseFile::Exists(const std::string& db) {
    std::string path = SqlitePath(db);
    struct stat st {};
    return path.empty() || stat(path.c_str(), &st) == 0;
}

} // namespace appserver
