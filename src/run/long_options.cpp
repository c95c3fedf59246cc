// The family's GNU-style options: see long_options.h.
#include "run/long_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/text_stream.h"
#include "messages/messages.h"
#include "run/version.h"

int read_long_option(int argc, char** argv, int* i, const LongOption* table, std::size_t n,
                     const char** value) {
    const char* arg = argv[*i];
    *value = nullptr;
    if (std::strncmp(arg, "--", 2) != 0) return NotLongOption;
    for (std::size_t k = 0; k < n; ++k) {
        const LongOption& o = table[k];
        std::size_t len = std::strlen(o.name);
        if (std::strncmp(arg + 2, o.name, len) != 0) continue;
        const char* rest = arg + 2 + len;
        if (*rest == '\0') {
            if (!o.takes_value) return o.id;
            if (*i + 1 == argc) return MissingValue;
            *value = argv[++*i];
            return o.id;
        }
        if (o.takes_value && *rest == '=') {
            *value = rest + 1;
            return o.id;
        }
    }
    return NotLongOption;
}

// N of --call-field: a field number from 1 to 999; 0 when it is none.
static int call_field_number(const char* s) {
    int n = 0;
    for (const char* p = s; *p != '\0'; ++p)
        if (*p < '0' || *p > '9' || (n = n * 10 + (*p - '0')) > 999) return 0;
    return n;
}

bool take_family_option(int id, const char* value, void (*help)(), int* call_field) {
    switch (FamilyOption(id)) {
        case OptHelp:
            help();
            return true;
        case OptVersion:
            print_version();
        case OptCallField:
            *call_field = call_field_number(value);
            return *call_field != 0;
        case FamilyOptionCount:
            break;
    }
    return false;
}

// The text of --help or --version is out: a closed standard output or a failed write is
// the write-error message, as for a report.
void finish_help_output() {
    if (dos_stdout_closed()) errno = EBADF;
    if (dos_stdout_closed() || std::fflush(stdout) != 0 || std::ferror(stdout)) fail_file("stdout");
    dos_exit(0);
}

void start_family_program(int argc, char** argv, const char* fallback) {
    dos_start();
    message_state.terminal_utf8 = dos_terminal_utf8();
    message_state.stderr_terminal = dos_stderr_is_terminal();
    const char* path = argc > 0 && argv[0] != nullptr ? argv[0] : fallback;
    if (!dos_program_name(path, message_state.program_name, NameMax + 1))
        std::strcpy(message_state.program_name, fallback);
}

void print_help(Text usage, Text help) {
    // Read by a person at a terminal, like standard error: its encoding and its line ends.
    bool utf8 = stderr_utf8();
    std::printf(own_text(usage, utf8), message_state.program_name);
    std::fputs(own_text(help, utf8), stdout);
    finish_help_output();
}

void print_version() {
    std::printf("%s (TORVAK) %s\n", message_state.program_name, TorvakVersion);
    finish_help_output();
}
