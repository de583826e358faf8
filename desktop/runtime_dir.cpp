#include "desktop/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
// The folder is usable when it is ours, a folder, and closed to everyone else.
bool Private(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 0777) == 0700;
}
} // namespace

void EnsureRuntimeDir() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given && Private(given))
        return;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    std::string path = base + "/ate-runtime-" + std::to_string(getuid());
    if (!Private(path)) {
        ::mkdir(path.c_str(), 0700);
        if (!Private(path)) {
            std::string pattern = base + "/ate-runtime-XXXXXX";
            if (!mkdtemp(pattern.data()))
                return; // Qt then says why it has none
            path = pattern;
        }
    }
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
}
