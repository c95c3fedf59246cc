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
#include "index/repeat_table.h"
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
    "th,td{border:1px solid #bbb;padding:.1rem .5rem;text-align:left;vertical-align:top;"
    "overflow-wrap:anywhere}\n"
    "th{background:#eef}\n"
    "td.n,.repeats td:nth-child(2),.repeats td:nth-child(4){text-align:right}\n"
    "section{margin:1.5rem 0}\n"
    ".letters{margin:0 0 .4rem}\n"
    ".letters a{display:inline-block;min-width:1.5em;margin:0 .15em .2em 0;text-align:center;"
    "border:1px solid #99a;border-radius:3px;text-decoration:none}\n"
    ".sheet,.log{font-family:ui-monospace,\"DejaVu Sans Mono\",IPAGothic,\"Noto Sans Mono CJK "
    "JP\",monospace}\n"
    ".run code{white-space:nowrap;font-size:.95em}\n"
    ".sheet,.log{margin:0;padding:.5rem;overflow-x:auto;background:#f7f7f2;border:1px solid #ddd;"
    "font-size:.9rem;line-height:1.3}\n"
    // A block of rows is laid out only near the view; until then it holds the height of its
    // rows. Each is as wide as its widest row, so that a wide sheet scrolls, never clips.
    ".sheet pre,.log pre{margin:0;font:inherit;width:max-content;min-width:100%;"
    "content-visibility:auto;contain-intrinsic-block-size:auto 300rem}\n"
    ".rows{content-visibility:auto;contain-intrinsic-block-size:auto 420rem}\n"
    ".rows+.rows table{margin-top:-1px}\n"
    ".repeats{table-layout:fixed;width:34rem}\n"
    ".repeats tr>:nth-child(1){width:14rem}.repeats tr>:nth-child(2){width:5rem}"
    ".repeats tr>:nth-child(3){width:8rem}\n"
    ".log .remark{color:#555}\n"
    "a.rep{color:#a00;background:#fee}\n"
    ":target{background:#ff8}\n"
    ".note{color:#444}\n"
    "@media (max-width:40rem){body{padding:0 .4rem}.sheet,.log{font-size:.75rem}}\n"
    "@page{size:A4;margin:12mm}\n"
    "@media print{body{max-width:none;padding:0}section.part{break-before:page;margin:0}"
    ".letters{display:none}.sheet,.log{overflow:visible;border:0;background:none;font-size:8pt}"
    ".sheet pre,.log pre,.rows{content-visibility:visible}tr{break-inside:avoid}"
    "h2,h3{break-after:avoid}a{color:inherit;text-decoration:none}a.rep{background:none}}\n"
    "</style>\n";

/* ==== blocks ==== */

void page_text_open(Sheet* sheet, const char* kind) {
    sheet->chunk_rows = 0;
    // The newline after <pre> is the parser's, not the text's: a block may begin with a blank row.
    put_texts(sheet->out, {"<div class=\"", kind, "\"><pre>\n"});
}

void page_text_row_done(Sheet* sheet) {
    if (++sheet->chunk_rows < ChunkRows) return;
    sheet->chunk_rows = 0;
    put_text(sheet->out, "</pre><pre>\n");
}

void page_text_close(Sheet* sheet) { put_text(sheet->out, "</pre></div>\n"); }

// A table of class `kind` whose header row is `head` (<tr>...</tr>), in blocks of rows;
// every block a table of the same fixed columns.
static void page_table_open(Sheet* sheet, const char* kind, const char* head) {
    sheet->chunk_rows = 0;
    sheet->table_class = kind;
    put_texts(sheet->out,
              {"<div class=\"rows\"><table class=\"", kind, "\">\n<thead>", head, "</thead>\n<tbody>\n"});
}

// Comes before each row of the table: a full block is closed and the next opened.
static void page_table_row_next(Sheet* sheet) {
    if (sheet->chunk_rows++ < ChunkRows) return;
    sheet->chunk_rows = 1;
    put_texts(sheet->out, {"</tbody>\n</table></div>\n<div class=\"rows\"><table class=\"",
                           sheet->table_class, "\">\n<tbody>\n"});
}

static void page_table_close(Sheet* sheet) { put_text(sheet->out, "</tbody>\n</table></div>\n"); }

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

