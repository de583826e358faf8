#pragma once
// The login of ate-host: a session on the application server (POST /session) and the login
// context the screens read (module/host/login.h).
#include <string>

#include "desktop/host_config.h"

// Opens a session for the operator and branch on the configured server and makes it the
// process's login context; the branch name comes from the server too (the desktop holds no
// database location or credential). The password is only sent, never kept. Raises with a text
// a person can act on (the server's refusal, an unreachable server).
// With a list of servers, the first that answers opens the session, and the screens' calls
// go on with the next of the list when the one in use stops answering (the session lives in
// the database every server of the list shares).
void OpenHostSession(const THostConfig& config, const std::string& password);

// Ends the login's session on the servers (logout) and forgets its token; a server that does
// not answer is no error, since the session ends anyway when its idle time is over.
void CloseHostSession();
