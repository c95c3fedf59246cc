// The GNU-style options of the programs of the family (torvak and its modes,
// torvak-import, and those after them): one table a program, one reading.
#pragma once

#include <cstddef>

#include "messages/messages.h"

/// A long option: "--NAME", or "--NAME VALUE" and "--NAME=VALUE" where it takes a value.
struct LongOption {
    const char* name;  // without its "--"
    int id;
    bool takes_value;
};

/// The options that every program of the family reads; a program's own ids follow.
enum FamilyOption : int { OptHelp, OptVersion, OptCallField, FamilyOptionCount };
inline constexpr LongOption FamilyOptions[] = {
    {"help", OptHelp, false}, {"version", OptVersion, false}, {"call-field", OptCallField, true}};

/// torvak-import's: the family's, and its own --station.
enum ImportOption : int { OptStation = FamilyOptionCount };
inline constexpr LongOption ImportOptions[] = {FamilyOptions[OptHelp],
                                               FamilyOptions[OptVersion],
                                               FamilyOptions[OptCallField],
                                               {"station", OptStation, false}};

/// torvak-cross's: the family's, and the check's own.
enum CrossOption : int {
    OptWindow = FamilyOptionCount,
    OptLate,
    OptNoClock,
    OptPeriod,
    OptEdits,
    OptRst,
    OptSerial,
    OptOut,
    OptHtml,
};
inline constexpr LongOption CrossOptions[] = {
    FamilyOptions[OptHelp],      FamilyOptions[OptVersion], FamilyOptions[OptCallField],
    {"window", OptWindow, true}, {"late", OptLate, true},   {"no-clock", OptNoClock, false},
    {"period", OptPeriod, true}, {"edits", OptEdits, true}, {"rst", OptRst, false},
    {"serial", OptSerial, true}, {"out", OptOut, true},     {"html", OptHtml, false}};

/// What read_long_option says of an argument that is none of the table's.
inline constexpr int NotLongOption = -1;
/// ... and of one whose value is missing (the last argument).
inline constexpr int MissingValue = -2;

/// Reads argv[*i] as an option of `table` (n of them): its id, with *value its value where
/// it takes one (*i stepped past a separate VALUE), or NotLongOption or MissingValue.
int read_long_option(int argc, char** argv, int* i, const LongOption* table, std::size_t n,
                     const char** value);

/// Acts on an option of the family: --help calls `help` (the program's, which prints it
/// and exits 0), --version prints the program's version and exits 0; --call-field N sets
/// *call_field. False when N is no field number (1 to 999).
bool take_family_option(int id, const char* value, void (*help)(), int* call_field);

/// What the family's second programs do first: the host's start, standard error's
/// encoding and whether it is a terminal, and the program's name from argv[0] (`fallback`
/// where there is none that fits).
void start_family_program(int argc, char** argv, const char* fallback);

/// --help: a usage text and its English summary on standard output, then exit 0.
[[noreturn]] void print_help(Text usage, Text help);
/// --version: "<program> (TORVAK) <version>" on standard output, then exit 0.
[[noreturn]] void print_version();
/// Ends the text of --help or --version (flushed; a closed standard output or a failed
/// write is the write-error message, as for a report), then exit 0.
[[noreturn]] void finish_help_output();
