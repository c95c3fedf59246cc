// The check-list writer. Pad spaces go in front of the next cell, never behind
// the last, so no row ends in spaces; a text longer than its cell makes the pad
// negative, and the next cell is then preceded by as many spaces as the text
// overran. Only keyed entries advance the grid: a remark line takes a cell
// where it stands but the next entry is laid out as if in its place.
#include "report/check_list.h"

#include <cstdio>
#include <cstring>

#include "index/index_state.h"
#include "index/station_index.h"
#include "report/sheet.h"
#include "run/messages.h"
#include "run/run_state.h"
#include "store/text_store.h"

/* ==== indents ==== */

// Computed wide: Num and Len may each be up to 32767, and their product too large for 16 bits.
static std::int64_t dupe_indent(std::int64_t n) { return (n / 2 - 3) * 9 + (n % 2 + 1) * 4; }
static std::int64_t grid_half(std::int64_t width, std::int64_t n) { return (width * n + 4) / 2; }

/* ==== one letter group ==== */

static void print_entry(const IndexNode* node, void* context) {
    auto* sheet = static_cast<Sheet*>(context);
    std::size_t len = 0;
    const char* text = fetch_text(node->value, &len);
    TextOut* out = sheet->out;
    if (has_option(opt::BODYLINE)) {
        put_line(out, text, len);
    } else {
        char index[8];
        const char* margin = "    ";
        std::size_t k = 4;
        if (sheet->group_count == 0 && !has_option(opt::NOLAST)) {
            if (has_option(opt::OLDINDEX)) {  // the full-width capital, then ": "; two columns wide
                k = fullwidth_letter(index, sheet->letter, has_option(opt::UTF8));
                index[k++] = ':';
                index[k++] = ' ';
            } else {
                std::snprintf(index, sizeof index, "[%c] ", char(64 + sheet->letter));
            }
            margin = index;
        }
        put_cell(out, sheet->group_count, std::uint32_t(run.per_line), run.cell_width, margin, k, text, len,
                 &sheet->pad);
    }
    if (node->key != 0) ++sheet->group_count;
}

/* ==== one band ==== */

static void write_heading(TextOut* out, int band, const char* file_name) {
    std::int64_t n = run.per_line, l = run.cell_width;
    if (has_option(opt::OLDHEADER)) {
        put_spaces(out, dupe_indent(n));
        put_text(out, ">>>>>>  DupeCheckSheet  File :");
        std::size_t k = std::strlen(file_name);
        if (k < 13) put_spaces(out, std::int64_t(13 - k));
        put_text(out, file_name);
        put_text(out, "  <<<<<<\n\n\n");
    } else if (band == 0) {
        put_spaces(out, grid_half(l, n) - 12);
        put_text(out, "---  Check List  ---\n\n");
    } else {
        put_spaces(out, grid_half(l, n) - 19);
        put_text(out, "---  Check List  Band: ");
        put_text(out, BandTable[band].name);
        put_text(out, " MHz  ---\n\n");
    }
}

static void write_footing(TextOut* out, std::uint32_t total) {
    std::int64_t n = run.per_line, l = run.cell_width;
    if (has_option(opt::OLDHEADER)) {
        put_spaces(out, dupe_indent(n + 1));
        put_text(out, ">>>>>>      Stations  =");
        put_number(out, total, 6);
        put_text(out, "      <<<<<<\n");
    } else {
        put_spaces(out, grid_half(l, n) - 13);
        put_text(out, "---  Stations: ");
        put_number(out, total, 0);
        put_text(out, " ---\n");
    }
}

static void write_band(Sheet* sheet, int band) {
    bool named = run.base_name[0] != '\0';
    open_report(sheet, BandTable[band].extension, " ...");  // to standard output: a blank File field
    bool body = has_option(opt::BODYLINE);
    std::uint32_t n = std::uint32_t(run.per_line);
    if (!body) write_heading(sheet->out, band, sheet->name);
    std::uint32_t total = 0;
    int first = has_option(opt::NOLAST) ? 0 : 1, last = has_option(opt::NOLAST) ? 0 : SlotCount - 1;
    for (int slot = first; slot <= last; ++slot) {
        IndexNode* root = index_state.roots[band][slot];
        if (root == nullptr) continue;
        sheet->letter = std::int8_t(slot);
        sheet->group_count = 0;
        sheet->pad = 0;
        index_state.walk_reads = body ? WalkReads::LongTexts : WalkReads::Texts;
        index_ops.walk(band, slot, print_entry, sheet);
        if (!body) {
            if (sheet->group_count % n != 0) put(sheet->out, "\n", 1);
            if (sheet->group_count != 0) put(sheet->out, "\n", 1);
        }
        total += sheet->group_count;
    }
    if (!body) write_footing(sheet->out, total);
    if (named) {
        close_report(sheet->out);
        if (has_option(opt::NOBAND))
            std::fprintf(stderr, "Total %u\n", total);
        else
            std::fprintf(stderr, "%4s MHz:%4u\n", BandTable[band].name, total);
    }
}

void write_check_lists() {
    Sheet sheet{};
    for (int band = 0; band < BandCount; ++band)
        if (index_state.roots[band][0] != nullptr) write_band(&sheet, band);
    if (run.base_name[0] == '\0' && sheet.out != nullptr) flush_report(sheet.out);
}
