// The command line: modes, option words, the log's name, Num and Len.
#pragma once

#include <cstdint>
#include <span>

#include "messages/messages.h"

enum Mode : std::int8_t { ModeTorvak = 0, ModeMeskar = 1, ModeVeb = 2, ModeFenro = 3 };

/// An option word: the word (after "-" or "/"), its flag, the mode it chooses, and what
/// --help says of it. The usage text and --help list the words from this table.
struct OptionWord {
    const char* word;
    std::uint32_t flag;
    std::int8_t mode;  // -1: a flag only
    bool in_usage;     // the usage text lists it (the original's never listed NOBAND, EMSDEBUG)
    const char* help;  // its line of --help
};
/// Every option word, in the order they are searched (and listed).
std::span<const OptionWord> option_table();

/// The mode that an executable's name selects: MESKAR, VEB or FENRO ignoring case, else TORVAK.
Mode mode_from_name(const char* name);
/// Applies one option word (the argument without its "-" or "/"); false when it is none.
bool apply_option(const char* word, Mode* mode);
/// Fills program_name, base_name, input_name, options, per_line and cell_width from the
/// command line, prints the banner or the usage text, and sets the defaults of Num and Len.
/// Does not return when the usage text is printed.
void parse_command_line(int argc, char** argv);
/// "<program> (TORVAK ver <version>)" and a blank line on standard error.
void print_banner();
/// The banner and the usage text, then exit -1.
[[noreturn]] void print_usage();
/// --help of the four modes: their usage text, the modes and options of the table, and
/// the summary's end, on standard output; then exit 0.
[[noreturn]] void print_mode_help();
