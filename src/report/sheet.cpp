#include "report/sheet.h"

#include <cstdio>
#include <cstring>

#include "run/run_state.h"

// The report file's name: base_name followed by `extension`, in a buffer of its own.
static const char* report_file_name(const char* extension) {
    char* name = run.report_name;
    std::size_t n = std::strlen(run.base_name), k = std::strlen(extension);
    if (n + k >= NameBuffer) n = NameBuffer - 1 - k;  // cannot happen: base_name is at most NameMax
    std::memcpy(name, run.base_name, n);
    std::memcpy(name + n, extension, k + 1);
    return name;
}

TextOut* create_report(const char* extension, const char** file_name) {
    char* typed = run.report_typed;
    std::size_t n = std::strlen(run.typed_base), k = std::strlen(extension);
    bool fits = n + k < NameBuffer;
    if (fits) {
        std::memcpy(typed, run.typed_base, n);
        std::memcpy(typed + n, extension, k + 1);
    }
    *file_name = report_file_name(extension);
    TextOut* out = text_create(*file_name, fits ? typed : nullptr);
    if (out == nullptr) fail_file(*file_name);
    return out;
}

TextOut* open_report(const char* extension, const char* after, const char** file_name) {
    if (run.base_name[0] == '\0') {
        *file_name = "";
        return text_stdout();
    }
    TextOut* out = create_report(extension, file_name);
    std::fprintf(stderr, "Writing %s%s", *file_name, after);
    std::fflush(stderr);  // shown while the report is written
    return out;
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
