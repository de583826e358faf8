/*
 * Holds one login context for the whole process in a function-local static. SetLoginContext
 * replaces it whole, and the small readers below copy single fields out of it, so a value already
 * fetched does not follow a later login.
 */
#include "module/host/login.h"

namespace {
// The one login of the process (the design's login context).
TLoginContext& Current() {
    static TLoginContext context;
    return context;
}
} // namespace

void SetLoginContext(TLoginContext context) {
    Current() = std::move(context);
}
const TLoginContext& LoginContext() {
    return Current();
}

std::string Operador() {
    return Current().operatorCode;
}
std::string FiliProc() {
    return Current().branchCode;
}
std::string NomeFiliProc() {
    return Current().branchName;
}
bool ModuFili() {
    return Current().branchLocked;
}
std::string WebURL() {
    return Current().serverHost;
}
int WebPort() {
    return Current().serverPort;
}
std::string SessionToken() {
    return Current().sessionToken;
}

std::string DBPict(int kind) {
    // Looked up with find, so asking for an unknown kind adds no entry to the map.
    auto it = Current().pictures.find(kind);
    return it == Current().pictures.end() ? std::string() : it->second;
}
