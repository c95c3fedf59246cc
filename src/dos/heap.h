// The host's heap, as the program takes from it: every request of a run
// comes through here, so that a test can refuse one and watch the run end
// with its own out-of-memory message rather than a crash.
#pragma once

#include <cstddef>
#include <cstdint>

/// `size` bytes from the heap, or null when refused.
void* dos_heap_alloc(std::size_t size);
/// The same for a block that is walked mostly in order, or whose parts are touched once:
/// no huge pages are asked for it, whose making would cost the host more than they save.
void* dos_heap_alloc_walked(std::size_t size);
/// `count` cleared elements of `size` bytes, or null when refused.
void* dos_heap_calloc(std::size_t count, std::size_t size);
/// The largest request for dos_heap_block.
constexpr std::size_t MaxLastingBlock = 4096;
/// `size` bytes (at most MaxLastingBlock) that are never given back, or null when refused:
/// kept until the process ends, or until dos_reset while tracking.
void* dos_heap_block(std::size_t size);
/// Gives a block back (null is ignored); never one of dos_heap_block.
void dos_heap_free(void* block);
/// `size` cleared bytes for a table that grows by doubling (a repeat table), or null when
/// refused. Such tables lie together in memory the host is asked to back with huge pages,
/// where each table given back is joined again with the free room beside it, so that a
/// larger table takes it; free room of whole huge pages goes back to the host.
/// `size` is a power of two of at least MinTableBlock.
inline constexpr std::size_t MinTableBlock = 128;
void* dos_heap_table(std::size_t size);
/// Gives back a block of dos_heap_table, of the size it was asked for (null is ignored).
void dos_heap_table_free(void* block, std::size_t size);

/// Set by the fault-injection driver only: the N-th heap request of the run (counted
/// from 1) is refused, and the N-th write of a report or of standard output fails as on a
/// full disk. 0: never.
extern std::uint64_t dos_refuse_heap_at;
extern std::uint64_t dos_fail_write_at;

/// For drivers that run the program many times in one process (the fuzz targets): while
/// set, every block is remembered, dos_heap_free keeps it, and dos_reset (dos_state.h)
/// gives them all back between runs.
extern bool dos_heap_tracking;
