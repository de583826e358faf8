#pragma once
// Screen packages: shared libraries loaded at run time that export IniProc, the entry a menu
// entry calls. They live in the build's lib folder, next to the folder of the programs.
#include <string>

class Variant;

class TPackage {
public:
    using Entry = void (*)(const Variant& param);

    // The package already loaded under that file name, or loads it (dlopen) from
    // PackageFolder(). Raises Exception with the loader's reason when it cannot.
    static TPackage& Get(const std::string& fileName);

    const std::string& Path() const { return path_; }
    // Runs the package's IniProc with the argument.
    void IniProc(const Variant& param) const;

private:
    TPackage(std::string path, void* handle, Entry entry);
    std::string path_;
    void* handle_;
    Entry entry_;
};

// Where packages are looked for: ATE_PACKAGE_DIR when set, else <program folder>/../lib.
std::string PackageFolder();
