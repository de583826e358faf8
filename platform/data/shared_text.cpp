/*
 * Allocates the blocks a TextArena fills and frees each with its last reference.
 */
#include "platform/data/shared_text.h"

#include <new>

namespace textblocks {

namespace {
constexpr std::size_t blockBytes = 16 * 1024; // with its header
}

void SharedText::Free(Block* block) noexcept {
    block->~Block();
    ::operator delete(block);
}

void TextArena::NewBlock() {
    void* memory = ::operator new(blockBytes);
    Block* fresh = new (memory) Block{{1}, 0, blockBytes - sizeof(Block)};
    // Comes after the allocation, so a throw leaves block_ intact; surviving texts keep the old
    // block.
    SharedText::Release(block_);
    block_ = fresh;
}

} // namespace textblocks
