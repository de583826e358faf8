#pragma once
// The host's settings, kept between runs in $XDG_CONFIG_HOME/ate/host.conf (~/.config when the
// variable is not set): the last operator and branch and the application servers. Never a
// password, and no database: the screens' queries run on the application server.
//
// The file has one "key=value" per line; "#" starts a comment; unknown keys are kept out.
#include <string>

struct THostConfig {
    std::string operatorCode;
    std::string branch;
    // The application servers, tried in order: "host[:port]" entries separated by commas
    // (module/server/server_list.h); an entry without a port takes serverPort.
    std::string serverHost = "127.0.0.1";
    int serverPort = 8093;
    bool branchLocked = false;  // the screens may not change the login branch
    std::string servicePicture; // edit mask of service codes (picture kind 0)
};

// The file's path for this user.
std::string HostConfigPath();
// The settings in the file; defaults where it is missing or silent. A "database" line that
// an earlier version kept is left out.
THostConfig LoadHostConfig(const std::string& path);
// Writes the settings, creating the folder; raises Exception naming the file when it cannot.
void SaveHostConfig(const std::string& path, const THostConfig& config);
