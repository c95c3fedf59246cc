// Check lists and dupe sheets: one sheet a band, letter groups laid out as a
// grid of Num cells of Len characters. Under BODYLINE the same walk writes
// each entry's text on a line of its own: the log sorted back out.
#pragma once

/// Writes a sheet for every band that holds entries, to the band's file (named after the
/// log) or to standard output, with a summary line a band on standard error.
void write_check_lists();
/// The same as one page (HTML) of every band: LOG.HTM or standard output.
void write_check_lists_page();
