// The multi-band report. Under MULTIQSO the whole log is one tree in band 0,
// keyed by base callsign, so the contacts of one station stand next to each
// other in log order; one walk gathers each station's bands as it passes.
#include "report/multiband.h"

#include <cstdio>
#include <cstring>

#include "dos/heap.h"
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
        append_to(&lists->stations[count], LocatedStation{call, seen, lists->noted, lists->number});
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
    append_to(&lists->repeats[band], LocatedContact{node->key, node->value, lists->number});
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
            lists->first[band] = {node->key, node->value, ++lists->number};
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
        if (lists->located) lists->first[band] = {node->key, node->value, lists->number};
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

// A station's call at the start of a row of the page's lists, as the mark `id` linking to
// `href` where it has one, padded to the column after it.
static void add_station(TextOut* out, PageRow* row, TextRef call, const char* id, const char* href) {
    KeyRoom room;
    std::size_t length = 0;
    const char* text = key_text(call, &room, &length);
    if (id != nullptr) {
        row_add(row, "<a id=\"");
        row_add(row, id);
        row_add(row, "\"");
        if (href != nullptr) {
            row_add(row, " href=\"#");
            row_add(row, href);
            row_add(row, "\"");
        }
        row_add(row, ">");
    }
    row_add_log(out, row, text, length);
    if (id != nullptr) row_add(row, "</a>");
    constexpr std::size_t Column = 14;
    row_add(row, "               ", length < Column ? Column - length + 1 : 1);
}

// The stations worked on `count` bands, a line each with its bands, in the order of the
// text's list. A station worked more than once on a band is marked: its call links to its
// contacts on the first such band, each of whose rows links back.
static void write_list_section(Sheet* sheet, const MultiBandLists* lists, int count) {
    TextOut* out = sheet->out;
    char heading[160];
    std::snprintf(heading, sizeof heading,
                  "<section class=\"part count\" id=\"bands-%d\">\n<h2>%d bands</h2>\n"
                  "<p class=\"back\"><a href=\"#contents\">Contents</a></p>\n",
                  count, count);
    put_text(out, heading);
    page_text_open(sheet, "sheet");
    PageRow row;
    row.len = 0;
    for (const PoolRun<LocatedStation>* b = lists->stations[count].first; b != nullptr; b = b->next)
        for (std::uint32_t i = 0; i < b->count; ++i) {
            const LocatedStation& st = b->item[i];
            char id[32], href[48];
            if (st.repeated != 0) {
                int first = __builtin_ctz(st.repeated);
                std::snprintf(id, sizeof id, "s%u", st.number);
                std::snprintf(href, sizeof href, "s%u-%s", st.number, BandTable[first].name);
            }
            add_station(out, &row, st.call, st.repeated != 0 ? id : nullptr, href);
            const char* comma = "";
            for (int band = 1; band < BandCount; ++band) {
                if ((st.bands >> band & 1) == 0) continue;
                row_add(&row, comma);
                row_add(&row, BandTable[band].name);
                comma = ", ";
            }
            row_end(out, &row);
            page_text_row_done(sheet);
        }
    page_text_close(sheet);
    put_text(out, "</section>\n");
}

// A place in a chain of located contacts.
struct ContactAt {
    const PoolRun<LocatedContact>* run;
    std::uint32_t i;
};
static void step(ContactAt* at) {
    if (++at->i < at->run->count) return;
    at->run = at->run->next;
    at->i = 0;
}

// Each station worked more than once on `band`, a line a station: how many contacts, and
// the time and line of each in log order. Its call links back to its line in a list.
static void write_band_repeats(Sheet* sheet, const MultiBandLists* lists, const bool* listed, int band) {
    if (lists->repeats[band].count == 0) return;
    TextOut* out = sheet->out;
    put_repeats_heading(sheet, band,
                        "Every station worked more than once on the band, with each of its contacts there: "
                        "its time (and line).");
    page_text_open(sheet, "sheet");
    put_text(out, "Station        Contacts  Time (line) of each contact\n");
    PageRow row;
    row.len = 0;
    for (ContactAt at = {lists->repeats[band].first, 0}; at.run != nullptr;) {
        const LocatedContact& first = at.run->item[at.i];
        std::uint32_t contacts = 0;
        for (ContactAt n = at; n.run != nullptr && n.run->item[n.i].station == first.station; step(&n))
            ++contacts;
        char id[48], href[32];
        std::snprintf(id, sizeof id, "s%u-%s", first.station, BandTable[band].name);
        std::snprintf(href, sizeof href, "s%u", first.station);
        add_station(out, &row, first.key, id, listed[first.station] ? href : nullptr);
        char number[16];
        std::snprintf(number, sizeof number, "%8u  ", contacts);
        row_add(&row, number);
        for (std::uint32_t k = 0; k < contacts; ++k, step(&at)) {
            const LocatedContact& c = at.run->item[at.i];
            if (row.len + 64 > sizeof row.text) row_flush(out, &row);  // a station worked very often
            char when[24];
            time_text(when, sizeof when, value_time(c.value));
            if (k > 0) row_add(&row, ", ");
            row_add(&row, when);
            std::uint64_t line = value_line(c.value);
            if (line != 0) {
                row_add(&row, " (");
                row_add_number(&row, line);
                row_add(&row, ")");
            }
        }
        row_end(out, &row);
        page_text_row_done(sheet);
    }
    page_text_close(sheet);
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
        // The stations that have a row in a list, by number.
        auto* listed = static_cast<bool*>(dos_heap_calloc(lists->number + 1, sizeof(bool)));
        if (listed == nullptr) fail_memory();
        for (int count = 2; count < BandCount; ++count)
            for (const PoolRun<LocatedStation>* b = lists->stations[count].first; b != nullptr; b = b->next)
                for (std::uint32_t i = 0; i < b->count; ++i) listed[b->item[i].number] = true;
        for (int band = 1; band < BandCount; ++band) write_band_repeats(&sheet, lists, listed, band);
        dos_heap_free(listed);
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
