// The store's part of the run: the pool's current block and the expanded-memory
// area with the driver's register images. One record of the store's own, zero
// when a run starts (torvak_reset assigns it afresh), read and written only by
// the store's files, the test programs that stand in for its manager, and the
// tests.
#pragma once

#include <cstdint>
#include <type_traits>

#include "dos/ems_driver.h"
#include "messages/options.h"
#include "store/ems.h"
#include "store/pool.h"

struct StoreState {
    std::uint32_t options;  // the run's option flags (NOEMS, EMSDEBUG), as ems_setup took them
    PoolState pool;
    std::uint16_t ems_pages;      // 0: texts in conventional memory
    std::uint32_t ems_write_pos;  // where the next text record goes
    std::uint32_t ems_capacity;   // bytes in the area
    char fetch_buffer[256];       // texts read back from expanded memory
    EmsRegs ems_regs;
    EmsSregs ems_sregs;
    std::uint16_t ems_free_pages;
    EmsArea ems_area;
};
static_assert(std::is_trivial_v<StoreState>);

extern StoreState store;

/// True when every bit of `flags` is set in the store's options.
inline bool store_option(std::uint32_t flags) { return has_flags(store.options, flags); }
