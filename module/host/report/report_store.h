#pragma once
// Report definitions on disk: one file per report code, "<code>.json", in one folder. The
// program ships its definitions in the folder "reports" beside the executable; ATE_REPORTS or
// the host's setting (TLoginContext::reportFolder) names another one. An edited definition is
// written back to the same folder, so the next run uses it.
#include <filesystem>
#include <string>

#include "module/host/report/report_definition.h"

// No definition for the code in the folder.
class EReportNotFound : public EReportError {
public:
    EReportNotFound(std::string code, std::string folder)
        : EReportError("Report '" + code + "' not found in '" + folder + "'"),
          code_(std::move(code)), folder_(std::move(folder)) {}
    const std::string& Code() const { return code_; }
    const std::string& Folder() const { return folder_; }

private:
    std::string code_, folder_;
};

class TReportStore {
public:
    explicit TReportStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& Folder() const { return folder_; }

    bool Exists(const std::string& code) const;
    // Raises EReportNotFound when there is no file, EReportError when it is no definition.
    TReportDefinition Load(const std::string& code) const;
    // Writes "<code>.json" (through a temporary file, so a failed write leaves the old one).
    void Save(const TReportDefinition& definition) const;

private:
    std::filesystem::path PathOf(const std::string& code) const;
    std::filesystem::path folder_;
};

// The folder the host reads definitions from: the login context's setting, else ATE_REPORTS,
// else "reports" beside the running program.
std::filesystem::path HostReportFolder();
