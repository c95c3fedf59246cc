// The check-list writer. Pad spaces go in front of the next cell, never behind
// the last, so no row ends in spaces; a text longer than its cell makes the pad
// negative, and the next cell is then preceded by as many spaces as the text
// overran. Only keyed entries advance the grid: a remark line takes a cell
// where it stands but the next entry is laid out as if in its place.
#include "report/check_list.h"

#include <cstdio>
#include <cstring>

#include "dos/text_stream.h"
#include "log/station_index.h"
#include "run/messages.h"
#include "store/text_store.h"

/* ==== indents ==== */

// Computed wide: Num and Len may each be up to 32767, and their product too large for 16 bits.
static std::int64_t dupe_indent(std::int64_t n) { return (n / 2 - 3) * 9 + (n % 2 + 1) * 4; }
static std::int64_t grid_half(std::int64_t width, std::int64_t n) { return (width * n + 4) / 2; }

/* ==== one letter group ==== */

static void print_entry(const IndexNode* node, void*) {
    std::uint32_t n = std::uint32_t(run.per_line);
    TextOut* out = run.out;
    bool body = has_option(opt::BODYLINE);
    if (!body && run.group_count % n == 0) {
        if (run.group_count == 0 && !has_option(opt::NOLAST)) {
            char index[8];
            std::size_t k = 4;
            if (has_option(opt::OLDINDEX)) {  // the full-width capital, then ": "; two columns wide
                k = fullwidth_letter(index, run.letter, has_option(opt::UTF8));
                index[k++] = ':';
                index[k++] = ' ';
            } else {
                std::snprintf(index, sizeof index, "[%c] ", char(64 + run.letter));
            }
            out_write(out, index, k);
        } else {
            out_write(out, "    ", 4);
        }
    }
    const char* text = fetch_text(node->value);
    std::size_t len = std::strlen(text);
    out_spaces(out, run.pad);
    out_write(out, text, len);
    if (body) {
        out_write(out, "\n", 1);
    } else if ((run.group_count + 1) % n != 0) {
        run.pad = std::int32_t(run.cell_width) - std::int32_t(len);
    } else {
        out_write(out, "\n", 1);
        run.pad = 0;
    }
    if (node->key != 0) ++run.group_count;
}

void print_tree(IndexNode* node) {
    for (; node != nullptr; node = node->right) print_entry(node, nullptr);
}

/* ==== one band ==== */

static void write_heading(TextOut* out, int band, const char* file_name) {
    std::int64_t n = run.per_line, l = run.cell_width;
    if (has_option(opt::OLDHEADER)) {
        out_spaces(out, dupe_indent(n));
        out_text(out, ">>>>>>  DupeCheckSheet  File :");
        std::size_t k = std::strlen(file_name);
        if (k < 13) out_spaces(out, std::int64_t(13 - k));
        out_text(out, file_name);
        out_text(out, "  <<<<<<\n\n\n");
    } else if (band == 0) {
        out_spaces(out, grid_half(l, n) - 12);
        out_text(out, "---  Check List  ---\n\n");
    } else {
        out_spaces(out, grid_half(l, n) - 19);
        out_text(out, "---  Check List  Band: ");
        out_text(out, BandTable[band].name);
        out_text(out, " MHz  ---\n\n");
    }
}

static void write_footing(TextOut* out, std::uint32_t total) {
    std::int64_t n = run.per_line, l = run.cell_width;
    if (has_option(opt::OLDHEADER)) {
        out_spaces(out, dupe_indent(n + 1));
        out_text(out, ">>>>>>      Stations  =");
        out_number(out, total, 6);
        out_text(out, "      <<<<<<\n");
    } else {
        out_spaces(out, grid_half(l, n) - 13);
        out_text(out, "---  Stations: ");
        out_number(out, total, 0);
        out_text(out, " ---\n");
    }
}

const char* report_file_name(const char* extension) {
    static char name[NameBuffer];
    std::size_t n = std::strlen(run.base_name), k = std::strlen(extension);
    if (n + k >= sizeof name) n = sizeof name - 1 - k;  // cannot happen: base_name is at most NameMax
    std::memcpy(name, run.base_name, n);
    std::memcpy(name + n, extension, k + 1);
    return name;
}

TextOut* create_report(const char* extension, const char** file_name) {
    static char typed[NameBuffer];
    std::size_t n = std::strlen(run.typed_base), k = std::strlen(extension);
    bool fits = n + k < sizeof typed;
    if (fits) {
        std::memcpy(typed, run.typed_base, n);
        std::memcpy(typed + n, extension, k + 1);
    }
    *file_name = report_file_name(extension);
    TextOut* out = text_create(*file_name, fits ? typed : nullptr);
    if (out == nullptr) fail_file(*file_name);
    return out;
}

static void write_band(int band) {
    bool named = run.base_name[0] != '\0';
    const char* file_name = "";  // to standard output: a blank File field
    if (named) {
        run.out = create_report(BandTable[band].extension, &file_name);
        std::fprintf(stderr, "Writing %s ...", file_name);
        std::fflush(stderr);  // shown while the sheet is written
    } else {
        run.out = text_stdout();
    }
    bool body = has_option(opt::BODYLINE);
    std::uint32_t n = std::uint32_t(run.per_line);
    if (!body) write_heading(run.out, band, file_name);
    std::uint32_t total = 0;
    int first = has_option(opt::NOLAST) ? 0 : 1, last = has_option(opt::NOLAST) ? 0 : SlotCount - 1;
    for (int slot = first; slot <= last; ++slot) {
        IndexNode* root = run.index[band][slot];
        if (root == nullptr) continue;
        run.letter = std::int8_t(slot);
        run.group_count = 0;
        run.pad = 0;
        index_ops.walk(band, slot, print_entry, nullptr);
        if (!body) {
            if (run.group_count % n != 0) out_write(run.out, "\n", 1);
            if (run.group_count != 0) out_write(run.out, "\n", 1);
        }
        total += run.group_count;
    }
    if (!body) write_footing(run.out, total);
    if (named) {
        out_close(run.out);
        if (has_option(opt::NOBAND))
            std::fprintf(stderr, "Total %u\n", total);
        else
            std::fprintf(stderr, "%4s MHz:%4u\n", BandTable[band].name, total);
    }
}

void write_check_lists() {
    for (int band = 0; band < BandCount; ++band)
        if (run.index[band][0] != nullptr) write_band(band);
    if (run.base_name[0] == '\0' && run.out != nullptr) out_flush(run.out);
}
