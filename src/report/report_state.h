// What the writers need of the command line, handed to them when the run starts:
// the options, Num and Len, the mode, and the names the reports are made from.
// One record of the report layer's own; a report's own state is its Sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "messages/options.h"

struct ReportState {
    std::uint32_t options;    // the run's option flags
    std::int16_t per_line;    // Num: cells a row
    std::int16_t cell_width;  // Len: characters a cell
    const char* base_name;    // the stem of every report file; "" for standard output
    const char* typed_base;   // the same as the user typed the log's name
    const char* input_name;   // the log, as the program spells it
    const char* mode_word;    // the mode the run took ("MESKAR"), which the page names
    char option_words[512];   // its option words ("-CALLORDER -UTF8"), which the page lists
};
static_assert(std::is_trivial_v<ReportState>);
extern ReportState report_state;

/// True when every bit of `flags` is set in the writers' options.
inline bool report_option(std::uint32_t flags) { return has_flags(report_state.options, flags); }
