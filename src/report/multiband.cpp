// The multi-band report. Under MULTIQSO the whole log is one tree in band 0,
// keyed by base callsign, so the contacts of one station stand next to each
// other in log order; one walk gathers each station's bands as it passes.
#include "report/multiband.h"

#include <cstdio>
#include <cstring>

#include "index/index_state.h"
#include "index/station_index.h"
#include "log/log_reader.h"
#include "messages/messages.h"
#include "report/page.h"
#include "report/report_state.h"
#include "report/sheet.h"
#include "store/pool.h"

// Puts a record at the end of its chain.
template <typename Item>
static void append_to(PoolChain<Item>* chain, const Item& item) {
    if (!pool_chain_append(chain, item)) fail_memory();
}

void append_multiband(MultiBandLists* lists, int count, TextRef call, BandMask seen) {
    if (lists->located) {
        append_to(&lists->stations[count], LocatedStation{call, seen});
        return;
    }
    auto* e = static_cast<MultiBandEntry*>(pool_alloc(sizeof(MultiBandEntry)));
    if (e == nullptr) fail_memory();
    e->call = call;
    e->next = nullptr;
    if (lists->head[count] == nullptr)
        lists->head[count] = e;
    else
        lists->tail[count]->next = e;
    lists->tail[count] = e;
}

// A contact repeated on a band, kept for the page with the band's first contact with the
// station (the walk meets a station's contacts in log order).
static void locate_repeat(MultiBandLists* lists, const IndexNode* node, int band) {
    BandMask bit = BandMask(1) << band;
    if ((lists->noted & bit) == 0) {
        append_to(&lists->repeats[band], lists->first[band]);
        lists->noted |= bit;
    }
    append_to(&lists->repeats[band], LocatedContact{node->key, node->value});
}

static void gather(const IndexNode* node, void* context) {
    auto* lists = static_cast<MultiBandLists*>(context);
    if (node->key == 0) return;  // a remark line: no station, no band
    int band = value_band(node->value);
    BandMask bit = BandMask(1) << (band & 0x1F);
    if (lists->call == 0 || !same_key_text(node->key, lists->call)) {  // a new station
        if (lists->bands > 1) append_multiband(lists, lists->bands, lists->call, lists->seen);
        lists->call = node->key;
        lists->seen = bit;
        lists->bands = 1;
        if (lists->located) {
            lists->noted = 0;
            lists->first[band] = {node->key, node->value};
        }
    } else if (lists->seen & bit) {
        if (lists->located && !report_option(opt::NOWARN)) locate_repeat(lists, node, band);
        if (!report_option(opt::NOWARN)) {
            KeyRoom room;
            std::size_t n = 0;
            const char* call = key_text(node->key, &room, &n);
            warn_duplicate_band(call, n, BandTable[band].name);
        }
    } else {
        lists->seen |= bit;
        ++lists->bands;
        if (lists->located) lists->first[band] = {node->key, node->value};
    }
}

void collect_multiband(MultiBandLists* lists) {
    index_state.walk_reads = WalkReads::Keys;
    index_ops.walk(0, 0, gather, lists);
}

static void write_list(Sheet* sheet, const MultiBandLists* lists, int count) {
    char heading[32];
    std::snprintf(heading, sizeof heading, "%d bands:\n", count);
    put_text(sheet->out, heading);
    std::uint32_t n = std::uint32_t(report_state.per_line), i = 0;
    sheet->pad = 0;
    for (const MultiBandEntry* e = lists->head[count]; e != nullptr; e = e->next, ++i) {
        KeyRoom room;
        std::size_t length = 0;
        const char* call = key_text(e->call, &room, &length);
        put_cell(sheet, i, n, report_state.cell_width, "    ", 4, call, length);
    }
    if (i % n != 0) put(sheet->out, "\n", 1);
    put(sheet->out, "\n", 1);
}

/* ==== the page ==== */

