#include "appserver/password_verify.h"

#include <argon2.h>
#include <sodium.h>
#include <sys/mman.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace appserver {

namespace {

// The work area of this thread, kept from one check to the next.
struct WorkArea {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    void Release() {
        std::free(data);
        data = nullptr;
        size = 0;
    }
    ~WorkArea() { Release(); }
};
thread_local WorkArea workArea;

// The hash reads its memory 1 KiB at a time at places it cannot predict: with 4 KiB pages
// nearly every read misses the address cache. The work area is asked for in huge pages (where
// the system gives them; it works without), which cover the 64 MiB with a few dozen entries.
constexpr std::size_t hugePage = 2u << 20;

int Allocate(std::uint8_t** memory, std::size_t bytes) {
    if (workArea.size < bytes) {
        workArea.Release();
        const std::size_t size = (bytes + hugePage - 1) / hugePage * hugePage;
        workArea.data = static_cast<std::uint8_t*>(std::aligned_alloc(hugePage, size));
        if (!workArea.data)
            return ARGON2_MEMORY_ALLOCATION_ERROR;
        madvise(workArea.data, size, MADV_HUGEPAGE);
        workArea.size = size;
    }
    *memory = workArea.data;
    return ARGON2_OK;
}

// libargon2 has wiped the memory before it calls this; it stays for the next check.
void KeepForNextCheck(std::uint8_t*, std::size_t) {}

// The parts of "$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>" (base64 without padding).
struct StoredHash {
    argon2_type type = Argon2_id;
    std::uint32_t memoryKiB = 0, passes = 0, lanes = 0;
    unsigned char salt[64];
    std::size_t saltBytes = 0;
    unsigned char hash[64];
    std::size_t hashBytes = 0;
};

bool Take(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

bool TakeNumber(std::string_view& text, std::uint32_t& out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    if (r.ec != std::errc() || r.ptr == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()));
    return true;
}

bool TakeBase64(std::string_view text, unsigned char* out, std::size_t capacity,
                std::size_t& bytes) {
    const char* end = nullptr;
    return !text.empty() &&
           sodium_base642bin(out, capacity, text.data(), text.size(), nullptr, &bytes, &end,
                             sodium_base64_VARIANT_ORIGINAL_NO_PADDING) == 0 &&
           end == text.data() + text.size();
}

// The forms this check takes; false leaves the hash to libsodium.
bool Parse(std::string_view text, StoredHash& h) {
    if (Take(text, "$argon2id$"))
        h.type = Argon2_id;
    else if (Take(text, "$argon2i$"))
        h.type = Argon2_i;
    else
        return false;
    if (!Take(text, "v=19$m=") || !TakeNumber(text, h.memoryKiB) || !Take(text, ",t=") ||
        !TakeNumber(text, h.passes) || !Take(text, ",p=") || !TakeNumber(text, h.lanes) ||
        !Take(text, "$"))
        return false;
    const std::size_t dollar = text.find('$');
    if (dollar == std::string_view::npos)
        return false;
    if (!TakeBase64(text.substr(0, dollar), h.salt, sizeof h.salt, h.saltBytes) ||
        !TakeBase64(text.substr(dollar + 1), h.hash, sizeof h.hash, h.hashBytes))
        return false;
    // What libsodium writes: one lane, at most 4 GiB; the rest is left to its own check.
    return h.lanes == 1 && h.passes >= 1 && h.memoryKiB >= 8 && h.memoryKiB <= 4u * 1024 * 1024 &&
           h.saltBytes >= ARGON2_MIN_SALT_LENGTH && h.hashBytes >= ARGON2_MIN_OUTLEN;
}

} // namespace

bool VerifyPassword(const std::string& stored, std::string_view password) {
    StoredHash h;
    if (!Parse(stored, h)) {
        return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
    }
    unsigned char computed[sizeof h.hash];
    // libargon2 takes a non-const password pointer; with no flag set it neither writes nor
    // wipes it (the caller wipes its copy).
    std::string copy(password);
    argon2_context context{};
    context.out = computed;
    context.outlen = static_cast<std::uint32_t>(h.hashBytes);
    context.pwd = reinterpret_cast<std::uint8_t*>(copy.data());
    context.pwdlen = static_cast<std::uint32_t>(copy.size());
    context.salt = h.salt;
    context.saltlen = static_cast<std::uint32_t>(h.saltBytes);
    context.t_cost = h.passes;
    context.m_cost = h.memoryKiB;
    context.lanes = h.lanes;
    context.threads = 1;
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = &Allocate;
    context.free_cbk = &KeepForNextCheck;
    context.flags = ARGON2_DEFAULT_FLAGS;
    const int rc = argon2_ctx(&context, h.type);
    const bool same = rc == ARGON2_OK && sodium_memcmp(computed, h.hash, h.hashBytes) == 0;
    sodium_memzero(computed, sizeof computed);
    sodium_memzero(copy.data(), copy.size());
    return same;
}

void ReleaseWorkArea() {
    workArea.Release();
}

std::size_t WorkAreaBytes() {
    return workArea.size;
}

} // namespace appserver
