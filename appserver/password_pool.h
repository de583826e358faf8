#pragma once
// Threads of their own for password checks. An argon2id check takes tens of milliseconds and
// 64 MiB; on the threads that serve calls, a burst of logins would hold up every call, and any
// number of them at once would take any amount of memory. Here at most `threads` run at a time,
// at most `queueLimit` wait, and a job beyond that is refused (the caller answers 503).
// The threads run at a lower priority than the threads that serve calls (a call that wakes
// up is not kept waiting behind a check), and each keeps its check's work area
// (password_verify.h) while logins come, giving it back once it has been idle for `idle`.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace appserver {

// The number of password threads a pool of `requested` runs: `requested`, or for 0 all the
// cores but one (at least 2). The threads run below the call threads' priority, so logins
// take the cores the calls leave; each holds 64 MiB while logins come. Where memory bandwidth
// bounds the checks, fewer threads give as many checks a second (bench/README.md).
std::size_t PasswordThreadsFor(std::size_t requested);

class PasswordPool {
public:
    // `threads` 0: all the cores but one (at least 2).
    PasswordPool(std::size_t threads, std::size_t queueLimit,
                 std::chrono::milliseconds idle = std::chrono::seconds(5));
    ~PasswordPool(); // Stop()
    PasswordPool(const PasswordPool&) = delete;
    PasswordPool& operator=(const PasswordPool&) = delete;

    // Queues the job; false (and the job is dropped) when the queue is full or stopped.
    bool Submit(std::function<void()> job);
    // Waits for the running jobs, drops the queued ones, and joins. Idempotent.
    void Stop();

private:
    void Run();

    std::size_t queueLimit_;
    std::chrono::milliseconds idle_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace appserver
