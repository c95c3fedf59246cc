// The command line's results: the one record that every layer reads its
// options from, and the option flags. Each layer keeps its own run state in a
// record of its own (DosState, StoreState, IndexState; a report's Sheet on the
// writer's stack). The record is zero when the program starts and lives until
// exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dos/file_name.h"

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
inline constexpr std::uint32_t HTML = 0x02000000;       // every report of the mode as one page
}  // namespace opt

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
    std::int8_t mode;               // 0 TORVAK, 1 MESKAR, 2 VEB, 3 FENRO: the mode the run took
};
static_assert(std::is_trivial_v<RunState>);  // zero at start, no constructor

extern RunState run;

/// The name of a mode (run.mode), and the option words of the flags set in `options`, each
/// after a "-" and a space between them, in the order the command line lists them: what a
/// page says it was made with. Writes at most cap - 1 bytes and a zero; returns the length.
const char* mode_word(int mode);
std::size_t option_words(std::uint32_t options, char* out, std::size_t cap);

/// True when every bit of `flags` is set in the run's options.
inline bool has_option(std::uint32_t flags) { return (run.options & flags) == flags; }
