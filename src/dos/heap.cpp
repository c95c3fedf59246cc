#include "dos/heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dos/dos_state.h"

std::uint64_t dos_refuse_heap_at;
std::uint64_t dos_fail_write_at;
bool dos_heap_tracking;

static void* track(void* block) {
    if (!dos_heap_tracking || block == nullptr) return block;
    if (dos.tracked_count == dos.tracked_room) {
        std::size_t room = dos.tracked_room == 0 ? 1024 : dos.tracked_room * 2;
        void** bigger = static_cast<void**>(std::realloc(dos.tracked, room * sizeof(void*)));
        if (bigger == nullptr) {
            std::free(block);
            return nullptr;
        }
        dos.tracked = bigger;
        dos.tracked_room = room;
    }
    dos.tracked[dos.tracked_count++] = block;
    return block;
}

static bool refused() { return ++dos.heap_requests == dos_refuse_heap_at; }

// Under AddressSanitizer every block stays an ordinary heap block, so that a write past
// one is still caught; on Windows every block is one of the C heap.
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
#define TORVAK_PLAIN_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVAK_PLAIN_BLOCKS 1
#endif
#endif
#ifndef TORVAK_PLAIN_BLOCKS
#include <sys/mman.h>
#endif

// A large block (the sorting room, a large repeat table) is written all over, so its
// whole huge pages are offered to the host's huge pages too, before they are touched.
static void* advise(void* block, std::size_t size) {
#ifndef TORVAK_PLAIN_BLOCKS
    constexpr std::size_t Huge = std::size_t(2) << 20;
    if (block != nullptr && size >= 2 * Huge) {
        auto from = (reinterpret_cast<std::uintptr_t>(block) + Huge - 1) & ~std::uintptr_t(Huge - 1);
        auto to = (reinterpret_cast<std::uintptr_t>(block) + size) & ~std::uintptr_t(Huge - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
#else
    (void)size;
#endif
    return block;
}

void* dos_heap_alloc(std::size_t size) {
    return refused() ? nullptr : advise(track(std::malloc(size)), size);
}

void* dos_heap_alloc_walked(std::size_t size) { return refused() ? nullptr : track(std::malloc(size)); }

void* dos_heap_calloc(std::size_t count, std::size_t size) {
    if (refused()) return nullptr;
    void* block = track(std::calloc(count, size));
    return count > 0 && size <= SIZE_MAX / count ? advise(block, count * size) : block;
}

void dos_heap_free(void* block) {
    if (!dos_heap_tracking) std::free(block);
}

/* ==== lasting blocks ==== */

// A large log fills hundreds of megabytes of pool blocks whose nodes and texts are later
// read in key order, all over the memory; with small pages nearly every one of those
// reads also misses the address cache. So the blocks are carved from large regions that
// the host is asked to back with huge pages.

#ifndef TORVAK_PLAIN_BLOCKS
static constexpr std::size_t HugePage = std::size_t(2) << 20;
static constexpr std::size_t RegionSize = std::size_t(8) << 20;
static constexpr std::size_t BlockAlign = 16;

struct HeapRegion {
    unsigned char* base;
    HeapRegion* next;  // the region mapped after this one
};
// The regions stay mapped for the life of the process, and each run carves its blocks
// from the first again: the list of them is the process's, not the run's.
static HeapRegion* first_region;

// RegionSize bytes aligned to a huge page and offered to the host's huge pages, or null
// when the host will not map them.
static unsigned char* map_huge_region() {
    void* m =
        mmap(nullptr, RegionSize + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    auto* raw = static_cast<unsigned char*>(m);
    auto* base = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(raw) + HugePage - 1) &
                                                  ~std::uintptr_t(HugePage - 1));
    if (base != raw) munmap(raw, std::size_t(base - raw));
    munmap(base + RegionSize, HugePage - std::size_t(base - raw));
    madvise(base, RegionSize, MADV_HUGEPAGE);
    return base;
}

// A region aligned to a huge page, or null when the host will not map one.
static HeapRegion* map_region() {
    unsigned char* base = map_huge_region();
    if (base == nullptr) return nullptr;
    // The region's own record sits at its start.
    auto* r = reinterpret_cast<HeapRegion*>(base);
    *r = HeapRegion{base, nullptr};
    return r;
}

static void enter_region(HeapRegion* r) {
    dos.current_region = r;
    dos.region_next = r->base + ((sizeof(HeapRegion) + BlockAlign - 1) & ~(BlockAlign - 1));
    dos.region_end = r->base + RegionSize;
}

static void* carve(std::size_t size) {
    size = (size + BlockAlign - 1) & ~(BlockAlign - 1);
    if (dos.current_region == nullptr || std::size_t(dos.region_end - dos.region_next) < size) {
        HeapRegion* r = dos.current_region != nullptr ? dos.current_region->next : first_region;
        if (r == nullptr) {
            r = map_region();
            if (r == nullptr) return nullptr;
            if (dos.current_region != nullptr)
                dos.current_region->next = r;
            else
                first_region = r;
        }
        enter_region(r);
    }
    void* p = dos.region_next;
    dos.region_next += size;
    return p;
}
#endif

/* ==== tables ==== */

// A merged log has hundreds of trees, each with repeat tables that double as it grows:
// tens of megabytes of slots, each asked for at random as its line comes. In small pages
// nearly every such request also misses the address cache, so the tables are carved from
// regions offered to the host's huge pages, as the lasting blocks are. Within a region the
// blocks are buddies: the block of 2^k bytes at offset o has its buddy at o ^ 2^k, and a
// block given back whose buddy is free becomes one free block of twice the size with it, so
// that the room of the tables a growing table leaves behind serves the next larger ones. A
// free block of whole huge pages (a whole region, too) is given back to the host: its
// memory, not its addresses, for the regions stay mapped for the life of the process, and
// each run lays them out afresh, each one free block.

#ifndef TORVAK_PLAIN_BLOCKS
static constexpr int MinTableShift = 7;
static_assert((std::size_t(1) << MinTableShift) == MinTableBlock);
static_assert((MinTableBlock << (TableOrders - 1)) == RegionSize, "the largest block is a region");
static constexpr std::size_t TableMapBytes = RegionSize / MinTableBlock;

// A free block smaller than its region, in the list of its size. A block of whole huge
// pages has its memory given back to the host while it is free, so its links are kept in
// its region's record, not in the block: writing them would take the memory back.
struct TableRoom {
    TableRoom *prev, *next;
    unsigned char* at;  // the block
};
static constexpr int HugeTableOrder = 14;  // blocks of this order and above are whole huge pages
static_assert((MinTableBlock << HugeTableOrder) == HugePage);
struct TableRegion {
    unsigned char* base;
    bool free;          // the whole region: its memory given back, or not yet touched
    std::uint8_t* map;  // a byte a MinTableBlock: its order + 1 where a free block starts, else 0
    TableRegion* next;
    TableRoom huge[RegionSize / HugePage];  // the links of a free block of whole huge pages
};
static TableRegion* table_regions;

static int table_order(std::size_t size) {
    int order = 0;
    while ((MinTableBlock << order) < size) ++order;
    return order;
}

static TableRegion* table_region_of(const void* p) {
    auto* at = static_cast<const unsigned char*>(p);
    for (TableRegion* r = table_regions; r != nullptr; r = r->next)
        if (at >= r->base && at < r->base + RegionSize) return r;
    return nullptr;
}

static std::uint8_t& table_map_at(TableRegion* r, const unsigned char* at) {
    return r->map[std::size_t(at - r->base) >> MinTableShift];
}

static TableRoom* room_at(TableRegion* r, unsigned char* at, int order) {
    if (order >= HugeTableOrder) return &r->huge[std::size_t(at - r->base) / HugePage];
    return reinterpret_cast<TableRoom*>(at);
}

static void push_table_room(TableRegion* r, unsigned char* at, int order) {
    if (order == TableOrders - 1) {
        r->free = true;
        return;
    }
    TableRoom* room = room_at(r, at, order);
    *room = TableRoom{nullptr, dos.table_free[order], at};
    if (room->next != nullptr) room->next->prev = room;
    dos.table_free[order] = room;
    table_map_at(r, at) = std::uint8_t(order + 1);
}

static void take_table_room(TableRegion* r, unsigned char* at, int order) {
    TableRoom* room = room_at(r, at, order);
    if (room->prev != nullptr)
        room->prev->next = room->next;
    else
        dos.table_free[order] = room->next;
    if (room->next != nullptr) room->next->prev = room->prev;
    table_map_at(r, at) = 0;
}

// A run's first table finds every region free, whatever the last run left in them.
static void lay_out_tables() {
    for (TableRegion* r = table_regions; r != nullptr; r = r->next) {
        std::memset(r->map, 0, TableMapBytes);
        r->free = true;
    }
    dos.tables_laid_out = true;
}

// A whole region for a table: one that is free, or a new one; null when the host will not
// map one.
static TableRegion* free_table_region() {
    for (TableRegion* r = table_regions; r != nullptr; r = r->next)
        if (r->free) return r;
    unsigned char* base = map_huge_region();
    if (base == nullptr) return nullptr;
    auto* r = static_cast<TableRegion*>(std::malloc(sizeof(TableRegion) + TableMapBytes));
    if (r == nullptr) {
        munmap(base, RegionSize);
        return nullptr;
    }
    *r = TableRegion{base, true, reinterpret_cast<std::uint8_t*>(r + 1), table_regions, {}};
    std::memset(r->map, 0, TableMapBytes);
    table_regions = r;
    return r;
}
#endif

void* dos_heap_table(std::size_t size) {
#ifdef TORVAK_PLAIN_BLOCKS
    return dos_heap_calloc(1, size);
#else
    if (size > RegionSize) return dos_heap_calloc(1, size);
    if (refused()) return nullptr;
    if (!dos.tables_laid_out) lay_out_tables();
    int order = table_order(size), k = order;
    while (k < TableOrders - 1 && dos.table_free[k] == nullptr) ++k;
    TableRegion* r;
    unsigned char* at;
    if (k < TableOrders - 1) {
        at = dos.table_free[k]->at;
        r = table_region_of(at);
        take_table_room(r, at, k);
    } else {
        r = free_table_region();
        if (r == nullptr) return track(std::calloc(1, size));  // no region to be had: an ordinary block
        r->free = false;
        at = r->base;
    }
    for (; k > order; --k) push_table_room(r, at + (MinTableBlock << (k - 1)), k - 1);
    std::memset(at, 0, MinTableBlock << order);
    return at;
#endif
}

void dos_heap_table_free(void* block, std::size_t size) {
#ifdef TORVAK_PLAIN_BLOCKS
    (void)size;
    dos_heap_free(block);
#else
    TableRegion* r = block != nullptr && size <= RegionSize ? table_region_of(block) : nullptr;
    if (r == nullptr) {
        dos_heap_free(block);
        return;
    }
    auto* at = static_cast<unsigned char*>(block);
    int order = table_order(size);
    for (; order < TableOrders - 1; ++order) {
        unsigned char* buddy = r->base + (std::size_t(at - r->base) ^ (MinTableBlock << order));
        if (table_map_at(r, buddy) != order + 1) break;
        take_table_room(r, buddy, order);
        at = std::min(at, buddy);
    }
    // A free block of whole huge pages gives its memory back: the run's peak is then the
    // tables it holds and the room between them, not all the room they have passed through.
    if (order >= HugeTableOrder) madvise(at, MinTableBlock << order, MADV_DONTNEED);
    push_table_room(r, at, order);
#endif
}

void* dos_heap_block(std::size_t size) {
    if (refused()) return nullptr;
#ifdef TORVAK_PLAIN_BLOCKS
    return track(std::malloc(size));
#else
    if (size <= MaxLastingBlock)
        if (void* p = carve(size)) return p;
    return track(std::malloc(size));  // no region to be had: an ordinary block
#endif
}

DosState dos;

void dos_reset() {
    for (std::size_t i = 0; i < dos.tracked_count; ++i) std::free(dos.tracked[i]);
    std::free(dos.tracked);
    dos = DosState{};  // and the lasting blocks are carved again from the first region
}
