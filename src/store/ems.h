// Expanded memory: the text store's second backing, over a LIM EMS 4.0
// manager. Texts are written once, one record after another, while the log is
// read, and read back in any order while the reports are written; every
// transfer is a Move Memory Region call, no page is ever mapped.
#pragma once

#include <cstdint>

#include "store/text_store.h"

/// The record of one allocation of expanded memory.
struct EmsArea {
    std::uint16_t handle;  // the driver's handle for the allocation
    std::uint32_t offset;  // where the next move begins; every move advances it
    std::uint16_t pages;   // pages allocated
};

/// Bytes in one page of expanded memory.
inline constexpr std::uint32_t EmsPageSize = 16384;

/// 0 when a working manager answered (ems_free_pages set), -1 otherwise.
std::int16_t ems_detect();
/// Allocates `pages` pages into `area` (handle and pages; offset untouched); -1 on refusal.
std::int16_t ems_allocate(std::uint16_t pages, EmsArea* area);
/// Gives an allocation back; -1 when the manager reports an error.
std::int16_t ems_release(std::uint16_t handle);
/// Moves `length` bytes between `buffer` and the area at area->offset: direction 1 into
/// the area, 2 out of it. Advances area->offset by `length` whatever happens; returns
/// `length` when the manager moved it all, else 0.
std::uint32_t ems_move(std::int16_t direction, EmsArea* area, void* buffer, std::uint32_t length);

/// Takes the run's options into the store's record and decides once, before the log is
/// read, whether texts go to expanded memory; allocates the area when they do. Writes the
/// EMSDEBUG figures, and turns EMSDEBUG off in store.options where none is used.
void ems_setup(std::uint32_t options);
/// Gives the area back at the normal end of a run; a failure is ignored.
void ems_teardown();
/// Stores a text as a record of the area; ends the run when the area cannot take it.
TextRef ems_store_text(const char* text, std::size_t n);
/// Reads a record back into fetch_buffer; ends the run when the area cannot give it.
const char* ems_fetch_text(TextRef ref);
