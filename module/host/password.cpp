/*
 * Makes and checks password hashes with libsodium; both functions start the library themselves, so
 * neither depends on the other being called first.
 */
#include "module/host/password.h"

#include <sodium.h>

#include "platform/data/exceptions.h"

namespace {
void InitSodium() {
    // Starting the library again returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw Exception("The cryptography library could not start");
}
} // namespace

bool SenhaOK(const std::string& typed, const std::string& stored) {
    InitSodium();
    // STRBYTES counts the closing zero byte, so a text this long cannot be a hash.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(stored.c_str(), typed.c_str(), typed.size()) == 0;
}

std::string HashSenha(const std::string& password) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            out, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception("Not enough memory to protect the password");
    return out;
}
