/*
 * Opens a report's stream and lays texts out on it as a grid. open_report takes standard output or
 * has create_report make the file; either way sheet->out is set before put_cell writes to it.
 * Cells must come in order, as sheet->pad carries the spacing owed from one call to the next.
 */
#include "report/sheet.h"

#include <cstdio>
#include <cstring>

#include "report/html_text.h"
#include "report/report_state.h"

void create_report(Sheet* sheet, const char* extension) {
    std::size_t n = std::strlen(report_state.typed_base), k = std::strlen(extension);
    // Strictly less, as the ending null needs a byte too; a typed name too long is passed as null.
    bool fits = n + k < NameBuffer;
    if (fits) {
        std::memcpy(sheet->typed, report_state.typed_base, n);
        std::memcpy(sheet->typed + n, extension, k + 1);
    }
    report_name(sheet->name, extension);
    sheet->out = text_create(sheet->name, fits ? sheet->typed : nullptr);
    if (sheet->out == nullptr) fail_file(sheet->name);
}

void report_name(char* out, const char* extension) {
    std::size_t n = std::strlen(report_state.base_name), k = std::strlen(extension);
    // Shortens the stem, not the extension, so that both and the null fill NameBuffer exactly.
    if (n + k >= NameBuffer) n = NameBuffer - 1 - k;  // cannot happen: base_name is at most NameMax
    std::memcpy(out, report_state.base_name, n);
    std::memcpy(out + n, extension, k + 1);
}

void open_report(Sheet* sheet, const char* extension, const char* after) {
    if (report_state.base_name[0] == '\0') {
        sheet->name[0] = '\0';
        sheet->out = text_stdout();
        return;
    }
    create_report(sheet, extension);
    std::fprintf(stderr, "Writing %s%s", sheet->name, after);
    std::fflush(stderr);  // shown while the report is written
}

void put_cell(Sheet* sheet, std::uint32_t cell, std::uint32_t per_line, std::int64_t width,
              const char* margin, std::size_t margin_len, const char* text, std::size_t len) {
    TextOut* out = sheet->out;
    std::uint32_t column = cell % per_line;
    if (column == 0) put(out, margin, margin_len);
    put_spaces(out, sheet->pad);
    if (sheet->html) {
        if (sheet->cell_open != nullptr) put_text(out, sheet->cell_open);
        put_html_text(out, text, len);
        if (sheet->cell_open != nullptr) put_text(out, sheet->cell_close);
    } else
        put_plain(out, text, len);
    if (column + 1 != per_line) {
        // At width 8 a text of 5 leaves 3, one of 10 leaves -2; len counts the bytes before
        // escaping.
        sheet->pad = width - std::int64_t(len);
    } else {
        put(out, "\n", 1);
        sheet->pad = 0;
    }
}
