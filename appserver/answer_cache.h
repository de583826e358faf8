#pragma once
// Answers of the heaviest plan read kept in memory, each with the version of the rows it was
// made from. On PostgreSQL every read of a plan's 200 services makes the database format and
// send ten thousand values, while the database's triggers keep a version per plan and one for
// the catalogs it joins (migration 8): a read that finds its plan's version unchanged since
// an answer was made is answered with that answer. Shared by a server's worker threads; the
// least recently used answers go when the kept texts pass the byte budget.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace appserver {

class AnswerCache {
public:
    // `budgetBytes`: the most bytes of answer text (and keys) kept at once.
    explicit AnswerCache(std::size_t budgetBytes);
    AnswerCache(const AnswerCache&) = delete;
    AnswerCache& operator=(const AnswerCache&) = delete;

    struct Answer {
        std::shared_ptr<const std::string> text; // the packet's JSON, as the read wrote it
        std::size_t rows = 0;
    };
    // The answer kept under `key` when it was made from rows of `version`.
    std::optional<Answer> Find(const std::string& key, std::string_view version);
    // Keeps (or replaces) the answer under `key`. An answer larger than the budget is not kept.
    void Keep(const std::string& key, std::string version, std::string text, std::size_t rows);

    struct Counts {
        std::size_t hits = 0, misses = 0, answers = 0, bytes = 0;
    };
    Counts counts() const;

private:
    struct Entry {
        std::string key;
        std::string version;
        Answer answer;
        std::size_t bytes = 0;
    };
    using Order = std::list<Entry>; // most recently used first
    void Drop(Order::iterator entry);

    const std::size_t budget_;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<std::string_view, Order::iterator> byKey_; // views into the entries' keys
    std::size_t bytes_ = 0;
    std::size_t hits_ = 0, misses_ = 0;
};

} // namespace appserver
