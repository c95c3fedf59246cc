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
#include "log/log_reader.h"
#include "messages/messages.h"
#include "report/page.h"
#include "report/report_state.h"
#include "report/sheet.h"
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
    if (sheet->html) page_mark_entry(sheet, node->key);
    if (report_option(opt::BODYLINE)) {
        if (!sheet->html) {
            put_line(out, text, len);
        } else {  // a row of the sorted log's text
            PageRow row;
            row.len = 0;
            const char* close = sheet->cell_close;
            if (sheet->cell_open != nullptr) {
                row_add(&row, sheet->cell_open);
            } else if (node->key == 0) {
                row_add(&row, "<span class=\"remark\">");
                close = "</span>";
            }
            row_add_log(out, &row, text, len);
            if (close != nullptr) row_add(&row, close);
            row_end(out, &row);
            page_text_row_done(sheet);
        }
    } else {
        char index[8];
        const char* margin = "    ";
        std::size_t k = 4;
        if (sheet->group_count == 0 && !report_option(opt::NOLAST)) {
            if (report_option(opt::OLDINDEX)) {  // the full-width capital, then ": "; two columns wide
                k = fullwidth_letter(index, sheet->letter, report_option(opt::UTF8) || sheet->html);
                index[k++] = ':';
                index[k++] = ' ';
            } else {
                std::snprintf(index, sizeof index, "[%c] ", char(64 + sheet->letter));
            }
            margin = index;
            if (sheet->html && !sheet->anchored) {  // the letter bar's link lands here
                char id[32];
                letter_group_id(id, sizeof id, sheet->band, sheet->letter);
                put_text(out, "<span id=\"");
                put_text(out, id);
                put_text(out, "\"></span>");
                sheet->anchored = true;
            }
        }
        std::uint32_t per_line = std::uint32_t(report_state.per_line);
        put_cell(sheet, sheet->group_count, per_line, report_state.cell_width, margin, k, text, len);
        if (sheet->html && sheet->group_count % per_line + 1 == per_line) page_text_row_done(sheet);
    }
    if (node->key != 0) ++sheet->group_count;
}

/* ==== one band ==== */

// A text of the heading or the footing; on the page its "<" and ">" as entities.
static void put_sheet_text(const Sheet* sheet, const char* text) {
    if (sheet->html)
        put_html_text(sheet->out, text, std::strlen(text));
    else
        put_text(sheet->out, text);
}

