// The buffered log sink: every line of every thread arrives whole, in each thread's order,
// also when the reader is slower than the writers (more than the sink's buffer waits), and
// nothing is left behind when the sink goes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <atomic>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appserver/log_sink.h"

namespace appserver {
namespace {

// A pipe whose reading end a thread drains into `text`, after waiting for `start`.
class PipeReader {
public:
    PipeReader() {
        EXPECT_EQ(::pipe(fds_), 0);
        reader_ = std::thread([this] {
            while (!start.load())
                std::this_thread::yield();
            char chunk[4096];
            for (;;) {
                ssize_t n = ::read(fds_[0], chunk, sizeof chunk);
                if (n <= 0)
                    break;
                text.append(chunk, static_cast<std::size_t>(n));
            }
        });
    }
    ~PipeReader() { Finish(); }
    int WriteEnd() const { return fds_[1]; }
    // Closes the writing end (the sink must be gone) and waits for the reader.
    void Finish() {
        start = true;
        if (fds_[1] >= 0)
            ::close(fds_[1]);
        fds_[1] = -1;
        if (reader_.joinable())
            reader_.join();
        if (fds_[0] >= 0)
            ::close(fds_[0]);
        fds_[0] = -1;
    }

    std::atomic<bool> start{false};
    std::string text;

private:
    int fds_[2] = {-1, -1};
    std::thread reader_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Load {
    int threads;
    int linesEach;
    bool readerLate; // the reader starts only once every line is logged
};

class BufferedLogSinkLoad : public ::testing::TestWithParam<Load> {};

TEST_P(BufferedLogSinkLoad, EveryLineArrivesWholeAndInItsThreadsOrder) {
    const Load load = GetParam();
    PipeReader pipe;
    pipe.start = !load.readerLate;
    // A long payload, so that the late reader leaves more than the sink's buffer waiting.
    const std::string padding(200, 'x');
    {
        auto sink = std::make_shared<BufferedLogSink>(pipe.WriteEnd());
        spdlog::logger log("test", sink);
        std::vector<std::thread> threads;
        for (int t = 0; t < load.threads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < load.linesEach; ++i)
                    log.info("thread {} line {} {}", t, i, padding);
            });
        }
        if (load.readerLate) {
            // The writers are held up at the buffer's limit until the reader starts.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pipe.start = true;
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(sink->LostBytes(), 0u);
    } // the sink writes what is left before it goes
    pipe.Finish();

    const std::regex shape(
        R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[test\] \[info\] thread (\d+) line (\d+) x{200})");
    std::map<int, int> next; // thread -> the line it should log next
    std::size_t count = 0;
    for (const std::string& line : Lines(pipe.text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 300);
        int thread = std::stoi(m[1]);
        int number = std::stoi(m[2]);
        ASSERT_EQ(number, next[thread]) << "thread " << thread;
        ++next[thread];
        ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(load.threads) * load.linesEach);
    for (int t = 0; t < load.threads; ++t)
        EXPECT_EQ(next[t], load.linesEach) << "thread " << t;
}

INSTANTIATE_TEST_SUITE_P(Loads, BufferedLogSinkLoad,
                         ::testing::Values(Load{1, 1, false}, Load{8, 2000, false},
                                           // 8 x 4,000 lines of about 260 bytes: 8 MiB, twice
                                           // the buffer.
                                           Load{8, 4000, true}));

TEST(BufferedLogSink, FlushWritesEverythingLoggedBeforeIt) {
    char path[] = "/tmp/ate-log-sink-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto sink = BufferedLogSink::ToFile(path);
    spdlog::logger log("ate-appserver", sink);
    log.set_level(spdlog::level::info);
    log.info("session {} opened", "ANA");
    log.debug("not at this level");
    log.warn("second");
    log.flush();
    std::string text;
    {
        int in = ::open(path, O_RDONLY);
        char chunk[4096];
        for (ssize_t n; (n = ::read(in, chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<std::size_t>(n));
        ::close(in);
    }
    ::unlink(path);
    auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_NE(lines[0].find("] [ate-appserver] [info] session ANA opened"), std::string::npos);
    EXPECT_NE(lines[1].find("] [ate-appserver] [warning] second"), std::string::npos);
}

TEST(BufferedLogSink, APatternSetOnTheSinkWritesTheLines) {
    PipeReader pipe;
    pipe.start = true;
    {
        auto sink = std::make_shared<BufferedLogSink>(pipe.WriteEnd());
        sink->set_pattern("%l|%v");
        spdlog::logger log("test", sink);
        log.error("disk {}", "full");
    }
    pipe.Finish();
    EXPECT_EQ(pipe.text, "error|disk full\n");
}

TEST(BufferedLogSink, AFileThatCannotBeOpenedIsReported) {
    EXPECT_THROW(BufferedLogSink::ToFile("/nonexistent-folder/x.log"), std::exception);
}

} // namespace
} // namespace appserver
