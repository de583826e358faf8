/*
 * Turns the settings struct into a small text file and back, one line per key. Reading starts from
 * the struct's defaults and lets each line it understands replace one, so a missing file yields
 * the defaults. Writing goes to a sibling file first, which is then renamed over the old one. Both
 * directions spell the keys by hand, so a new setting needs its line in each.
 */
#include "desktop/host_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data/exceptions.h"
#include "platform/data/text.h"

// An empty variable counts as unset. With neither set, the path is relative to the working
// directory: ./ate/host.conf.
std::string HostConfigPath() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        base = ".";
    return (base / "ate" / "host.conf").string();
}

THostConfig LoadHostConfig(const std::string& path) {
    THostConfig config;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // A file with CRLF endings leaves the CR on the line, and servicePicture, which is not
        // trimmed, would take it into the mask.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string bare = Trim(line);
        if (bare.empty() || bare[0] == '#')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq));
        // Values keep their trailing blanks: an edit mask may end in its blank character.
        std::string value = line.substr(eq + 1);
        if (key == "operator")
            config.operatorCode = Trim(value);
        else if (key == "branch")
            config.branch = Trim(value);
        else if (key == "server")
            config.serverHost = Trim(value);
        else if (key == "port") {
            try {
                int port = std::stoi(Trim(value));
                // 0, 70000 or a number too large for int leaves the port as it was.
                if (port > 0 && port < 65536)
                    config.serverPort = port;
            } catch (const std::exception&) {
                // A port that is no number keeps the default.
            }
        } else if (key == "branchLocked")
            config.branchLocked = Trim(value) == "true" || Trim(value) == "1";
        else if (key == "servicePicture")
            config.servicePicture = value;
    }
    return config;
}

void SaveHostConfig(const std::string& path, const THostConfig& config) {
    std::filesystem::path file(path);
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    std::ostringstream out;
    out << "# ate-host settings (no password is kept here)\n"
        << "operator=" << config.operatorCode << "\n"
        << "branch=" << config.branch << "\n"
        << "server=" << config.serverHost << "\n"
        << "port=" << config.serverPort << "\n"
        << "branchLocked=" << (config.branchLocked ? "true" : "false") << "\n"
        << "servicePicture=" << config.servicePicture << "\n";
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << out.str();
        // A folder that could not be created shows up here, since the file in it fails to open.
        if (!f)
            throw Exception("Não foi possível gravar as configurações em " + path + ".");
    }
    // The settings already kept stay under their name until this step; the error_code form reports
    // a failure without throwing.
    std::filesystem::rename(tmp, path, error);
    if (error)
        throw Exception("Não foi possível gravar as configurações em " + path + ": " +
                        error.message());
}