static void write_heading(const Sheet* sheet, int band, const char* file_name) {
    TextOut* out = sheet->out;
    std::int64_t n = report_state.per_line, l = report_state.cell_width;
    if (report_option(opt::OLDHEADER)) {
        put_spaces(out, dupe_indent(n));
        put_sheet_text(sheet, ">>>>>>  DupeCheckSheet  File :");
        std::size_t k = std::strlen(file_name);
        if (k < 13) put_spaces(out, std::int64_t(13 - k));
        put_sheet_text(sheet, file_name);
        put_sheet_text(sheet, "  <<<<<<\n\n\n");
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

static void write_footing(const Sheet* sheet, std::uint32_t total) {
    TextOut* out = sheet->out;
    std::int64_t n = report_state.per_line, l = report_state.cell_width;
    if (report_option(opt::OLDHEADER)) {
        put_spaces(out, dupe_indent(n + 1));
        put_sheet_text(sheet, ">>>>>>      Stations  =");
        put_number(out, total, 6);
        put_sheet_text(sheet, "      <<<<<<\n");
    } else {
        put_spaces(out, grid_half(l, n) - 13);
        put_text(out, "---  Stations: ");
        put_number(out, total, 0);
        put_text(out, " ---\n");
    }
}

// A band's section of the page, up to its sheet: its title, the letter bar, and the start
// of the sheet's text (or of the sorted log's table).
static void open_band_section(Sheet* sheet, int band) {
    TextOut* out = sheet->out;
    char id[32], title[32];
    band_section_id(id, sizeof id, band);
    band_title(title, sizeof title, band);
    put_texts(out, {"<section class=\"part band\" id=\"", id, "\">\n<h2>", title, "</h2>\n",
                    "<p class=\"back\"><a href=\"#contents\">Contents</a></p>\n"});
    if (!report_option(opt::NOLAST)) {
        put_text(out, "<p class=\"letters\">");
        for (int slot = 1; slot < SlotCount; ++slot) {
            if (index_state.roots[band][slot] == nullptr) continue;
            char group[32], letter[2] = {char(64 + slot), '\0'};
            letter_group_id(group, sizeof group, band, slot);
            put_text(out, "<a href=\"#");
            put_text(out, group);
            put_text(out, "\">");
            put_text(out, letter);
            put_text(out, "</a>");
        }
        put_text(out, "</p>\n");
    }
    page_text_open(sheet, report_option(opt::BODYLINE) ? "log" : "sheet");
}

static void close_band_section(Sheet* sheet, int band, std::uint32_t total) {
    TextOut* out = sheet->out;
    page_text_close(sheet);
    if (report_option(opt::BODYLINE)) {
        put_text(out, "<p class=\"count\">Contacts: ");
        put_number(out, total, 0);
        put_text(out, "</p>\n");
    }
    put_band_repeats(sheet, band);
    put_text(out, "</section>\n");
}

// Ends a row of the sheet that no cell ends: a letter group's last, and the blank after it.
static void end_text_row(Sheet* sheet) {
    put(sheet->out, "\n", 1);
    if (sheet->html) page_text_row_done(sheet);
}

static void write_band(Sheet* sheet, int band) {
    bool named = report_state.base_name[0] != '\0';
    // The heading names the band's file; to standard output, a blank File field.
    char file_name[NameBuffer] = "";
    if (!sheet->html) {
        open_report(sheet, BandTable[band].extension, " ...");
        std::memcpy(file_name, sheet->name, sizeof file_name);
    } else {
        if (named) {
            report_name(file_name, BandTable[band].extension);
            std::fprintf(stderr, "Writing %s ...", sheet->name);
            std::fflush(stderr);  // shown while the band is written
        }
        sheet->band = std::int8_t(band);
        page_gather_repeats(sheet, band);
        open_band_section(sheet, band);
    }
    bool body = report_option(opt::BODYLINE);
    std::uint32_t n = std::uint32_t(report_state.per_line);
    if (!body) write_heading(sheet, band, file_name);
    std::uint32_t total = 0;
    int first = report_option(opt::NOLAST) ? 0 : 1, last = report_option(opt::NOLAST) ? 0 : SlotCount - 1;
    for (int slot = first; slot <= last; ++slot) {
        IndexNode* root = index_state.roots[band][slot];
        if (root == nullptr) continue;
        sheet->letter = std::int8_t(slot);
        sheet->group_count = 0;
        sheet->pad = 0;
        sheet->anchored = false;
        index_state.walk_reads = body ? WalkReads::LongTexts : WalkReads::Texts;
        index_ops.walk(band, slot, print_entry, sheet);
        if (!body) {
            if (sheet->group_count % n != 0) end_text_row(sheet);
            if (sheet->group_count != 0) end_text_row(sheet);
        }
        total += sheet->group_count;
    }
    if (!body) write_footing(sheet, total);
    if (sheet->html) close_band_section(sheet, band, total);
    if (named) {
        if (!sheet->html) close_report(sheet->out);
        if (report_option(opt::NOBAND))
            std::fprintf(stderr, "Total %u\n", total);
        else
            std::fprintf(stderr, "%4s MHz:%4u\n", BandTable[band].name, total);
    }
}

// The stations of a band as its count says: its entries less the remark lines among them.
static std::uint64_t band_stations(int band) {
    std::uint64_t n = 0;
    for (int slot = 0; slot < SlotCount; ++slot) n += index_state.stats[band][slot].count;
    return band == 0 ? n - log_state.remarks_filed : n;
}

// Every band in one page, after a table of contents of them.
static void write_bands_page(Sheet* sheet) {
    page_create(sheet, nullptr);
    page_head(sheet, "Band", page_counts_repeats());
    bool any = false;
    for (int band = 0; band < BandCount; ++band) {
        if (index_state.roots[band][0] == nullptr) continue;
        char id[32], title[32];
        band_section_id(id, sizeof id, band);
        band_title(title, sizeof title, band);
        page_contents_row(sheet, id, title, band_stations(band), repeats_on_band(band));
        any = true;
    }
    page_contents_end(sheet, nullptr);
    for (int band = 0; band < BandCount; ++band)
        if (index_state.roots[band][0] != nullptr) write_band(sheet, band);
    if (!any) put_text(sheet->out, "<p class=\"note\">No station was filed from this log.</p>\n");
    if (!any && report_state.base_name[0] != '\0') std::fprintf(stderr, "Writing %s\n", sheet->name);
    page_close(sheet);
}

void write_check_lists_page() {
    // A log that files nothing (empty, or remarks the mode passes over) gets no band as
    // text, and so no page either, nor the line that would announce it.
    bool any = false;
    for (int band = 0; band < BandCount; ++band) any = any || index_state.roots[band][0] != nullptr;
    if (!any) return;
    Sheet sheet{};
    write_bands_page(&sheet);
}

void write_check_lists() {
    Sheet sheet{};
    for (int band = 0; band < BandCount; ++band)
        if (index_state.roots[band][0] != nullptr) write_band(&sheet, band);
    if (report_state.base_name[0] == '\0' && sheet.out != nullptr) flush_report(sheet.out);
}
