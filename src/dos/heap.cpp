#include "dos/heap.h"

#include <cstdlib>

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

// A region aligned to a huge page, or null when the host will not map one.
static HeapRegion* map_region() {
    void* m =
        mmap(nullptr, RegionSize + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    auto* raw = static_cast<unsigned char*>(m);
    auto* base = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(raw) + HugePage - 1) &
                                                  ~std::uintptr_t(HugePage - 1));
    if (base != raw) munmap(raw, std::size_t(base - raw));
    munmap(base + RegionSize, HugePage - std::size_t(base - raw));
    madvise(base, RegionSize, MADV_HUGEPAGE);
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
