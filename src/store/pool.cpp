// A bump allocator. A request that does not fit the current block takes a new
// one and abandons the old block's tail for good: the largest request of a run
// is a text of at most 256 bytes, so a tail never wastes more than that.
#include "store/pool.h"

#include <cstdlib>
#include <cstring>

#include "dos/heap.h"
#include "store/store_state.h"

// A request that rounds past the block takes the whole block; it was within the block's size.
void* pool_alloc(std::uint16_t size) {
    if (size > PoolBlock) return nullptr;
    std::uint32_t rounded = pool_room(size);
    if (rounded > PoolBlock) rounded = PoolBlock;
    if (rounded > store.pool.left) {
        void* block = pool_block();
        if (block == nullptr) return nullptr;
        store.pool.next = static_cast<unsigned char*>(block);
        store.pool.left = PoolBlock;
    }
    unsigned char* p = store.pool.next;
    store.pool.next += rounded;
    store.pool.left = std::uint16_t(store.pool.left - rounded);
    return p;
}

void* pool_block() { return dos_heap_block(PoolBlock); }

char* pool_copy(const char* text, std::size_t n) {
    if (n >= PoolBlock) return nullptr;
    char* copy = static_cast<char*>(pool_alloc(std::uint16_t(n + 1)));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}
