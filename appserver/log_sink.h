#pragma once
// The server's log sink: a line per call without a system call or a process-wide lock held
// across one per line. Each thread formats its line itself (into memory of its own) and
// appends it to a shared buffer under a lock held for a copy of a hundred bytes; one writer
// thread takes the whole buffer at a time and writes it with as few write() calls as it can.
// What was logged is never dropped: a thread that finds the buffer full (the file or terminal
// slower than the lines, BufferLimit) waits for the writer; flush() returns once every line
// logged before it is written, and the destructor writes what is left before it returns.
//
// Lines read as spdlog's default pattern writes them:
//   [2026-12-18 10:00:00.000] [ate-appserver] [info] rpc GetCompanhia op=ANA 0.08 ms rows=3
// with the level coloured when the descriptor is a terminal. A formatter set on the sink
// (set_pattern, set_formatter) is used instead, one thread at a time.
#include <spdlog/sinks/sink.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace spdlog {
class logger;
}

namespace appserver {

class BufferedLogSink final : public spdlog::sinks::sink {
public:
    // Lines waiting to be written beyond which a thread that logs waits for the writer.
    static constexpr std::size_t BufferLimit = 4 * 1024 * 1024;

    // Writes to `fd` (not closed by the sink unless `owned`).
    explicit BufferedLogSink(int fd, bool owned = false);
    // Appends to the file at `path`, created when missing; raises Exception when it cannot.
    static std::shared_ptr<BufferedLogSink> ToFile(const std::string& path);
    ~BufferedLogSink() override;
    BufferedLogSink(const BufferedLogSink&) = delete;
    BufferedLogSink& operator=(const BufferedLogSink&) = delete;

    void log(const spdlog::details::log_msg& msg) override;
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

    // Lines the writer could not write (the descriptor refused them); 0 normally.
    std::uint64_t LostBytes() const;

private:
    void Append(const char* data, std::size_t size);
    void Write();

    int fd_;
    bool owned_;
    bool color_;
    mutable std::mutex mutex_;
    std::condition_variable pending_; // the writer waits for lines
    std::condition_variable written_; // flush() and a thread at the limit wait for the writer
    std::string buffer_;              // lines not yet taken by the writer
    std::uint64_t appended_ = 0;      // bytes appended since the start
    std::uint64_t done_ = 0;          // of those, bytes the writer has written (or lost)
    std::uint64_t lost_ = 0;
    bool stopping_ = false;
    bool idle_ = false; // the writer waits for lines (a line must wake it)
    std::mutex formatMutex_;
    std::unique_ptr<spdlog::formatter> formatter_; // set_formatter's, under formatMutex_
    std::atomic<bool> custom_{false};              // formatter_ is set: it writes the lines
    std::thread writer_;                           // last: it uses the members above
};

// The server's logger: "ate-appserver", on a BufferedLogSink writing to standard error.
std::shared_ptr<spdlog::logger> MakeServerLogger();

} // namespace appserver