void row_flush(TextOut* out, PageRow* row) {
    put_plain(out, row->text, row->len);
    row->len = 0;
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

void put_repeats_heading(Sheet* sheet, int band, const char* note) {
    char id[32], title[32];
    band_section_id(id, sizeof id, band);
    band_title(title, sizeof title, band);
    put_texts(sheet->out, {"<h3 id=\"", id, "-repeats\">Repeats on ", title, "</h3>\n<p class=\"note\">",
                           note, "</p>\n"});
}

// A row of the repeats' table: its `id`, its station (linking to `href`, its mark, or not
// linked where it has none), which contact with it this is, its time and line (0: not known).
static void put_repeat_row(Sheet* sheet, const RepeatedContact* c, const char* id, const char* href) {
    page_table_row_next(sheet);
    KeyRoom room;
    std::size_t len = 0;
    const char* text = key_text(c->call, &room, &len);
    PageRow row;  // the end tags of a row and its cells go without saying
    row.len = 0;
    row_add(&row, "<tr id=\"");
    row_add(&row, id);
    row_add(&row, "\"><td>");
    if (href != nullptr) {
        row_add(&row, "<a href=\"#");
        row_add(&row, href);
        row_add(&row, "\">");
    }
    row_add_log(sheet->out, &row, text, len);
    if (href != nullptr) row_add(&row, "</a>");
    char when[24];
    time_text(when, sizeof when, c->time);
    row_add(&row, "<td>");
    row_add_number(&row, c->order);
    row_add(&row, "<td>");
    row_add(&row, when);
    row_add(&row, "<td>");
    if (c->line != 0) row_add_number(&row, c->line);
    row_end(sheet->out, &row);
}

/* ==== the marks ==== */

// The ids of a repeat's mark in the sheet and of its row in the table: "band-7-rep-12".
static void mark_id(char* out, std::size_t cap, int band, const char* what, std::uint32_t row) {
    std::snprintf(out, cap, "band-%s-%s-%u", BandTable[band].name, what, row);
}

// The table's order, as the text orders stations and the log each station's contacts.
static int table_order(TextRef a, std::uint32_t place_a, TextRef b, std::uint32_t place_b) {
    KeyRoom ra, rb;
    int c = a == b ? 0 : std::strcmp(key_text(a, &ra), key_text(b, &rb));
    return c != 0 ? c : place_a < place_b ? -1 : place_a > place_b ? 1 : 0;
}

void page_gather_repeats(Sheet* sheet, int band) {
    sheet->repeats = nullptr;
    std::uint32_t n = repeats_on_band(band);
    if (n == 0) return;
    auto* r = static_cast<BandRepeats*>(dos_heap_alloc(sizeof(BandRepeats)));
    auto** rows = static_cast<const RepeatedContact**>(dos_heap_alloc(n * sizeof(RepeatedContact*)));
    bool* marked = static_cast<bool*>(dos_heap_calloc(n, sizeof(bool)));
    if (r == nullptr || rows == nullptr || marked == nullptr) fail_memory();
    std::uint32_t k = 0;
    for (const PoolRun<RepeatedContact>* b = log_state.repeats[band].first; b != nullptr; b = b->next)
        for (std::uint32_t i = 0; i < b->count; ++i) rows[k++] = &b->item[i];
    // Kept in log order: each station's contacts keep theirs.
    std::stable_sort(rows, rows + n, [](const RepeatedContact* a, const RepeatedContact* b) {
        return table_order(a->call, 0, b->call, 0) < 0;
    });
    *r = BandRepeats{rows, n, marked, 0, 0, {}};
    sheet->repeats = r;
}

void page_mark_entry(Sheet* sheet, TextRef key) {
    sheet->cell_open = sheet->cell_close = nullptr;
    BandRepeats* r = sheet->repeats;
    if (r == nullptr || key == 0) return;  // a remark line is no station's and never a repeat
    // The walk meets a station's entries one after another, in log order.
    r->place = r->station != 0 && same_station(r->station, key) ? r->place + 1 : 1;
    r->station = key;
    if (r->place == 1) return;
    const RepeatedContact** at = std::lower_bound(
        r->rows, r->rows + r->count, key,
        [r](const RepeatedContact* c, TextRef k) { return table_order(c->call, c->place, k, r->place) < 0; });
    if (at == r->rows + r->count || table_order((*at)->call, (*at)->place, key, r->place) != 0) return;
    std::uint32_t row = std::uint32_t(at - r->rows) + 1;
    r->marked[row - 1] = true;
    char here[48], there[48];
    mark_id(here, sizeof here, sheet->band, "rep", row);
    mark_id(there, sizeof there, sheet->band, "row", row);
    std::snprintf(r->open, sizeof r->open, "<a class=\"rep\" id=\"%s\" href=\"#%s\">", here, there);
    sheet->cell_open = r->open;
    sheet->cell_close = "</a>";
}

void put_band_repeats(Sheet* sheet, int band) {
    BandRepeats* r = sheet->repeats;
    if (r == nullptr) return;
    put_repeats_heading(
        sheet, band,
        "Each contact after the first with a station on the band: contact 2 is the first repeat.");
    page_table_open(sheet, "repeats", "<tr><th>Station</th><th>Contact</th><th>Time</th><th>Line</th></tr>");
    for (std::uint32_t k = 0; k < r->count; ++k) {
        char id[48], back[48];
        mark_id(id, sizeof id, band, "row", k + 1);
        mark_id(back, sizeof back, band, "rep", k + 1);
        put_repeat_row(sheet, r->rows[k], id, r->marked[k] ? back : nullptr);
    }
    page_table_close(sheet);
    dos_heap_free(r->marked);
    dos_heap_free(r->rows);
    dos_heap_free(r);
    sheet->repeats = nullptr;
    sheet->cell_open = sheet->cell_close = nullptr;
}
