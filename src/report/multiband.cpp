// The multi-band report. Under MULTIQSO the whole log is one tree in band 0,
// keyed by base callsign, so the contacts of one station stand next to each
// other in log order; one walk gathers each station's bands as it passes.
#include "report/multiband.h"

#include <cstdio>
#include <cstring>

#include "index/index_state.h"
#include "index/station_index.h"
#include "report/sheet.h"
#include "run/messages.h"
#include "run/run_state.h"
#include "store/pool.h"

void append_multiband(MultiBandLists* lists, int count, TextRef call) {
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

static void gather(const IndexNode* node, void* context) {
    auto* lists = static_cast<MultiBandLists*>(context);
    if (node->key == 0) return;  // a remark line: no station, no band
    std::uint32_t bit = std::uint32_t(1) << (node->value & 0x1F);
    int band = int(node->value & 0xFF);
    if (lists->call == 0 || !same_key_text(node->key, lists->call)) {  // a new station
        if (lists->bands > 1) append_multiband(lists, lists->bands, lists->call);
        lists->call = node->key;
        lists->seen = bit;
        lists->bands = 1;
    } else if (lists->seen & bit) {
        if (!has_option(opt::NOWARN)) {
            KeyRoom room;
            std::size_t n = 0;
            const char* call = key_text(node->key, &room, &n);
            warn_duplicate_band(call, n, band);
        }
    } else {
        lists->seen |= bit;
        ++lists->bands;
    }
}

void collect_multiband(MultiBandLists* lists) {
    index_state.walk_reads = WalkReads::Keys;
    index_ops.walk(0, 0, gather, lists);
}

static void write_list(TextOut* out, const MultiBandLists* lists, int count) {
    char heading[32];
    std::snprintf(heading, sizeof heading, "%d bands:\n", count);
    put_text(out, heading);
    std::uint32_t n = std::uint32_t(run.per_line), i = 0;
    std::int64_t pad = 0;
    for (const MultiBandEntry* e = lists->head[count]; e != nullptr; e = e->next, ++i) {
        KeyRoom room;
        std::size_t length = 0;
        const char* call = key_text(e->call, &room, &length);
        put_cell(out, i, n, run.cell_width, "    ", 4, call, length, &pad);
    }
    if (i % n != 0) put(out, "\n", 1);
    put(out, "\n", 1);
}

void write_multiband_report() {
    Sheet sheet;
    open_report(&sheet, ".XBL", "\n");
    MultiBandLists lists{};
    if (index_state.roots[0][0] != nullptr) collect_multiband(&lists);
    if (lists.bands > 1) append_multiband(&lists, lists.bands, lists.call);
    for (int count = BandCount - 1; count >= 2; --count)
        if (lists.head[count] != nullptr) write_list(sheet.out, &lists, count);
    close_report(sheet.out);
}
