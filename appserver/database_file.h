#pragma once
// A SQLite database is a file: deleted or replaced while the server runs, the server would go
// on reading the old, unlinked one, and writes would vanish with it. The watch remembers which
// file was opened and says, at the start of each request, when it is no longer there.
// PostgreSQL locations have no file; their watch never objects.
#include <string>
#include <sys/types.h>

namespace appserver {

class DatabaseFile {
public:
    // `db` as in ServerOptions. Call once the database is open (the file exists).
    explicit DatabaseFile(const std::string& db);

    // "" while the file opened is still at its path; else what happened, for the operator.
    std::string Check() const;

    // Whether the file of a "sqlite:" location exists now (true for other locations).
    static bool Exists(const std::string& db);

private:
    std::string path_; // empty: not a file
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace appserver
