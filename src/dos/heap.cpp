#include "dos/heap.h"

#include <cstdlib>

std::uint64_t dos_refuse_heap_at;
std::uint64_t dos_fail_write_at;
static std::uint64_t heap_requests;

static bool refused() { return ++heap_requests == dos_refuse_heap_at; }

void* dos_heap_alloc(std::size_t size) { return refused() ? nullptr : std::malloc(size); }

void* dos_heap_calloc(std::size_t count, std::size_t size) {
    return refused() ? nullptr : std::calloc(count, size);
}

void dos_heap_free(void* block) { std::free(block); }
