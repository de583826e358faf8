#include "appserver/log_sink.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/data/exceptions.h"

namespace appserver {

namespace {

// How long the writer lets lines gather before it writes them (at most this late on a file).
constexpr auto gatherTime = std::chrono::milliseconds(2);

// spdlog's colours for the level, as its colour sinks write them.
std::string_view LevelColor(spdlog::level::level_enum level) {
    switch (level) {
    case spdlog::level::trace:
        return "\033[37m";
    case spdlog::level::debug:
        return "\033[36m";
    case spdlog::level::info:
        return "\033[32m";
    case spdlog::level::warn:
        return "\033[33m\033[1m";
    case spdlog::level::err:
        return "\033[31m\033[1m";
    case spdlog::level::critical:
        return "\033[1m\033[41m";
    default:
        return "";
    }
}

void Digits(spdlog::memory_buf_t& out, unsigned value, int width) {
    char text[8];
    for (int i = width - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(text, text + width);
}

void Append(spdlog::memory_buf_t& out, std::string_view text) {
    out.append(text.data(), text.data() + text.size());
}

// "[2026-12-18 10:00:00.000] [name] [level] message\n", the default pattern of spdlog. The
// local time of the second is worked out once per second and thread (localtime_r takes the
// C library's time-zone lock).
void FormatLine(const spdlog::details::log_msg& msg, bool color, spdlog::memory_buf_t& out) {
    thread_local std::time_t cachedSecond = -1;
    thread_local std::tm cachedTm{};
    using namespace std::chrono;
    const auto sinceEpoch = msg.time.time_since_epoch();
    const std::time_t second = static_cast<std::time_t>(duration_cast<seconds>(sinceEpoch).count());
    if (second != cachedSecond) {
        localtime_r(&second, &cachedTm);
        cachedSecond = second;
    }
    const auto millis =
        static_cast<unsigned>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
    out.push_back('[');
    Digits(out, static_cast<unsigned>(cachedTm.tm_year + 1900), 4);
    out.push_back('-');
    Digits(out, static_cast<unsigned>(cachedTm.tm_mon + 1), 2);
    out.push_back('-');
    Digits(out, static_cast<unsigned>(cachedTm.tm_mday), 2);
    out.push_back(' ');
    Digits(out, static_cast<unsigned>(cachedTm.tm_hour), 2);
    out.push_back(':');
    Digits(out, static_cast<unsigned>(cachedTm.tm_min), 2);
    out.push_back(':');
    Digits(out, static_cast<unsigned>(cachedTm.tm_sec), 2);
    out.push_back('.');
    Digits(out, millis, 3);
    Append(out, "] [");
    Append(out, std::string_view(msg.logger_name.data(), msg.logger_name.size()));
    Append(out, "] [");
    const auto level = spdlog::level::to_string_view(msg.level);
    if (color)
        Append(out, LevelColor(msg.level));
    Append(out, std::string_view(level.data(), level.size()));
    if (color)
        Append(out, "\033[m");
    Append(out, "] ");
    Append(out, std::string_view(msg.payload.data(), msg.payload.size()));
    out.push_back('\n');
}

} // namespace

BufferedLogSink::BufferedLogSink(int fd, bool owned)
    : fd_(fd), owned_(owned), color_(isatty(fd) == 1) {
    buffer_.reserve(64 * 1024);
    writer_ = std::thread([this] { Write(); });
}

std::shared_ptr<BufferedLogSink> BufferedLogSink::ToFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0)
        throw Exception("Cannot open the log file " + path + ": " + std::strerror(errno) + ".");
    return std::make_shared<BufferedLogSink>(fd, true);
}

BufferedLogSink::~BufferedLogSink() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    pending_.notify_one();
    writer_.join(); // it writes what is left first
    if (owned_)
        ::close(fd_);
}

void BufferedLogSink::log(const spdlog::details::log_msg& msg) {
    if (!should_log(msg.level))
        return;
    thread_local spdlog::memory_buf_t line;
    line.clear();
    if (custom_.load(std::memory_order_acquire)) {
        std::lock_guard custom(formatMutex_);
        formatter_->format(msg, line);
    } else {
        FormatLine(msg, color_, line);
    }
    Append(line.data(), line.size());
    if (line.capacity() > 64 * 1024) // a rare huge line is not kept by the thread
        line = spdlog::memory_buf_t();
}

void BufferedLogSink::Append(const char* data, std::size_t size) {
    bool wake;
    {
        std::unique_lock lock(mutex_);
        if (buffer_.size() >= BufferLimit)
            written_.wait(lock, [&] { return buffer_.size() < BufferLimit; });
        wake = idle_ && buffer_.empty();
        buffer_.append(data, size);
        appended_ += size;
    }
    // Only a writer that waits for lines is woken (one that is writing or gathering comes
    // back by itself): the first line after an idle spell wakes it.
    if (wake)
        pending_.notify_one();
}

void BufferedLogSink::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = appended_;
    written_.wait(lock, [&] { return done_ >= target; });
}

void BufferedLogSink::set_pattern(const std::string& pattern) {
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void BufferedLogSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
    if (!formatter)
        return;
    std::lock_guard lock(formatMutex_);
    formatter_ = std::move(formatter);
    custom_.store(true, std::memory_order_release);
}

std::uint64_t BufferedLogSink::LostBytes() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

// The writer thread: takes the buffer whole, writes it outside the lock, until stopped and
// nothing is left.
void BufferedLogSink::Write() {
    // Signals are for the program's own threads (ate-appserver waits for SIGTERM in main).
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::string taking;
    taking.reserve(64 * 1024);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (buffer_.empty() && !stopping_) {
            idle_ = true;
            pending_.wait(lock, [&] { return stopping_ || !buffer_.empty(); });
            idle_ = false;
            if (!stopping_) {
                // Lines come in bursts: gather them for a moment, so that a busy server
                // writes (and wakes this thread) a few hundred times a second, not once a line.
                lock.unlock();
                std::this_thread::sleep_for(gatherTime);
                lock.lock();
            }
        }
        if (buffer_.empty())
            return; // stopping, and everything written
        taking.swap(buffer_);
        lock.unlock();
        std::size_t off = 0;
        std::uint64_t lost = 0;
        while (off < taking.size()) {
            ssize_t n = ::write(fd_, taking.data() + off, taking.size() - off);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A descriptor that refuses (closed, full disk): the lines are counted, and
                // the server goes on.
                lost = taking.size() - off;
                break;
            }
            off += static_cast<std::size_t>(n);
        }
        const std::size_t taken = taking.size();
        taking.clear();
        if (taking.capacity() > BufferLimit) // after a burst: back to a small buffer
            std::string().swap(taking);
        lock.lock();
        done_ += taken;
        lost_ += lost;
        written_.notify_all();
        if (buffer_.empty() || stopping_ || buffer_.size() >= BufferLimit / 2)
            continue;
        // More came while it wrote: gather a little more before the next write.
        lock.unlock();
        std::this_thread::sleep_for(gatherTime);
        lock.lock();
    }
}

std::shared_ptr<spdlog::logger> MakeServerLogger() {
    return std::make_shared<spdlog::logger>("ate-appserver",
                                            std::make_shared<BufferedLogSink>(STDERR_FILENO));
}

} // namespace appserver
