#pragma once
// The change log of a client data set: one entry per changed row, in the order the rows were
// first changed, each a small value (operation, current values, original values).
//
// Rules, applied to the entry of one row:
//   post of a new row             -> Inserted, current = the row
//   post of a base row            -> Modified, original = the row before the post, current = after
//   post of an Inserted row       -> stays Inserted, current follows
//   post of a Modified row        -> stays Modified, current follows, original stays the base
//   delete of a base row          -> Deleted, original = the row
//   delete of a Modified row      -> Deleted, original = the base (the modification is dropped)
//   delete of an Inserted row     -> no entry: an inserted row that is deleted cancels out
// "Base" is the row as last loaded or merged. Rows are named by a stable id, never by position,
// so that every operation costs in proportion to the changes, whatever the number of rows.
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/data/variant.h"

enum class ChangeOp { Inserted, Modified, Deleted };

struct RowChange {
    ChangeOp op = ChangeOp::Modified;
    std::uint64_t rowId = 0;
    std::int64_t orderKey = 0;     // Deleted: where the row stood, to put it back in place
    std::vector<Variant> current;  // Inserted, Modified
    std::vector<Variant> original; // Modified, Deleted
};

class ChangeLog {
public:
    using Entries = std::list<RowChange>;

    void RecordInsert(std::uint64_t rowId, std::vector<Variant> values);
    // `before` is what the row held before this post.
    void RecordPost(std::uint64_t rowId, const std::vector<Variant>& before,
                    std::vector<Variant> after);
    void RecordDelete(std::uint64_t rowId, std::int64_t orderKey, std::vector<Variant> before);

    const RowChange* Find(std::uint64_t rowId) const;
    bool Contains(std::uint64_t rowId) const { return index_.count(rowId) != 0; }
    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    const Entries& All() const { return entries_; }
    Entries& All() { return entries_; } // order keys are renumbered in place
    void Clear();

private:
    Entries entries_;
    std::unordered_map<std::uint64_t, Entries::iterator> index_;
};
