#include "dos/heap.h"

#include <cstdlib>

std::uint64_t dos_refuse_heap_at;
std::uint64_t dos_fail_write_at;
bool dos_heap_tracking;
static std::uint64_t heap_requests;

static void** tracked;  // the blocks of this run, while tracking
static std::size_t tracked_count, tracked_room;

static void* track(void* block) {
    if (!dos_heap_tracking || block == nullptr) return block;
    if (tracked_count == tracked_room) {
        std::size_t room = tracked_room == 0 ? 1024 : tracked_room * 2;
        void** bigger = static_cast<void**>(std::realloc(tracked, room * sizeof(void*)));
        if (bigger == nullptr) {
            std::free(block);
            return nullptr;
        }
        tracked = bigger;
        tracked_room = room;
    }
    tracked[tracked_count++] = block;
    return block;
}

static bool refused() { return ++heap_requests == dos_refuse_heap_at; }

void* dos_heap_alloc(std::size_t size) { return refused() ? nullptr : track(std::malloc(size)); }

void* dos_heap_calloc(std::size_t count, std::size_t size) {
    return refused() ? nullptr : track(std::calloc(count, size));
}

void dos_heap_free(void* block) {
    if (!dos_heap_tracking) std::free(block);
}

void dos_heap_release_all() {
    for (std::size_t i = 0; i < tracked_count; ++i) std::free(tracked[i]);
    tracked_count = 0;
    heap_requests = 0;
}
