#include "appserver/password_pool.h"

#include <algorithm>

namespace appserver {

PasswordPool::PasswordPool(std::size_t threads, std::size_t queueLimit) : queueLimit_(queueLimit) {
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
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
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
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
