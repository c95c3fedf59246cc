// torvak-import: converts Cabrillo, ADIF and JARL logs into the fixed-column
// log that torvak, meskar, veb and fenro read, on standard output with CR LF
// line ends like the program's reports, so that it can be kept, edited and
// fed to any mode. The conversion is the reader's own: the converted log gives
// the same reports as the original. Several logs make one, file by file, each
// in its own order: a log checker merges the entries of a contest so, and with
// --station each line names the station whose log it came from.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "dos/file_name.h"
#include "dos/text_stream.h"
#include "log/formats/contact.h"
#include "log/formats/formats.h"
#include "messages/messages.h"
#include "run/command_line.h"
#include "run/long_options.h"
#include "run/run_state.h"

[[noreturn]] static void import_usage() {
    std::fprintf(stderr, own_text(Text::ImportUsage, stderr_utf8()), message_state.program_name);
    dos_exit(-1);
}

[[noreturn]] static void import_help() { print_help(Text::ImportUsage, Text::ImportHelp); }

struct ImportRun {
    int call_field;
    bool with_station;
    int files;              // logs named; none: standard input
    std::uint64_t skipped;  // of every log together
    FormatState reading;    // of the log at hand
};

static bool is_file_argument(const char* arg) { return !(arg[0] == '-' && arg[1] != '\0'); }

// Reads the options; the logs are the other arguments ("-" alone is standard input,
// allowed only as the one log).
static void read_arguments(ImportRun* r, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* value;
        int id = read_long_option(argc, argv, &i, ImportOptions, std::size(ImportOptions), &value);
        if (id == OptStation) {
            r->with_station = true;
        } else if (id != NotLongOption) {
            if (id == MissingValue || !take_family_option(id, value, import_help, &r->call_field))
                import_usage();
        } else if (!is_file_argument(argv[i]) || std::strlen(argv[i]) > NameMax) {
            import_usage();
        } else {
            ++r->files;
        }
    }
}

// The logs, in the order named; the argument after `at`. Options and their values are passed over.
static int next_file(int argc, char** argv, int at) {
    for (int i = at + 1; i < argc; ++i) {
        const char* value;
        if (read_long_option(argc, argv, &i, ImportOptions, std::size(ImportOptions), &value) !=
            NotLongOption)
            continue;
        if (is_file_argument(argv[i])) return i;
    }
    return argc;
}

static TextIn* open_log(const char* file) {
    bool stdin_log = file == nullptr || std::strcmp(file, "-") == 0;
    TextIn* in = stdin_log ? text_stdin() : text_open_read(file, nullptr);
    const char* start;
    if (in == nullptr || text_peek(in, 1, &start) < 0) fail_file(stdin_log ? "stdin" : file);
    return in;
}

// Every log is looked at before anything is written, so that one that cannot be
// converted stops the run with nothing half done.
static void check_formats(int argc, char** argv) {
    for (int i = next_file(argc, argv, 0); i < argc; i = next_file(argc, argv, i)) {
        if (std::strcmp(argv[i], "-") == 0) continue;  // read only once: told when it is read
        TextIn* in = open_log(argv[i]);
        bool after_text;
        LogFormat format = detect_log_format(in, &after_text);
        text_close_read(in);
        if (format == LogFormat::Fixed) {
            std::fprintf(stderr, own_text(Text::NotImported, stderr_utf8()), message_state.program_name,
                         argv[i]);
            dos_exit(-1);
        }
    }
}

// Converts one log to `out`; `several`: warnings name the log.
static void convert(ImportRun* r, const char* file, bool several, TextOut* out) {
    const char* name = file != nullptr && std::strcmp(file, "-") != 0 ? file : "stdin";
    TextIn* in = open_log(file);
    bool after_text;
    LogFormat format = detect_log_format(in, &after_text);
    if (format == LogFormat::Fixed) {
        std::fprintf(stderr, own_text(Text::NotImported, stderr_utf8()), message_state.program_name, name);
        dos_exit(-1);
    }
    FormatState& st = r->reading;
    format_start(&st, format, after_text, r->call_field, false);
    st.with_station = r->with_station;
    st.file = several ? name : nullptr;
    Contact contact;
    char line[FixedLineMax + 2];
    for (int got; (got = read_contact(&st, in, &contact)) != 0;) {
        if (got < 0) fail_file(name);
        std::size_t n = fixed_line(line, contact, r->with_station);
        line[n++] = '\n';
        if (!out_write(out, line, n)) fail_file(out->name);
    }
    text_close_read(in);
    if (st.converted == 0) warn_no_contacts(name, false);
    r->skipped += st.skipped;
}

int main(int argc, char** argv) {
    start_family_program(argc, argv, "torvak-import");
    ImportRun r{};
    read_arguments(&r, argc, argv);
    if (r.files > 1)
        for (int i = next_file(argc, argv, 0); i < argc; i = next_file(argc, argv, i))
            if (std::strcmp(argv[i], "-") == 0) import_usage();  // standard input is one log alone
    if (r.files > 1) check_formats(argc, argv);
    TextOut* out = text_stdout();
    if (r.files == 0) {
        convert(&r, nullptr, false, out);
    } else {
        for (int i = next_file(argc, argv, 0); i < argc; i = next_file(argc, argv, i))
            convert(&r, argv[i], r.files > 1, out);
    }
    if (!out_close(out)) fail_file(out->name);
    if (r.skipped > 0) report_skipped(r.skipped);
    dos_exit(0);
}
