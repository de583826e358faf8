/*
 * Folds the changes of a row into one entry: the list keeps the order of first change, and the
 * index leads from a row id to its place in the list. List iterators stay valid while other
 * entries come and go, so the index can hold them. The two must change together, or the index
 * would point at erased entries.
 */
#include "platform/data/change_log.h"

void ChangeLog::RecordInsert(std::uint64_t rowId, std::vector<Variant> values) {
    RowChange change;
    change.op = ChangeOp::Inserted;
    change.rowId = rowId;
    change.current = std::move(values);
    index_[rowId] = entries_.insert(entries_.end(), std::move(change));
}

void ChangeLog::RecordPost(std::uint64_t rowId, const std::vector<Variant>& before,
                           std::vector<Variant> after) {
    auto found = index_.find(rowId);
    if (found != index_.end()) {
        // `before` is not used here: it is the result of an earlier change, not the base.
        found->second->current = std::move(after);
        return;
    }
    RowChange change;
    change.op = ChangeOp::Modified;
    change.rowId = rowId;
    change.current = std::move(after);
    change.original = before;
    index_[rowId] = entries_.insert(entries_.end(), std::move(change));
}

void ChangeLog::RecordDelete(std::uint64_t rowId, std::int64_t orderKey,
                             std::vector<Variant> before) {
    auto found = index_.find(rowId);
    if (found != index_.end()) {
        RowChange& change = *found->second;
        if (change.op == ChangeOp::Inserted) {
            // The list entry goes first, while `found` still holds its position; erasing from the
            // index invalidates `found`.
            entries_.erase(found->second);
            index_.erase(found);
            return;
        }
        change.op = ChangeOp::Deleted;
        change.orderKey = orderKey;
        change.current.clear();
        return; // the original stays the base
    }
    RowChange change;
    change.op = ChangeOp::Deleted;
    change.rowId = rowId;
    change.orderKey = orderKey;
    change.original = std::move(before);
    index_[rowId] = entries_.insert(entries_.end(), std::move(change));
}

const RowChange* ChangeLog::Find(std::uint64_t rowId) const {
    auto found = index_.find(rowId);
    return found == index_.end() ? nullptr : &*found->second;
}

void ChangeLog::Clear() {
    entries_.clear();
    index_.clear();
}