// The stations worked on `count` bands, each with its bands, as a table in the order of
// the text's list.
static void write_list_section(Sheet* sheet, const MultiBandLists* lists, int count) {
    TextOut* out = sheet->out;
    char heading[160];
    std::snprintf(heading, sizeof heading,
                  "<section class=\"part count\" id=\"bands-%d\">\n<h2>%d bands</h2>\n"
                  "<p class=\"back\"><a href=\"#contents\">Contents</a></p>\n",
                  count, count);
    put_text(out, heading);
    put_text(out,
             "<table class=\"stations\">\n<thead><tr><th>Station</th><th>Bands</th></tr></thead>\n<tbody>\n");
    PageRow row;
    row.len = 0;
    for (const PoolRun<LocatedStation>* b = lists->stations[count].first; b != nullptr; b = b->next)
        for (std::uint32_t i = 0; i < b->count; ++i) {
            const LocatedStation& st = b->item[i];
            KeyRoom room;
            std::size_t length = 0;
            const char* call = key_text(st.call, &room, &length);
            row_add(&row, "<tr><td>");  // the end tags of a row and its cells go without saying
            row_add_log(out, &row, call, length);
            row_add(&row, "<td>");
            const char* comma = "";
            for (int band = 1; band < BandCount; ++band) {
                if ((st.bands >> band & 1) == 0) continue;
                row_add(&row, comma);
                row_add(&row, BandTable[band].name);
                comma = ", ";
            }
            row_end(out, &row);
        }
    put_text(out, "</tbody>\n</table>\n</section>\n");
}

// Every contact with each station worked more than once on `band`, station by station.
static void write_band_repeats(Sheet* sheet, const MultiBandLists* lists, int band) {
    if (lists->repeats[band].count == 0) return;
    put_repeats_head(sheet, band, "Every contact with a station worked more than once on the band.");
    std::uint32_t order = 0;
    TextRef station = 0;
    for (const PoolRun<LocatedContact>* b = lists->repeats[band].first; b != nullptr; b = b->next)
        for (std::uint32_t i = 0; i < b->count; ++i) {
            const LocatedContact& c = b->item[i];
            order = station != 0 && same_key_text(c.key, station) ? order + 1 : 1;
            station = c.key;
            put_repeat_row(sheet->out, c.key, order, value_time(c.value), value_line(c.value));
        }
    put_repeats_end(sheet);
}

static void write_multiband_page(Sheet* page, MultiBandLists* lists) {
    Sheet& sheet = *page;
    page_head(&sheet, "Bands worked", false);
    std::uint32_t repeats = 0, by_band[BandCount] = {};
    for (int band = 0; band < BandCount; ++band) repeats += by_band[band] = lists->repeats[band].count;
    for (int count = BandCount - 1; count >= 2; --count) {
        if (lists->stations[count].count == 0) continue;
        char id[32], title[32];
        std::snprintf(id, sizeof id, "bands-%d", count);
        std::snprintf(title, sizeof title, "%d bands", count);
        page_contents_row(&sheet, id, title, lists->stations[count].count, 0);
    }
    page_contents_end(&sheet, by_band);
    bool any = false;
    for (int count = BandCount - 1; count >= 2; --count)
        if (lists->stations[count].count != 0) {
            write_list_section(&sheet, lists, count);
            any = true;
        }
    if (!any) put_text(sheet.out, "<p class=\"note\">No station was worked on two or more bands.</p>\n");
    if (repeats > 0) {
        put_text(sheet.out,
                 "<section class=\"part\" id=\"repeats\">\n<h2>Repeats</h2>\n"
                 "<p class=\"back\"><a href=\"#contents\">Contents</a></p>\n");
        for (int band = 1; band < BandCount; ++band) write_band_repeats(&sheet, lists, band);
        put_text(sheet.out, "</section>\n");
    }
    page_close(&sheet);
}

// The stations' bands, gathered from band 0's tree; on the page with their contacts located.
static void gather(MultiBandLists* lists, bool page) {
    lists->located = page;
    if (index_state.roots[0][0] != nullptr) collect_multiband(lists);
    if (lists->bands > 1) append_multiband(lists, lists->bands, lists->call, lists->seen);
}

void write_multiband_report() {
    Sheet sheet{};
    open_report(&sheet, MultiBandExtension, "\n");
    MultiBandLists lists{};
    gather(&lists, false);
    for (int count = BandCount - 1; count >= 2; --count)
        if (lists.head[count] != nullptr) write_list(&sheet, &lists, count);
    close_report(sheet.out);
}

void write_multiband_report_page() {
    Sheet sheet{};
    page_create(&sheet, "\n");
    MultiBandLists lists{};
    gather(&lists, true);
    write_multiband_page(&sheet, &lists);
}
