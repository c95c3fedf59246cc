// The one record of run-wide state, the option flags and the band table.
//
// Every part of the program reads the command line's results from `run`
// and keeps its own run-wide fields there. The record is zero when the
// program starts and lives until exit; nothing in it is ever freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dos/ems_driver.h"
#include "dos/file_name.h"
#include "index/index_state.h"
#include "index/station_index.h"
#include "store/ems.h"
#include "store/pool.h"
#include "store/text_store.h"

/* ==== option flags ==== */

namespace opt {
inline constexpr std::uint32_t STDOUT = 0x00000001;     // read stdin when no file is named
inline constexpr std::uint32_t NOLAST = 0x00000002;     // no letter groups
inline constexpr std::uint32_t NOBAND = 0x00000004;     // everything in band 0
inline constexpr std::uint32_t CALLORDER = 0x00000008;  // order by callsign, not time
inline constexpr std::uint32_t CALLRIGHT = 0x00000010;  // compare callsigns from the right
inline constexpr std::uint32_t MODES = 0x00000200;      // recorded only
inline constexpr std::uint32_t PORTABLE = 0x00000400;   // keep the "/" part in the text
inline constexpr std::uint32_t BODYLINE = 0x00001000;   // whole log lines, one per line
inline constexpr std::uint32_t REMARK = 0x00002000;     // keep remark lines (with BODYLINE, NOBAND)
inline constexpr std::uint32_t ZEROPOINT = 0x00004000;  // keep 0-point lines
inline constexpr std::uint32_t NOASCII = 0x00008000;    // order by call area and prefix
inline constexpr std::uint32_t JAJHJR = 0x00010000;     // recorded only
inline constexpr std::uint32_t NOWARN = 0x00040000;     // no duplicate warnings
inline constexpr std::uint32_t OLDHEADER = 0x00080000;  // dupe-sheet heading and footing
inline constexpr std::uint32_t OLDINDEX = 0x00100000;   // full-width letter index
inline constexpr std::uint32_t MULTIQSO = 0x00200000;   // the multi-band report
inline constexpr std::uint32_t NOEMS = 0x00400000;      // never use expanded memory
inline constexpr std::uint32_t EMSDEBUG = 0x00800000;   // expanded-memory figures, read-back checks
inline constexpr std::uint32_t UTF8 = 0x01000000;       // the program's own texts in UTF-8 everywhere
}  // namespace opt

struct MultiBandEntry;
struct TextOut;

/* ==== the run ==== */

struct RunState {
    char program_name[NameBuffer];  // executable's name: prefixes every message
    char base_name[NameBuffer];     // stem of every report file; empty: no log named
    char input_name[NameBuffer];    // the log as opened
    char typed_input[NameBuffer];   // input_name as the user typed it, before upper-casing
    char typed_base[NameBuffer];    // base_name as the user typed it
    std::uint32_t options;          // opt:: bits
    std::int16_t per_line;          // Num: cells per row; 0 until set
    std::int16_t cell_width;        // Len: characters per cell; 0 until set
    std::int16_t call_field;        // --call-field N: a Cabrillo log's worked callsign; 0: by count
    bool terminal_utf8;             // the locale's character set is UTF-8: so is standard error
    StationIndex index;
    WalkReads walk_reads;  // what the report walking the index reads of each entry
    IndexState index_state;

    std::uint16_t ems_pages;      // 0: texts in conventional memory
    std::uint32_t ems_write_pos;  // where the next text record goes
    std::uint32_t ems_capacity;   // bytes in the area
    char fetch_buffer[256];       // texts read back from expanded memory

    char report_name[NameBuffer];   // the report being written, as the program spells it
    char report_typed[NameBuffer];  // and as the user typed the log's name
    TextOut* out;                   // the sheet being written
    std::uint32_t group_count;      // keyed entries of the letter group so far; never wraps
    std::int64_t pad;               // spaces before the next cell; its magnitude counts
    std::int8_t letter;             // slot of the letter group being written

    MultiBandEntry* mb_head[BandCount];
    MultiBandEntry* mb_tail[BandCount];
    std::uintptr_t mb_call;  // the key of the station being gathered; 0 before the first
    std::uint32_t mb_seen;   // bit b: band b seen for it
    std::int16_t mb_bands;   // how many

    PoolState pool;

    EmsRegs ems_regs;
    EmsSregs ems_sregs;
    std::uint16_t ems_free_pages;
    EmsArea ems_area;
};
static_assert(std::is_trivial_v<RunState>);  // zero at start, no constructor

extern RunState run;

/// True when every bit of `flags` is set in the run's options.
inline bool has_option(std::uint32_t flags) { return (run.options & flags) == flags; }
