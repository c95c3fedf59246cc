// The page. Its sections follow the text reports: a band's text sits in a
// <pre> exactly as its file would hold it (the rows of Num cells, the heading
// and the count), so that what the browser shows is what the text shows; the
// sorted log is a table of its lines. Everything from the log is escaped, and
// read as Shift-JIS where it is no UTF-8, so that a callsign or a remark can
// never be markup.
#include "report/page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/heap.h"
#include "index/bands.h"
#include "index/station_index.h"
#include "messages/messages.h"
#include "report/html_text.h"
#include "report/report_state.h"
#include "store/text_store.h"

// One page for screen and paper: readable in a narrow window (the sheets scroll sideways)
// and a wide one, and printed one band to a page, a row never cut across two.
const char PageStyle[] =
    "<style>\n"
    ":root{color-scheme:light}\n"
    "body{font-family:system-ui,sans-serif;margin:0 auto;max-width:75rem;padding:0 1rem 2rem;"
    "color:#111;background:#fff;line-height:1.4}\n"
    "h1{font-size:1.4rem;margin:1rem 0 .2rem}\n"
    "h2{font-size:1.15rem;margin:0 0 .4rem;border-bottom:2px solid #345}\n"
    "h3{font-size:1rem;margin:.8rem 0 .3rem}\n"
    ".run{margin:0 0 1rem;color:#333}\n"
    "table{border-collapse:collapse}\n"
    "th,td{border:1px solid #bbb;padding:.1rem .5rem;text-align:left;vertical-align:top}\n"
    "th{background:#eef}\n"
    "td.n,.repeats td:nth-child(2),.repeats td:nth-child(4){text-align:right}\n"
    "section{margin:1.5rem 0}\n"
    ".letters{margin:0 0 .4rem}\n"
    ".letters a{display:inline-block;min-width:1.5em;margin:0 .15em .2em 0;text-align:center;"
    "border:1px solid #99a;border-radius:3px;text-decoration:none}\n"
    ".sheet,.log td{font-family:ui-monospace,\"DejaVu Sans Mono\",IPAGothic,\"Noto Sans Mono CJK "
    "JP\",monospace}\n"
    ".run code{white-space:nowrap;font-size:.95em}\n"
    ".sheet{margin:0;padding:.5rem;overflow-x:auto;background:#f7f7f2;border:1px solid #ddd;"
    "font-size:.9rem;line-height:1.3}\n"
    ".log td{white-space:pre;border:0;padding:0 .5rem}\n"
    ".log tr.remark td{color:#555}\n"
    ".note{color:#444}\n"
    "@media (max-width:40rem){body{padding:0 .4rem}.sheet{font-size:.75rem}}\n"
    "@page{size:A4;margin:12mm}\n"
    "@media print{body{max-width:none;padding:0}section.part{break-before:page;margin:0}"
    ".letters{display:none}.sheet{overflow:visible;border:0;background:none;font-size:8pt}"
    ".log td{font-size:8pt}tr{break-inside:avoid}h2,h3{break-after:avoid}a{color:inherit;"
    "text-decoration:none}}\n"
    "</style>\n";

/* ==== rows ==== */

void row_add_log(TextOut* out, PageRow* row, const char* text, std::size_t n) {
    if (plain_html_run(text, n) == n && n <= sizeof row->text - row->len) {
        row_add(row, text, n);
        return;
    }
    put_plain(out, row->text, row->len);
    row->len = 0;
    put_html_text(out, text, n);
}

// A number as decimal digits at `at`, at least `width` of them; returns the end.
static char* digits(char* at, std::uint64_t v, int width) {
    char buf[20];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < width) buf[n++] = '0';
    while (n > 0) *at++ = buf[--n];
    return at;
}

void row_add_number(PageRow* row, std::uint64_t value) {
    if (sizeof row->text - row->len < 20) return;  // cannot happen, as above
    row->len = std::size_t(digits(row->text + row->len, value, 0) - row->text);
}

void row_end(TextOut* out, PageRow* row) {
    put_line(out, row->text, row->len);
    row->len = 0;
}

/* ==== names ==== */

// By the band's name, not its number: a band added to the table moves no other band's anchor.
void band_section_id(char* out, std::size_t cap, int band) {
    std::snprintf(out, cap, "band-%s", BandTable[band].name);
}

void letter_group_id(char* out, std::size_t cap, int band, int slot) {
    std::snprintf(out, cap, "band-%s-%c", BandTable[band].name, char(64 + slot));
}

void band_title(char* out, std::size_t cap, int band) {
    if (band == 0)
        std::snprintf(out, cap, "All bands");
    else
        std::snprintf(out, cap, "%s MHz", BandTable[band].name);
}

