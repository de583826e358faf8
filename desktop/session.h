#pragma once
// The login of ate-host: a session on the application server (POST /session) and the login
// context the screens read (module/host/login.h).
#include <string>

#include "desktop/host_config.h"

// Opens a session for the operator and branch on the configured server and makes it the
// process's login context; the branch name comes from the server too (the desktop holds no
// database location or credential). The password is only sent, never kept. Raises with a text
// a person can act on (the server's refusal, an unreachable server).
void OpenHostSession(const THostConfig& config, const std::string& password);
