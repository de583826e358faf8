/*
 * Keeps report definitions as one JSON file per code in a folder, and finds the folder the host
 * uses. Loading and saving derive the path from the code by the same check, so a code that could
 * leave the folder is refused in both.
 */
#include "module/host/report/report_store.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "module/host/login.h"

namespace fs = std::filesystem;

fs::path TReportStore::PathOf(const std::string& code) const {
    // A code names a file in the folder and nothing else.
    if (code.empty() || code.find_first_of("/\\") != std::string::npos || code[0] == '.')
        throw EReportError("Código de relatório inválido: '" + code + "'.");
    return folder_ / (code + ".json");
}

bool TReportStore::Exists(const std::string& code) const {
    std::error_code ignored;
    // With an error_code, a missing folder or file gives false and not an exception; an invalid
    // code still raises in PathOf.
    return fs::is_regular_file(PathOf(code), ignored);
}

TReportDefinition TReportStore::Load(const std::string& code) const {
    fs::path path = PathOf(code);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EReportNotFound(code, folder_.string());
    std::ostringstream text;
    text << in.rdbuf();
    try {
        TReportDefinition definition = ParseReportDefinition(text.str());
        // The file's name decides the code, so a file copied under a new name does not save over
        // the one it came from.
        definition.code = code;
        return definition;
    } catch (const EReportError& e) {
        throw EReportError(path.string() + ": " + e.Message());
    }
}

void TReportStore::Save(const TReportDefinition& definition) const {
    fs::path path = PathOf(definition.code);
    std::error_code error;
    fs::create_directories(folder_, error);
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ReportDefinitionToJson(definition);
        // Closing flushes the buffer, so the test that follows also catches a failed final write,
        // such as on a full disk.
        out.close();
        if (!out)
            throw EReportError("Não foi possível gravar a definição do relatório em '" +
                               path.string() + "'.");
    }
    // The new text replaces the old file only once fully written, so a failed write leaves the old
    // definition in place.
    fs::rename(temporary, path, error);
    if (error)
        throw EReportError("Não foi possível gravar a definição do relatório em '" + path.string() +
                           "': " + error.message() + ".");
}

// The login context comes first, then ATE_REPORTS if not empty, then "reports" beside the program,
// or under the current directory when the program's path cannot be read.
fs::path HostReportFolder() {
    if (!LoginContext().reportFolder.empty())
        return LoginContext().reportFolder;
    if (const char* folder = std::getenv("ATE_REPORTS"); folder && *folder)
        return folder;
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return fs::current_path(error) / "reports";
    return program.parent_path() / "reports";
}