/* ==== the page's frame ==== */

void page_create(Sheet* sheet, const char* after) {
    sheet->html = true;
    if (report_state.base_name[0] == '\0') {
        sheet->name[0] = '\0';
        sheet->out = text_stdout();
        return;
    }
    create_report(sheet, ".HTM");
    if (after != nullptr) {
        std::fprintf(stderr, "Writing %s%s", sheet->name, after);
        std::fflush(stderr);
    }
}

void page_head(Sheet* sheet, const char* sections, bool repeats_column) {
    sheet->repeats_column = repeats_column;
    sheet->contents_rows = 0;
    TextOut* out = sheet->out;
    bool named = report_state.base_name[0] != '\0';
    const char* log = named ? report_state.input_name : "standard input";
    put_text(out,
             "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<meta name=\"generator\" content=\"TORVAK\">\n<title>");
    put_html_text(out, log, std::strlen(log));
    put_text(out, " - ");
    put_text(out, report_state.mode_word);
    put_text(out, "</title>\n");
    put_text(out, PageStyle);
    put_text(out, "</head>\n<body>\n<header>\n<h1>");
    put_html_text(out, log, std::strlen(log));
    put_text(out, "</h1>\n<p class=\"run\">");
    put_text(out, report_state.mode_word);
    char words[sizeof report_state.option_words];
    std::memcpy(words, report_state.option_words, sizeof words);  // cut into words below
    put_text(out, " &middot;");
    for (char* w = std::strtok(words, " "); w != nullptr; w = std::strtok(nullptr, " ")) {
        put_text(out, " <code>");  // an option word is never broken at its "-"
        put_text(out, w);
        put_text(out, "</code>");
    }
    char layout[64];
    std::snprintf(layout, sizeof layout, " &middot; Num %d, Len %d", report_state.per_line,
                  report_state.cell_width);
    put_text(out, layout);
    put_text(out, "</p>\n</header>\n<nav id=\"contents\">\n<h2>Contents</h2>\n<table>\n<thead><tr><th>");
    put_text(out, sections);
    // A band's count is of its contacts; where repeats are counted, its distinct stations
    // stand beside it (its contacts less its repeats). The bands worked count stations.
    sheet->counts_contacts = std::strcmp(sections, "Band") == 0;
    put_text(out, sheet->counts_contacts ? "</th><th>Contacts</th>" : "</th><th>Stations</th>");
    if (repeats_column) put_text(out, "<th>Stations</th><th>Repeats</th>");
    put_text(out, "</tr></thead>\n<tbody>\n");
}

void page_contents_row(Sheet* sheet, const char* id, const char* title, std::uint64_t count,
                       std::uint32_t repeats) {
    TextOut* out = sheet->out;
    ++sheet->contents_rows;
    put_text(out, "<tr><td><a href=\"#");
    put_text(out, id);
    put_text(out, "\">");
    put_text(out, title);
    put_text(out, "</a></td><td class=\"n\">");
    put_number(out, count, 0);
    put_text(out, "</td>");
    if (sheet->repeats_column) {
        put_text(out, "<td class=\"n\">");
        put_number(out, count >= repeats ? count - repeats : 0, 0);
        put_text(out, "</td><td class=\"n\">");
        if (repeats > 0) {
            put_text(out, "<a href=\"#");
            put_text(out, id);
            put_text(out, "-repeats\">");
        }
        put_number(out, repeats, 0);
        if (repeats > 0) put_text(out, "</a>");
        put_text(out, "</td>");
    }
    put_text(out, "</tr>\n");
}

void page_contents_end(Sheet* sheet, const std::uint32_t* repeats_by_band) {
    std::uint32_t repeats = 0;
    for (int band = 1; repeats_by_band != nullptr && band < BandCount; ++band)
        repeats += repeats_by_band[band];
    if (sheet->contents_rows == 0)  // a table body holds at least one row
        put_text(sheet->out, sheet->repeats_column ? "<tr><td colspan=\"4\">None</td></tr>\n"
                                                   : "<tr><td colspan=\"2\">None</td></tr>\n");
    put_text(sheet->out, "</tbody>\n</table>\n");
    if (!sheet->repeats_column && repeats > 0) {  // the repeats have a section of their own, a part a band
        TextOut* out = sheet->out;
        put_text(out,
                 "<table>\n<thead><tr><th><a href=\"#repeats\">Repeated contacts</a></th><th>Contacts</th>"
                 "</tr></thead>\n<tbody>\n");
        for (int band = 1; band < BandCount; ++band) {
            std::uint32_t n = repeats_by_band[band];
            if (n == 0) continue;
            char id[32], title[32];
            band_section_id(id, sizeof id, band);
            band_title(title, sizeof title, band);
            put_texts(out, {"<tr><td><a href=\"#", id, "-repeats\">", title, "</a></td><td class=\"n\">"});
            put_number(out, n, 0);
            put_text(out, "</td></tr>\n");
        }
        put_text(out, "<tr><td>All bands</td><td class=\"n\">");
        put_number(out, repeats, 0);
        put_text(out, "</td></tr>\n</tbody>\n</table>\n");
    }
    if (!page_counts_repeats())
        put_text(sheet->out,
                 "<p class=\"note\">Repeats are not counted in this run: they are where callsigns "
                 "are in callsign order and warned of.</p>\n");
    put_text(sheet->out, "</nav>\n<main>\n");
}

