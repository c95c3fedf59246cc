// The multi-band report. Under MULTIQSO the whole log is one tree in band 0,
// keyed by base callsign, so the contacts of one station stand next to each
// other in log order; one walk gathers each station's bands as it passes.
#include "report/multiband.h"

#include <cstdio>
#include <cstring>

#include "index/station_index.h"
#include "report/sheet.h"
#include "run/messages.h"
#include "run/run_state.h"
#include "store/pool.h"

void append_multiband(int count, TextRef call) {
    auto* e = static_cast<MultiBandEntry*>(pool_alloc(sizeof(MultiBandEntry)));
    if (e == nullptr) fail_memory();
    e->call = call;
    e->next = nullptr;
    if (run.mb_head[count] == nullptr)
        run.mb_head[count] = e;
    else
        run.mb_tail[count]->next = e;
    run.mb_tail[count] = e;
}

static void gather(const IndexNode* node, void*) {
    if (node->key == 0) return;  // a remark line: no station, no band
    std::uint32_t bit = std::uint32_t(1) << (node->value & 0x1F);
    int band = int(node->value & 0xFF);
    if (run.mb_call == 0 || !same_key_text(node->key, run.mb_call)) {  // a new station
        if (run.mb_bands > 1) append_multiband(run.mb_bands, run.mb_call);
        run.mb_call = node->key;
        run.mb_seen = bit;
        run.mb_bands = 1;
    } else if (run.mb_seen & bit) {
        if (!has_option(opt::NOWARN)) {
            KeyRoom room;
            std::size_t n = 0;
            const char* call = key_text(node->key, &room, &n);
            warn_duplicate_band(call, n, band);
        }
    } else {
        run.mb_seen |= bit;
        ++run.mb_bands;
    }
}

void collect_multiband() {
    run.walk_reads = WalkReads::Keys;
    index_ops.walk(0, 0, gather, nullptr);
}

static void write_list(TextOut* out, int count) {
    char heading[32];
    std::snprintf(heading, sizeof heading, "%d bands:\n", count);
    put_text(out, heading);
    std::uint32_t n = std::uint32_t(run.per_line), i = 0;
    std::int64_t pad = 0;
    for (const MultiBandEntry* e = run.mb_head[count]; e != nullptr; e = e->next, ++i) {
        KeyRoom room;
        std::size_t length = 0;
        const char* call = key_text(e->call, &room, &length);
        put_cell(out, i, n, run.cell_width, "    ", 4, call, length, &pad);
    }
    if (i % n != 0) put(out, "\n", 1);
    put(out, "\n", 1);
}

void write_multiband_report() {
    const char* file_name;
    TextOut* out = open_report(".XBL", "\n", &file_name);
    for (MultiBandEntry*& head : run.mb_head) head = nullptr;
    if (run.index[0][0] != nullptr) collect_multiband();
    if (run.mb_bands > 1) append_multiband(run.mb_bands, run.mb_call);
    for (int count = BandCount - 1; count >= 2; --count)
        if (run.mb_head[count] != nullptr) write_list(out, count);
    close_report(out);
}
