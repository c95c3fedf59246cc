// Check lists and dupe sheets: one sheet a band, letter groups laid out as a
// grid of Num cells of Len characters. Under BODYLINE the same walk writes
// each entry's text on a line of its own: the log sorted back out.
#pragma once

#include "run/run_state.h"

/// Writes a sheet for every band that holds entries, to the band's file (named after the
/// log) or to standard output, with a summary line a band on standard error.
void write_check_lists();
/// The report file's name: base_name followed by `extension`, in a buffer of its own.
const char* report_file_name(const char* extension);
/// Creates the report file base_name + `extension`, its folders found as the user typed the
/// log's; *file_name is set to its name as the program spells it. Ends the run with
/// fail_file when it cannot be created.
TextOut* create_report(const char* extension, const char** file_name);
/// Writes one letter group's chain to `run.out`; the caller sets letter, group_count and pad.
void print_tree(IndexNode* node);