void page_close(Sheet* sheet) {
    put_text(sheet->out, "</main>\n</body>\n</html>\n");
    if (report_state.base_name[0] != '\0')
        close_report(sheet->out);
    else
        flush_report(sheet->out);
}

/* ==== the repeats ==== */

bool page_counts_repeats() {
    return warnings_on() || (report_option(opt::MULTIQSO) && !report_option(opt::NOWARN));
}

std::uint32_t repeats_on_band(int band) { return log_state.repeats[band].count; }

// Each station's contacts in log order. The reading keeps them in log order, and they are
// put in the order of the stations' callsigns; the multi-band walk keeps them station by
// station already, in the order of its list.
static bool before(const RepeatedContact* a, const RepeatedContact* b) {
    if (a->call == b->call) return false;  // the same key: kept as found, in log order
    KeyRoom ra, rb;
    return std::strcmp(key_text(a->call, &ra), key_text(b->call, &rb)) < 0;
}

void time_text(char* out, std::size_t cap, std::uint32_t time) {
    if (time == NoTime || cap < 24) {
        out[0] = '\0';
        return;
    }
    char* at = digits(out, time / 1000000, 2);
    *at++ = '-';
    at = digits(at, time / 10000 % 100, 2);
    *at++ = ' ';
    at = digits(at, time % 10000, 4);
    *at = '\0';
}

void put_repeats_head(Sheet* sheet, int band, const char* note) {
    TextOut* out = sheet->out;
    char id[32], title[32];
    band_section_id(id, sizeof id, band);
    band_title(title, sizeof title, band);
    put_texts(out,
              {"<h3 id=\"", id, "-repeats\">Repeats on ", title, "</h3>\n<p class=\"note\">", note,
               "</p>\n<table class=\"repeats\">\n<thead><tr><th>Station</th><th>Contact</th><th>Time</th>"
               "<th>Line</th></tr></thead>\n<tbody>\n"});
}

void put_repeat_row(TextOut* out, TextRef call, std::uint32_t order, std::uint32_t time, std::uint64_t line) {
    KeyRoom room;
    std::size_t len = 0;
    const char* text = key_text(call, &room, &len);
    char when[24];
    time_text(when, sizeof when, time);
    PageRow row;  // the end tags of a row and its cells go without saying
    row.len = 0;
    row_add(&row, "<tr><td>");
    row_add_log(out, &row, text, len);
    row_add(&row, "<td>");
    row_add_number(&row, order);
    row_add(&row, "<td>");
    row_add(&row, when);
    row_add(&row, "<td>");
    if (line != 0) row_add_number(&row, line);
    row_end(out, &row);
}

void put_repeats_end(Sheet* sheet) { put_text(sheet->out, "</tbody>\n</table>\n"); }

void put_band_repeats(Sheet* sheet, int band) {
    std::uint32_t n = repeats_on_band(band);
    if (n == 0) return;
    auto** at = static_cast<const RepeatedContact**>(dos_heap_alloc(n * sizeof(RepeatedContact*)));
    if (at == nullptr) fail_memory();
    std::uint32_t k = 0;
    for (const PoolRun<RepeatedContact>* b = log_state.repeats[band].first; b != nullptr; b = b->next)
        for (std::uint32_t i = 0; i < b->count; ++i) at[k++] = &b->item[i];
    std::stable_sort(at, at + n, before);
    put_repeats_head(
        sheet, band,
        "Each contact after the first with a station on the band: contact 2 is the first repeat.");
    for (k = 0; k < n; ++k) put_repeat_row(sheet->out, at[k]->call, at[k]->order, at[k]->time, at[k]->line);
    put_repeats_end(sheet);
    dos_heap_free(at);
}
