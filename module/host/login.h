#pragma once
// The login context: who is working, for which branch, against which server. The host
// application sets it at login (a test fixture sets it instead); the screens only read it.
#include <map>
#include <string>

struct TLoginContext {
    std::string operatorCode; // the logged-in operator
    std::string branchCode;   // the login branch
    std::string branchName;
    bool branchLocked = false; // the branch may not be changed in the screens
    std::string serverHost;    // application server
    int serverPort = 0;
    std::string sessionToken;            // the server session opened at login; never logged
    std::map<int, std::string> pictures; // edit masks of codes by picture kind
    // The folder of the report definitions; empty: the default (report/report_store.h).
    std::string reportFolder;
};

void SetLoginContext(TLoginContext context);
const TLoginContext& LoginContext();

std::string Operador();
std::string FiliProc();
std::string NomeFiliProc();
bool ModuFili();
std::string WebURL();
int WebPort();
std::string SessionToken();
// The edit mask of a kind of code (0: service codes); empty when the host gave none.
std::string DBPict(int kind);
