// The check's reports, each whole or absent: a report an entrant (CALL.UBN,
// or CALL.HTM with --html), the summary of the contest (SUMMARY.TXT, or
// INDEX.HTM), and CHECKED.TSV, a row a contact, for spreadsheets and
// scoring scripts.
#pragma once

#include "cross/cross_state.h"

/// Writes every report into the folder of the settings; a write that fails ends the run.
void cross_write_reports();
/// The file name of an entrant's report: its call with "/" as "_", and the extension.
void entrant_report_name(const CrossLog& g, const char* extension, char* out, std::size_t cap);
