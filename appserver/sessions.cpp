#include "appserver/sessions.h"

#include <sodium.h>

#include <stdexcept>

namespace appserver {

std::string SessionTable::Key(std::string_view token) {
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return std::string(reinterpret_cast<const char*>(hash), sizeof hash);
}

std::string SessionTable::Open(const std::string& operatorCode, const std::string& branch,
                               TDateTime now) {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    std::string token(hex);
    sodium_memzero(bytes, sizeof bytes);
    unsigned char idBytes[16];
    randombytes_buf(idBytes, sizeof idBytes);
    char idHex[sizeof idBytes * 2 + 1];
    sodium_bin2hex(idHex, sizeof idHex, idBytes, sizeof idBytes);

    std::lock_guard lock(mutex_);
    if (++opensSinceSweep_ >= 64) {
        DropExpired(now);
        opensSinceSweep_ = 0;
    }
    sessions_[Key(token)] = Entry{{operatorCode, branch, idHex}, now};
    return token;
}

std::optional<SessionInfo> SessionTable::Touch(std::string_view token, TDateTime now) {
    if (token.empty())
        return std::nullopt;
    std::string key = Key(token);
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(key);
    if (it == sessions_.end())
        return std::nullopt;
    if (now - it->second.lastUse > idleDays_) {
        sessions_.erase(it);
        return std::nullopt;
    }
    it->second.lastUse = now;
    return it->second.info;
}

std::size_t SessionTable::Count() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

void SessionTable::DropExpired(TDateTime now) {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (now - it->second.lastUse > idleDays_) {
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace appserver
