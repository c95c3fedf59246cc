// The pool: every record of a run (index nodes, key copies, texts, multi-band
// entries) is carved out of 4092-byte blocks taken one at a time from the heap.
// Nothing is ever given back; the process exit reclaims it all.
#pragma once

#include <cstddef>
#include <cstdint>

/// Bytes in one pool block.
inline constexpr std::uint16_t PoolBlock = 4092;

/// The pool's part of the run: where the current block's free bytes begin, and how many.
struct PoolState {
    unsigned char* next;
    std::uint16_t left;  // 0: no block yet
};

/// Records hold pointers, so every request is rounded up to their alignment: a request's
/// room in its block, and where the next one begins.
inline constexpr std::uint16_t PoolAlign = alignof(void*);
inline constexpr std::uint32_t pool_room(std::uint32_t size) {
    return (size + PoolAlign - 1) & ~std::uint32_t(PoolAlign - 1);
}

/// `size` fresh bytes (not cleared), aligned for any record of the run; null when the
/// request exceeds a block or the heap refuses a new block.
void* pool_alloc(std::uint16_t size);
/// A block of its own, apart from the current one, for records that are kept together;
/// null when the heap refuses it.
void* pool_block();
/// A pooled copy of the n bytes at `text`, a zero after them; null when refused.
char* pool_copy(const char* text, std::size_t n);

/// Records kept a pool block at a time, in the order they come, with no link of their own:
/// 16 bytes a block's header over the records'.
template <typename Item>
struct PoolRun {
    PoolRun* next;
    std::uint32_t count;
    Item item[(PoolBlock - 16) / sizeof(Item)];
};
template <typename Item>
struct PoolChain {
    PoolRun<Item>* first;
    PoolRun<Item>* last;
    std::uint32_t count;
};
/// Puts a record at the end of its chain, in a fresh pool block when the last one is full;
/// false when the heap refuses the block.
template <typename Item>
[[nodiscard]] bool pool_chain_append(PoolChain<Item>* chain, const Item& item) {
    PoolRun<Item>* last = chain->last;
    if (last == nullptr || last->count == sizeof last->item / sizeof last->item[0]) {
        auto* block = static_cast<PoolRun<Item>*>(pool_block());
        if (block == nullptr) return false;
        block->next = nullptr;
        block->count = 0;
        if (last == nullptr)
            chain->first = block;
        else
            last->next = block;
        chain->last = last = block;
    }
    last->item[last->count++] = item;
    ++chain->count;
    return true;
}
