/*
 * Keeps answers in a list ordered by last use, with a hash map from key to list position, both
 * guarded by one mutex. Find moves a hit to the front, and Keep evicts from the back until the new
 * entry fits the budget.
 */
#include "appserver/answer_cache.h"

#include <utility>

namespace appserver {

AnswerCache::AnswerCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

std::optional<AnswerCache::Answer> AnswerCache::Find(const std::string& key,
                                                     std::string_view version) {
    std::lock_guard lock(mutex_);
    auto it = byKey_.find(key);
    if (it == byKey_.end() || it->second->version != version) {
        ++misses_;
        return std::nullopt;
    }
    order_.splice(order_.begin(), order_, it->second);
    ++hits_;
    return it->second->answer;
}

void AnswerCache::Keep(const std::string& key, std::string version, std::string text,
                       std::size_t rows) {
    const std::size_t bytes = key.size() + version.size() + text.size();
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::lock_guard lock(mutex_);
    // The old answer goes before the size test, so an oversized replacement leaves nothing under
    // the key.
    if (auto it = byKey_.find(key); it != byKey_.end())
        Drop(it->second);
    if (bytes > budget_)
        return;
    while (bytes_ + bytes > budget_ && !order_.empty())
        Drop(std::prev(order_.end()));
    order_.push_front(Entry{key, std::move(version), Answer{std::move(shared), rows}, bytes});
    byKey_.emplace(order_.front().key, order_.begin());
    bytes_ += bytes;
}

void AnswerCache::Drop(Order::iterator entry) {
    bytes_ -= entry->bytes;
    // The map entry goes first: its key is a view into the string that the list erase destroys.
    byKey_.erase(entry->key);
    order_.erase(entry);
}

AnswerCache::Counts AnswerCache::counts() const {
    std::lock_guard lock(mutex_);
    return {hits_, misses_, order_.size(), bytes_};
}

} // namespace appserver
