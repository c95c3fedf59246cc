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

/// `size` fresh bytes (not cleared), aligned for any record of the run; null when the
/// request exceeds a block or the heap refuses a new block.
void* pool_alloc(std::uint16_t size);
/// A block of its own, apart from the current one, for records that are kept together;
/// null when the heap refuses it.
void* pool_block();
/// A pooled copy of the n bytes at `text`, a zero after them; null when refused.
char* pool_copy(const char* text, std::size_t n);
