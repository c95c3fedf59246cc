// torvak-import: converts a Cabrillo or ADIF log into the fixed-column log
// that torvak, meskar, veb and fenro read, on standard output with CR LF line
// ends like the program's reports, so that it can be kept, edited and fed to
// any mode. The conversion is the reader's own: the converted log gives the
// same reports as the original.
#include <cstdio>
#include <cstring>

#include "dos/file_name.h"
#include "dos/text_stream.h"
#include "log/log_import.h"
#include "run/command_line.h"
#include "run/messages.h"
#include "run/run_state.h"

[[noreturn]] static void import_usage() {
    std::fprintf(stderr, own_text(Text::ImportUsage, stderr_utf8()), run.program_name);
    dos_exit(-1);
}

// N of --call-field: a field number from 1 to 999.
static int call_field_number(const char* s) {
    int n = 0;
    for (const char* p = s; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || (n = n * 10 + (*p - '0')) > 999) import_usage();
    }
    if (n == 0) import_usage();
    return n;
}

int main(int argc, char** argv) {
    dos_start();
    run.terminal_utf8 = dos_terminal_utf8();
    const char* path = argc > 0 && argv[0] != nullptr ? argv[0] : "torvak-import";
    if (!dos_program_name(path, run.program_name, NameMax + 1))
        std::strcpy(run.program_name, "torvak-import");
    const char* file = nullptr;
    int call_field = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) print_help(Text::ImportUsage, Text::ImportHelp);
        if (std::strcmp(arg, "--version") == 0) print_version();
        if (std::strcmp(arg, "--call-field") == 0) {
            if (++i == argc) import_usage();
            call_field = call_field_number(argv[i]);
        } else if (std::strncmp(arg, "--call-field=", 13) == 0) {
            call_field = call_field_number(arg + 13);
        } else if (arg[0] == '-' && arg[1] != '\0') {
            import_usage();
        } else if (file == nullptr && std::strcmp(arg, "-") != 0) {
            file = arg;
        } else if (file != nullptr || std::strcmp(arg, "-") != 0) {
            import_usage();  // one log at a time
        }
    }
    if (file != nullptr && std::strlen(file) > NameMax) import_usage();
    TextIn* in = file != nullptr ? text_open_read(file, nullptr) : text_stdin();
    const char* name = file != nullptr ? file : "stdin";
    const char* start;
    if (in == nullptr || text_peek(in, 1, &start) < 0) fail_file(name);
    LogFormat format = detect_log_format(in);
    if (format == LogFormat::Fixed) {
        std::fprintf(stderr, own_text(Text::NotImported, stderr_utf8()), run.program_name, name);
        dos_exit(-1);
    }
    ImportState st;
    import_start(&st, format, call_field, false);
    TextOut* out = text_stdout();
    Piece piece;
    for (int got; (got = import_read(&st, in, &piece)) != 0;) {
        if (got < 0) fail_file(name);
        if (!out_write(out, piece.text, piece.len) || !out_write(out, "\n", 1)) fail_file(out->name);
    }
    text_close_read(in);
    if (!out_close(out)) fail_file(out->name);
    if (st.skipped > 0) report_skipped(st.skipped);
    dos_exit(0);
}
