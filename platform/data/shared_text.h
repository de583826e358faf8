#pragma once
// Texts of a packet read from JSON, kept in blocks shared by the values that hold them: the
// reader copies each long text into the current block of a TextArena instead of allocating a
// string of its own, and every Variant holding one of them keeps its block alive (counted
// references). A copy of such a value costs a count, not an allocation; a changed value is a
// new value with a string of its own. Texts of up to std::string's inline capacity stay plain
// strings: they allocate nothing anyway.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace textblocks {

// A block of texts, each followed by a NUL (so that a text's data() ends in one).
struct Block {
    std::atomic<std::size_t> references;
    std::size_t used;
    std::size_t capacity;
    char* Bytes() { return reinterpret_cast<char*>(this + 1); }
};

// One text of a block. Its data() is followed by a NUL.
class SharedText {
public:
    SharedText(Block* block, const char* data, std::size_t size) noexcept
        : block_(block), data_(data), size_(size) {}
    SharedText(const SharedText& other) noexcept
        : block_(other.block_), data_(other.data_), size_(other.size_) {
        if (block_)
            block_->references.fetch_add(1, std::memory_order_relaxed);
    }
    // The text moved from is left empty, as a moved-from string.
    SharedText(SharedText&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), data_(std::exchange(other.data_, "")),
          size_(std::exchange(other.size_, 0)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(block_, other.block_);
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~SharedText() { Release(block_); }

    std::string_view View() const { return {data_, size_}; }
    bool operator==(const SharedText& other) const { return View() == other.View(); }

    // Drops one reference to `block`, freeing it with the last.
    static void Release(Block* block) noexcept {
        if (block && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Free(block);
    }
    static void Free(Block* block) noexcept;

private:
    Block* block_;
    const char* data_;
    std::size_t size_;
};

// Where a reader puts the long texts of one packet.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    ~TextArena() { SharedText::Release(block_); }

    // Texts longer than this are kept here; shorter ones fit a std::string's own bytes.
    static constexpr std::size_t shortest = 16;
    // Nor texts longer than this: a block of their own would be no better than a string.
    static constexpr std::size_t longest = 1024;

    // A copy of `text` in the current block (a new one when it is full). The reference it takes
    // is counted without an atomic operation: the values made here are the reader's alone until
    // it hands out the packet.
    SharedText Keep(std::string_view text) {
        const std::size_t needed = text.size() + 1; // and its NUL
        if (!block_ || block_->capacity - block_->used < needed)
            NewBlock();
        char* at = block_->Bytes() + block_->used;
        std::memcpy(at, text.data(), text.size());
        at[text.size()] = '\0';
        block_->used += needed;
        block_->references.store(block_->references.load(std::memory_order_relaxed) + 1,
                                 std::memory_order_relaxed);
        return SharedText(block_, at, text.size());
    }

private:
    void NewBlock();
    Block* block_ = nullptr;
};

} // namespace textblocks
