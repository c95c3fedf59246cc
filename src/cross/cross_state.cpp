// The check's own memory: chunked arrays, the table of calls and the pools.
#include "cross/cross_state.h"

#include <cstring>
#include <initializer_list>

#include "dos/heap.h"

// Keeps the run's one record and the stores behind it: chunked arrays, call texts numbered through
// a hash table with linear probing, and exchanges packed into blocks. A text becomes an index into
// cross.calls through call_number, and a pair of exchanges becomes a 32-bit reference from
// store_exchanges, which load_exchanges unpacks again. Stored texts and parts never move, so
// pointers to them stay good while the stores grow. A refused allocation goes to fail_memory.
CrossState cross;

// Only the table of chunk pointers is copied when it doubles; the chunks stay where they are, so
// references to elements survive growth.
void* chunks_grow(void*** chunk, std::size_t* chunks, std::size_t* room, std::size_t n, std::size_t size) {
    if (*chunks == *room) {
        std::size_t more = *room == 0 ? 64 : *room * 2;
        void** bigger = static_cast<void**>(dos_heap_alloc_walked(more * sizeof(void*)));
        if (bigger == nullptr) fail_memory();
        if (*chunks > 0) std::memcpy(bigger, *chunk, *chunks * sizeof(void*));
        dos_heap_free(*chunk);
        *chunk = bigger;
        *room = more;
    }
    void* block = dos_heap_alloc_walked(n * size);
    if (block == nullptr) fail_memory();
    (*chunk)[(*chunks)++] = block;
    return block;
}

// Bytes that last the run: the calls' texts.
static char* lasting_bytes(std::size_t n) {
    constexpr std::size_t Block = 1 << 20;
    // A request that does not fit abandons the rest of the old block. call_number asks for at most
    // 256 bytes, so a fresh block always has room.
    if (n > cross.bytes_left) {
        cross.bytes = static_cast<char*>(dos_heap_alloc_walked(Block));
        if (cross.bytes == nullptr) fail_memory();
        cross.bytes_left = Block;
    }
    char* p = cross.bytes;
    cross.bytes += n;
    cross.bytes_left -= n;
    return p;
}

static std::uint64_t text_hash(const char* s, std::size_t n) {
    std::uint64_t h = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001B3u;
    // Slots are taken from the low bits, so the high half is folded into them.
    return h ^ h >> 32;
}

// Compares no texts, because the calls being placed again are already distinct. The mask needs a
// capacity that is a power of two.
static void place_call(std::uint32_t id) {
    const CallText& c = call_text(id);
    std::size_t at = text_hash(c.s, c.n) & (cross.call_capacity - 1);
    while (cross.call_slots[at] != 0) at = (at + 1) & (cross.call_capacity - 1);
    cross.call_slots[at] = id + 1;
}

std::uint32_t call_number(const char* s, std::size_t n) {
    if (n > 255) n = 255;  // no call is longer; a longer field is kept as its start
    // The table stays at most half full, so every probe meets a free slot and ends. With 1024
    // slots, 512 calls fit; at the next request 513 * 2 = 1026 exceeds 1024 and the table doubles.
    if ((cross.calls.n + 1) * 2 > cross.call_capacity) {
        dos_heap_free(cross.call_slots);
        cross.call_capacity = cross.call_capacity == 0 ? 1024 : cross.call_capacity * 2;
        cross.call_slots = static_cast<std::uint32_t*>(dos_heap_calloc(cross.call_capacity, 4));
        if (cross.call_slots == nullptr) fail_memory();
        for (std::uint32_t i = 0; i < cross.calls.n; ++i) place_call(i);
    }
    std::size_t at = text_hash(s, n) & (cross.call_capacity - 1);
    for (; cross.call_slots[at] != 0; at = (at + 1) & (cross.call_capacity - 1)) {
        const CallText& c = call_text(cross.call_slots[at] - 1);
        if (c.n == n && std::memcmp(c.s, s, n) == 0) return cross.call_slots[at] - 1;
    }
    char* text = lasting_bytes(n + 1);
    std::memcpy(text, s, n);
    text[n] = '\0';
    std::uint32_t id = std::uint32_t(cross.calls.n);
    bool plain = std::memchr(text, '\t', n) == nullptr && std::memchr(text, '\n', n) == nullptr &&
                 std::memchr(text, '\r', n) == nullptr;
    *add(&cross.calls) = CallText{text, std::uint32_t(n) & 0x7FFFFFFFu, plain, NoCall};
    cross.call_slots[at] = id + 1;
    return id;
}

static constexpr std::size_t ExchBlock = std::size_t(1) << ExchBlockShift;

std::uint32_t store_exchanges(const Exchange& sent, const Exchange& rcvd) {
    std::size_t need = 2;
    for (int i = 0; i < sent.n; ++i) need += 1 + (sent.part[i].n > 255 ? 255 : sent.part[i].n);
    for (int i = 0; i < rcvd.n; ++i) need += 1 + (rcvd.part[i].n > 255 ? 255 : rcvd.part[i].n);
    // An entry never spans two blocks, so load_exchanges can read it straight through.
    if (cross.exch_blocks.n == 0 || cross.exch_used + need > ExchBlock) {
        // A reference has 12 bits left for the block's number, so 4096 blocks are the limit; one
        // more would overflow it.
        if (cross.exch_blocks.n == (std::size_t(1) << (32 - ExchBlockShift))) fail_memory();
        char* block = static_cast<char*>(dos_heap_alloc_walked(ExchBlock));
        if (block == nullptr) fail_memory();
        *add(&cross.exch_blocks) = block;
        cross.exch_used = 0;
    }
    // Block 3 at offset 16 gives 3 << 20 | 16 = 3145744.
    std::uint32_t ref = std::uint32_t((cross.exch_blocks.n - 1) << ExchBlockShift | cross.exch_used);
    char* p = at(cross.exch_blocks, cross.exch_blocks.n - 1) + cross.exch_used;
    *p++ = char(sent.n);
    *p++ = char(rcvd.n);
    for (const Exchange* x : {&sent, &rcvd})
        for (int i = 0; i < x->n; ++i) {
            std::size_t n = x->part[i].n > 255 ? 255 : x->part[i].n;
            *p++ = char(n);
            std::memcpy(p, x->part[i].s, n);
            p += n;
        }
    cross.exch_used += need;
    return ref;
}

void load_exchanges(std::uint32_t ref, StoredExchanges* out) {
    const char* p = at(cross.exch_blocks, ref >> ExchBlockShift) + (ref & (ExchBlock - 1));
    out->sent_n = std::uint8_t(p[0]);
    out->rcvd_n = std::uint8_t(p[1]);
    p += 2;
    // Each step passes a length byte and its text. The fields point into the block and are not
    // zero-terminated.
    for (int i = 0; i < out->sent_n; ++i, p += 1 + static_cast<unsigned char>(*p))
        out->sent[i] = Field{p + 1, static_cast<unsigned char>(*p)};
    for (int i = 0; i < out->rcvd_n; ++i, p += 1 + static_cast<unsigned char>(*p))
        out->rcvd[i] = Field{p + 1, static_cast<unsigned char>(*p)};
}
