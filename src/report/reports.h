// The kinds of report a run may write, in one table: which run writes each, its
// files, and its writers of text and of the page. A kind added is a row here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct ReportKind {
    const char* name;         // as the documents call it
    std::uint32_t chosen_by;  // the option flag that makes a run write it; 0: a run no other kind takes
    const char* extension;    // its file's extension; null: one file a band, the band table's
    void (*write_text)();     // its text report(s), to files named after the log or standard output
    void (*write_page)();     // the same as one page, under HTML
};

/// Every kind, in the order a run looks for its own: the first whose flag is set, the last
/// taking any run.
std::span<const ReportKind> report_kinds();
/// The kind this run writes (by the writers' options).
const ReportKind& chosen_report();
/// Writes this run's reports: its kind's text, or its page under HTML.
void write_reports();
