#pragma once
// A SQLite database is a file: deleted or replaced while the server runs, the server would go
// on reading the old, unlinked one, and writes would vanish with it. The watch remembers which
// file was opened and says, at the start of each request, when it is no longer there.
// PostgreSQL locations have no file; their watch never objects.
//
// Looking the path up again on every request costs a system call that walks the path, with
// every worker thread on the same folder: a twentieth of a short call's time under load. So
// the watch asks the system to tell it of every change of names in the file's folder
// (inotify), reads that news without waiting at each request, and looks the path up only
// when there is some, and at least once a second in any case (a change it cannot hear of:
// a folder above it moved, a link swapped). Where the system cannot tell of changes, it looks
// the path up on every request, as it always did.
#include <atomic>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace appserver {

class DatabaseFile {
public:
    // `db` as in ServerOptions. Call once the database is open (the file exists).
    explicit DatabaseFile(const std::string& db);
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    // "" while the file opened is still at its path; else what happened, for the operator.
    // Safe from any number of threads at once.
    std::string Check() const;

    // Whether the file of a "sqlite:" location exists now (true for other locations).
    static bool Exists(const std::string& db);

    // Whether changes in the folder are heard of (else every Check looks the path up).
    bool Listening() const { return notify_ >= 0; }

private:
    std::string LookUp() const;
    bool NewsOrDue() const;

    std::string path_; // empty: not a file
    dev_t device_ = 0;
    ino_t inode_ = 0;
    int notify_ = -1; // the inotify descriptor on the file's folder; -1 without
    // Changes heard of, and how many of them a look-up found harmless.
    mutable std::atomic<std::uint64_t> heard_{0}, cleared_{0};
    // When the path was last looked up (steady clock, nanoseconds).
    mutable std::atomic<std::int64_t> lookedUp_{0};
};

} // namespace appserver
