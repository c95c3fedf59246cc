// The kinds of report: see reports.h.
#include "report/reports.h"

#include <iterator>

#include "report/check_list.h"
#include "report/multiband.h"
#include "report/report_state.h"

static constexpr ReportKind ReportKinds[] = {
    // ORDER: looked through in this order; the last is chosen by no flag
    {"multi-band list", opt::MULTIQSO, MultiBandExtension, write_multiband_report,
     write_multiband_report_page},
    {"check lists", 0, nullptr, write_check_lists, write_check_lists_page},
};
static_assert(ReportKinds[std::size(ReportKinds) - 1].chosen_by == 0, "a run no other kind takes has one");

std::span<const ReportKind> report_kinds() { return ReportKinds; }

const ReportKind& chosen_report() {
    for (const ReportKind& k : ReportKinds)
        if (k.chosen_by == 0 || report_option(k.chosen_by)) return k;
    return ReportKinds[std::size(ReportKinds) - 1];
}

void write_reports() {
    const ReportKind& kind = chosen_report();
    if (report_option(opt::HTML))
        kind.write_page();
    else
        kind.write_text();
}
