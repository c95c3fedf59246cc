#include "report/sheet.h"

#include <cstdio>
#include <cstring>

#include "run/run_state.h"

void create_report(Sheet* sheet, const char* extension) {
    std::size_t n = std::strlen(run.typed_base), k = std::strlen(extension);
    bool fits = n + k < NameBuffer;
    if (fits) {
        std::memcpy(sheet->typed, run.typed_base, n);
        std::memcpy(sheet->typed + n, extension, k + 1);
    }
    // The file's name: base_name followed by `extension`.
    n = std::strlen(run.base_name);
    if (n + k >= NameBuffer) n = NameBuffer - 1 - k;  // cannot happen: base_name is at most NameMax
    std::memcpy(sheet->name, run.base_name, n);
    std::memcpy(sheet->name + n, extension, k + 1);
    sheet->out = text_create(sheet->name, fits ? sheet->typed : nullptr);
    if (sheet->out == nullptr) fail_file(sheet->name);
}

void open_report(Sheet* sheet, const char* extension, const char* after) {
    if (run.base_name[0] == '\0') {
        sheet->name[0] = '\0';
        sheet->out = text_stdout();
        return;
    }
    create_report(sheet, extension);
    std::fprintf(stderr, "Writing %s%s", sheet->name, after);
    std::fflush(stderr);  // shown while the report is written
}

void put_cell(TextOut* out, std::uint32_t cell, std::uint32_t per_line, std::int64_t width,
              const char* margin, std::size_t margin_len, const char* text, std::size_t len,
              std::int64_t* pad) {
    std::uint32_t column = cell % per_line;
    if (column == 0) put(out, margin, margin_len);
    put_spaces(out, *pad);
    put_plain(out, text, len);
    if (column + 1 != per_line) {
        *pad = width - std::int64_t(len);
    } else {
        put(out, "\n", 1);
        *pad = 0;
    }
}
