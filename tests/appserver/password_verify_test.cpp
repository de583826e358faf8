// The password check of the password threads: the hashes libsodium writes (every cost the
// server stores, argon2id and argon2i) check as libsodium checks them, in a work area the
// thread keeps from one check to the next and gives back when idle.
#include <sodium.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "appserver/password_pool.h"
#include "appserver/password_verify.h"
#include "appserver/server.h"

namespace appserver {
namespace {

// Makes an argon2i hash with libsodium directly. EXPECT is used because ASSERT can't stand in a
// function that returns a value. The buffer ends in a zero byte, so it converts to a string as it
// is.
std::string Argon2iHash(const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str_alg(hash, password.data(), password.size(),
                                    crypto_pwhash_argon2i_OPSLIMIT_MIN + 2,
                                    crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2I13),
              0);
    return hash;
}

TEST(VerifyPassword, ChecksTheStoredHashesAsLibsodiumDoes) {
    // sodium_init answers 0 the first time, 1 when the library is already initialised and -1 on
    // failure, so both 0 and 1 are good.
    ASSERT_GE(sodium_init(), 0);
    const std::string password = "s3nh@ çedilha";
    struct Case {
        const char* name;
        std::string stored;
    } cases[] = {
        {"argon2id, the operators' cost", HashPassword(password, PasswordCost::Interactive)},
        {"argon2id, the fixtures' cost", HashPassword(password, PasswordCost::Minimal)},
        {"argon2i", Argon2iHash(password)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The right password, then near misses: the ç typed as c, nothing at all, one character
        // more, and the first one missing.
        for (const std::string& typed : {password, std::string("s3nh@ cedilha"), std::string(),
                                         password + "x", password.substr(1)}) {
            // libsodium's verdict is the reference. It is compared with plain equality as well, so
            // the two checks can't pass by being wrong together.
            const bool libsodium =
                crypto_pwhash_str_verify(c.stored.c_str(), typed.data(), typed.size()) == 0;
            EXPECT_EQ(VerifyPassword(c.stored, typed), libsodium) << typed;
            EXPECT_EQ(libsodium, typed == password);
        }
    }
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    // Reports the text when `what` isn't in it; the replace below would then throw out_of_range,
    // so a case can't go on with an undamaged hash.
    EXPECT_NE(at, std::string::npos) << text;
    return text.replace(at, what.size(), with);
}

TEST(VerifyPassword, AMalformedHashChecksNothing) {
    const std::string good = HashPassword("abc", PasswordCost::Minimal);
    // Mostly a good hash with one part damaged: cut short, a separator too many, a digest that
    // isn't base64, another version. The memory is written in KiB, and 99999999999 is beyond the
    // 4294967295 that 32 bits hold.
    const std::string bad[] = {
        "",
        "abc",
        "$argon2id$v=19$m=8,t=1,p=1$",
        good.substr(0, good.size() - 3),
        good + "$",
        good.substr(0, good.rfind('$')) + "$!!!!",
        Replaced(good, "m=8,", "m=99999999999,"), // past what a number holds
        Replaced(good, "v=19", "v=16"),
    };
    for (const std::string& stored : bad)
        EXPECT_FALSE(VerifyPassword(stored, "abc")) << stored;
}

TEST(VerifyPassword, KeepsItsWorkAreaUntilGivenBack) {
    const std::string stored = HashPassword("abc", PasswordCost::Interactive);
    // The work area belongs to the thread, so a new thread is needed to start from 0 bytes; the
    // test's own thread may still hold one from an earlier check.
    std::thread([&] {
        EXPECT_EQ(WorkAreaBytes(), 0u);
        EXPECT_TRUE(VerifyPassword(stored, "abc"));
        const std::size_t kept = WorkAreaBytes();
        EXPECT_EQ(kept, 64u * 1024 * 1024); // the hash's memory, m=65536 KiB
        // A wrong password needs the same memory, so the area neither grows nor goes away.
        EXPECT_FALSE(VerifyPassword(stored, "abd"));
        EXPECT_EQ(WorkAreaBytes(), kept);
        ReleaseWorkArea();
        EXPECT_EQ(WorkAreaBytes(), 0u);
        // After the release the next check has to obtain an area again and still answer correctly.
        EXPECT_TRUE(VerifyPassword(stored, "abc"));
    }).join();
}

TEST(PasswordPool, AnIdleThreadGivesItsWorkAreaBack) {
    const std::string stored = HashPassword("abc", PasswordCost::Minimal);
    // With a single thread both jobs run on the same one. With two, the second job could land on a
    // thread that had never checked a password and read 0 for that reason.
    PasswordPool pool(1, 4, std::chrono::milliseconds(1));
    std::promise<std::size_t> afterCheck;
    ASSERT_TRUE(pool.Submit([&] {
        EXPECT_TRUE(VerifyPassword(stored, "abc"));
        afterCheck.set_value(WorkAreaBytes());
    }));
    // Waiting for the value also keeps the captured locals alive while the job uses them.
    EXPECT_GT(afterCheck.get_future().get(), 0u);
    // Idle for far longer than its 1 ms: the next job finds the area gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::promise<std::size_t> later;
    // This job checks no password, so it reads the area as the idle time left it.
    ASSERT_TRUE(pool.Submit([&] { later.set_value(WorkAreaBytes()); }));
    EXPECT_EQ(later.get_future().get(), 0u);
}

} // namespace
} // namespace appserver
