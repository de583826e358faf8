/*
 * Loads a screen library on its first request, keeps it in a process-wide map under the file name
 * as given, and calls its entry through a function pointer. A failed load stores nothing, so the
 * next request tries again.
 */
#include "desktop/package.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <memory>

#include "platform/data/exceptions.h"
#include "platform/data/variant.h"

namespace {
// Packages stay loaded for the life of the process: their forms and handlers may be in use
// anywhere, and nothing they registered may go away.
std::map<std::string, std::unique_ptr<TPackage>>& Loaded() {
    static std::map<std::string, std::unique_ptr<TPackage>> loaded;
    return loaded;
}
} // namespace

std::string PackageFolder() {
    if (const char* dir = std::getenv("ATE_PACKAGE_DIR"); dir && *dir)
        return dir;
    // A program at /opt/app/bin/host gives /opt/app/lib; when the link cannot be read, the
    // relative folder "lib" is used.
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "lib";
    return (exe.parent_path().parent_path() / "lib").string();
}

TPackage::TPackage(std::string path, void* handle, Entry entry)
    : path_(std::move(path)), handle_(handle), entry_(entry) {}

TPackage& TPackage::Get(const std::string& fileName) {
    auto& loaded = Loaded();
    if (auto it = loaded.find(fileName); it != loaded.end())
        return *it->second;
    std::string path = (std::filesystem::path(PackageFolder()) / fileName).string();
    // RTLD_NOW makes an unresolved function fail here and not in a later call; RTLD_GLOBAL offers
    // this library's symbols to those loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        // Reading dlerror() clears it, hence the single call.
        const char* why = dlerror();
        throw Exception("Não foi possível carregar o pacote " + path + ": " +
                        (why ? why : "motivo desconhecido"));
    }
    void* symbol = dlsym(handle, "IniProc");
    if (!symbol) {
        dlclose(handle);
        throw Exception("O pacote " + path + " não exporta IniProc.");
    }
    auto package =
        std::unique_ptr<TPackage>(new TPackage(path, handle, reinterpret_cast<Entry>(symbol)));
    // The object stays in place when its pointer moves into the map, so the reference remains
    // valid.
    TPackage& ref = *package;
    loaded[fileName] = std::move(package);
    return ref;
}

void TPackage::IniProc(const Variant& param) const {
    entry_(param);
}
