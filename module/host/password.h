#pragma once
// Password checks against stored credentials. A stored credential is an argon2id hash in the
// libsodium string form ("$argon2id$v=19$..."); nothing keeps or logs a password in clear.
#include <string>

// True when the typed password matches the stored hash; false for a wrong password and for a
// stored value that is not a hash.
bool SenhaOK(const std::string& typed, const std::string& stored);
// A new stored credential for a password (argon2id, interactive limits).
std::string HashSenha(const std::string& password);
