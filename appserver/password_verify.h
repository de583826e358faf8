#pragma once
// Checking a password against its stored argon2id hash without mapping and unmapping the
// hash's 64 MiB for every check. libsodium's check maps the memory it needs and unmaps it
// afterwards; with several checks at a time every map, unmap and page fault of the process
// queues on its memory-map lock (the call threads' faults too), and checks at a time scaled
// badly (bench/README.md). Here each thread computes the hash in a work area of its own,
// allocated on its first check and kept until ReleaseWorkArea (or the thread's end); the
// memory is wiped after every check. The hash is the reference argon2 (libargon2), so the
// stored hashes are checked as they are: "$argon2id$v=19$m=...,t=...,p=...$salt$hash" (and
// argon2i) as libsodium writes them; any other form goes to libsodium's own check.
#include <cstddef>
#include <string>
#include <string_view>

namespace appserver {

// True when `password` is the one `stored` was made from. Constant time in the hash
// comparison; a malformed stored hash is false.
bool VerifyPassword(const std::string& stored, std::string_view password);

// Gives back this thread's work area (an idle password thread does, after a while).
void ReleaseWorkArea();

// Bytes of this thread's work area (0 when it has none).
std::size_t WorkAreaBytes();

} // namespace appserver
