// torvak-cross: checks the logs of all the entrants of one contest against
// each other, as a contest's log checkers do: not-in-log, busted calls,
// wrong exchanges, band and time mismatches, dupes and uniques. Each file is
// one entrant's log in any format the family reads; a folder stands for its
// regular files in name order. A log that cannot be read is named and the
// check goes on without it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "cross/cross_check.h"
#include "cross/cross_read.h"
#include "cross/cross_reports.h"
#include "cross/cross_state.h"
#include "dos/file_name.h"
#include "dos/folder.h"
#include "dos/text_stream.h"
#include "messages/messages.h"
#include "run/long_options.h"

[[noreturn]] static void cross_usage() {
    std::fprintf(stderr, own_text(Text::CrossUsage, stderr_utf8()), message_state.program_name);
    dos_exit(-1);
}

[[noreturn]] static void cross_help() { print_help(Text::CrossUsage, Text::CrossHelp); }

// A count of minutes or edits: 0 to 100000.
static bool minutes_value(const char* value, int* out) {
    if (value == nullptr || *value == '\0') return false;
    char* end;
    errno = 0;
    long v = std::strtol(value, &end, 10);
    if (*end != '\0' || errno != 0 || v < 0 || v > 100000 || *value == '-' || *value == '+') return false;
    *out = int(v);
    return true;
}

static bool is_log_argument(const char* arg) { return !(arg[0] == '-' && arg[1] != '\0'); }

// Reads the options into the settings; false at a usage error. The logs are the rest.
static bool read_options(int argc, char** argv, int* logs) {
    CrossSettings& s = cross.settings;
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        int id = read_long_option(argc, argv, &i, CrossOptions, std::size(CrossOptions), &value);
        if (id == MissingValue) return false;
        if (id == NotLongOption) {
            if (!is_log_argument(argv[i]) || std::strcmp(argv[i], "-") == 0 || std::strlen(argv[i]) > NameMax)
                return false;
            ++*logs;
            continue;
        }
        bool good = true;
        switch (id) {
            case OptWindow:
                good = minutes_value(value, &s.window);
                break;
            case OptLate:
                good = minutes_value(value, &s.late);
                break;
            case OptNoClock:
                s.clock = false;
                break;
            case OptPeriod:
                good = minutes_value(value, &s.period);
                break;
            case OptEdits:
                good = minutes_value(value, &s.edits) && s.edits <= 8;
                break;
            case OptRst:
                s.rst = true;
                break;
            case OptSerial:
                good = minutes_value(value, &s.serial);
                break;
            case OptOut:
                good = value != nullptr && std::strlen(value) <= NameMax;
                if (good) std::strcpy(s.out, value);
                break;
            case OptHtml:
                s.html = true;
                break;
            default:
                good = take_family_option(id, value, cross_help, &s.call_field);
                break;
        }
        if (!good) return false;
    }
    return *logs > 0 && s.late >= s.window;
}

static void name_unread(const char* file, int err) {
    std::fprintf(stderr, "%s: %s: %s\n", message_state.program_name, file, std::strerror(err));
    cross.status = 1;
}

// Reads each log named, a folder's files in name order.
static void read_logs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* value;
        if (read_long_option(argc, argv, &i, CrossOptions, std::size(CrossOptions), &value) != NotLongOption)
            continue;
        if (!dos_is_folder(argv[i])) {
            cross_read_log(argv[i]);
            continue;
        }
        FolderList list;
        if (!dos_list_folder(argv[i], &list)) {
            if (errno == ENOMEM) fail_memory();
            name_unread(argv[i], errno);
            continue;
        }
        for (std::size_t k = 0; k < list.n; ++k) cross_read_log(list.names[k]);
    }
    for (std::size_t l = 0; l < cross.logs.n; ++l) {
        const CrossLog& g = at(cross.logs, l);
        if (!g.read)
            name_unread(g.file, g.error);
        else if (g.n == 0) {
            warn_no_contacts(g.file, false);
            cross.status = 1;
        }
    }
}

int main(int argc, char** argv) {
    start_family_program(argc, argv, "torvak-cross");
    CrossSettings& s = cross.settings;
    s.window = 3;
    s.late = 30;
    s.edits = 1;
    s.clock = true;
    int logs = 0;
    if (!read_options(argc, argv, &logs)) cross_usage();
    read_logs(argc, argv);
    cross_settle_logs();
    cross_check();
    if (s.out[0] != '\0' && !dos_make_folder(s.out)) fail_file(s.out);
    cross_write_reports();
    dos_exit(cross.status);
}
