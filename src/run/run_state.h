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
#include "messages/options.h"

/* ==== the run ==== */

struct RunState {
    char base_name[NameBuffer];    // stem of every report file; empty: no log named
    char input_name[NameBuffer];   // the log as opened
    char typed_input[NameBuffer];  // input_name as the user typed it, before upper-casing
    char typed_base[NameBuffer];   // base_name as the user typed it
    std::uint32_t options;         // opt:: bits
    std::int16_t per_line;         // Num: cells per row; 0 until set
    std::int16_t cell_width;       // Len: characters per cell; 0 until set
    std::int16_t call_field;       // --call-field N: a Cabrillo log's worked callsign; 0: by count
    std::int8_t mode;              // 0 TORVAK, 1 MESKAR, 2 VEB, 3 FENRO: the mode the run took
};
static_assert(std::is_trivial_v<RunState>);  // zero at start, no constructor

extern RunState run;

/// The name of a mode (run.mode), and the option words of the flags set in `options`, each
/// after a "-" and a space between them, in the order the command line lists them: what a
/// page says it was made with. Writes at most cap - 1 bytes and a zero; returns the length.
const char* mode_word(int mode);
std::size_t option_words(std::uint32_t options, char* out, std::size_t cap);

/// True when every bit of `flags` is set in the run's options.
inline bool has_option(std::uint32_t flags) { return has_flags(run.options, flags); }
