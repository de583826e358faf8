#include "appserver/password_pool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "appserver/password_verify.h"

namespace appserver {

namespace {

// How much lower than the call threads a password thread runs (a nice value).
constexpr int lowerPriority = 5;

} // namespace

std::size_t PasswordThreadsFor(std::size_t requested) {
    if (requested > 0)
        return requested;
    return std::max(2u, std::thread::hardware_concurrency() - 1);
}

PasswordPool::PasswordPool(std::size_t threads, std::size_t queueLimit,
                           std::chrono::milliseconds idle)
    : queueLimit_(queueLimit), idle_(idle) {
    threads = PasswordThreadsFor(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

PasswordPool::~PasswordPool() {
    Stop();
}

bool PasswordPool::Submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= queueLimit_)
        return false;
    jobs_.push_back(std::move(job));
    ready_.notify_one();
    return true;
}

void PasswordPool::Stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty())
            return;
        stopping_ = true;
        dropped.swap(jobs_);
        ready_.notify_all();
    }
    for (auto& t : threads_)
        t.join();
    threads_.clear();
}

void PasswordPool::Run() {
    // This thread only (Linux: a thread's nice value is its own); failing leaves it as it is.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), lowerPriority);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            auto ready = [this] { return stopping_ || !jobs_.empty(); };
            if (WorkAreaBytes() > 0) {
                if (!ready_.wait_for(lock, idle_, ready)) {
                    lock.unlock();
                    ReleaseWorkArea(); // no login for a while: the memory goes back
                    continue;
                }
            } else {
                ready_.wait(lock, ready);
            }
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (...) {
            // A job reports its own failures; one that escapes must not end the thread.
        }
    }
}

} // namespace appserver
