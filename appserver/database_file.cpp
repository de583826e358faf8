/*
 * Remembers the device and inode of the database file and compares them with what its path leads
 * to now. Check first drains the inotify news through NewsOrDue and calls LookUp only when there
 * is news not yet cleared or the last look-up is too old. Threads share two counters, news heard
 * and news cleared, so news read by one thread stays visible to the others until a look-up
 * succeeds.
 */
#include "appserver/database_file.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/data/exceptions.h"

namespace appserver {

namespace {

std::string SqlitePath(const std::string& db) {
    return db.rfind("sqlite:", 0) == 0 ? db.substr(7) : std::string();
}

// A look-up at least this often, news or not.
constexpr std::int64_t lookUpEvery = 1'000'000'000; // ns

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

DatabaseFile::DatabaseFile(const std::string& db) : path_(SqlitePath(db)) {
    if (path_.empty())
        return;
    // Listening first: a change between the look-up below and the watch would go unheard.
    notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_ >= 0) {
        std::filesystem::path folder = std::filesystem::path(path_).parent_path();
        if (folder.empty())
            folder = ".";
        const std::uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
        if (inotify_add_watch(notify_, folder.c_str(), changes) < 0) {
            close(notify_);
            notify_ = -1;
        }
    }
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        if (notify_ >= 0)
            close(notify_);
        throw Exception("The database file " + path_ + " cannot be found after opening it.");
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    lookedUp_ = SteadyNanoseconds();
}

DatabaseFile::~DatabaseFile() {
    if (notify_ >= 0)
        close(notify_);
}

bool DatabaseFile::NewsOrDue() const {
    // Whatever the folder's news says, it only tells that something changed there: a
    // look-up tells what.
    alignas(struct inotify_event) char news[4096];
    // The descriptor is non-blocking, so the loop ends once the queue is empty. A read may hold
    // several events and still counts once: only the difference from cleared_ matters.
    while (read(notify_, news, sizeof news) > 0)
        heard_.fetch_add(1);
    if (heard_.load() != cleared_.load())
        return true;
    return SteadyNanoseconds() - lookedUp_.load(std::memory_order_relaxed) >= lookUpEvery;
}

std::string DatabaseFile::Check() const {
    if (path_.empty())
        return {};
    if (notify_ < 0)
        return LookUp();
    if (!NewsOrDue())
        return {};
    // Taken before the look-up, so news arriving during it is not cleared. If heard_ goes from 3
    // to 4 meanwhile, only 3 are cleared and the next Check looks again.
    const std::uint64_t heard = heard_.load();
    std::string why = LookUp();
    // An objection clears nothing and leaves the time as it was, so the next Check looks the path
    // up again.
    if (why.empty()) {
        // The news heard before this look-up was harmless. Never backwards: another thread
        // may have cleared more meanwhile.
        std::uint64_t cleared = cleared_.load();
        // A failed exchange reloads cleared, which ends the loop once another thread has cleared
        // as much.
        while (cleared < heard && !cleared_.compare_exchange_weak(cleared, heard)) {
        }
        lookedUp_.store(SteadyNanoseconds(), std::memory_order_relaxed);
    }
    return why;
}

std::string DatabaseFile::LookUp() const {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        return "O arquivo do banco de dados " + path_ +
               " foi apagado enquanto o servidor rodava: restaure-o e reinicie o servidor.";
    }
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
