// The command line. Option words are data: one table, searched in order, the
// first match winning. Mode presets are added only after every argument has
// been read, so an option can never take a preset flag away, nor a preset
// take away an option.
#include "run/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "dos/file_name.h"
#include "dos/text_stream.h"
#include "messages/messages.h"
#include "run/long_options.h"
#include "run/run_state.h"
#include "run/version.h"

static constexpr OptionWord OptionTable[] = {
    // ORDER: searched in this order, and listed so
    {"TORVAK", 0, ModeTorvak, true, "check lists of the stations worked, one file per band"},
    {"MESKAR", 0, ModeMeskar, true, "dupe sheets, one file per band"},
    {"VEB", 0, ModeVeb, true, "the whole log sorted by callsign"},
    {"FENRO", 0, ModeFenro, true, "the stations worked on two or more bands"},
    {"STDOUT", opt::STDOUT, -1, true, "with no log named, read standard input and write standard output"},
    {"NOLAST", opt::NOLAST, -1, true, "no grouping by the last letter of the callsign"},
    {"NOBAND", opt::NOBAND, -1, false, "all bands in one list (ALL)"},
    {"CALLORDER", opt::CALLORDER, -1, true, "order by callsign instead of by time"},
    {"CALLRIGHT", opt::CALLRIGHT, -1, true, "compare callsigns from their right-hand end"},
    {"MODES", opt::MODES, -1, true, "a repeat only on the same band and mode (CW, phone, data)"},
    {"PORTABLE", opt::PORTABLE, -1, true, "print the \"/\" part of a callsign; cells of 10 characters"},
    {"BODYLINE", opt::BODYLINE, -1, true, "print whole log lines, one a line, without headings"},
    {"REMARK", opt::REMARK, -1, true, "with -BODYLINE and -NOBAND: keep the remark lines (m, ;)"},
    {"ZEROPOINT", opt::ZEROPOINT, -1, true, "keep contacts worth 0 points"},
    {"NOASCII", opt::NOASCII, -1, true, "order by call area and prefix, then suffix"},
    {"JAJHJR", opt::JAJHJR, -1, true, "accepted; changes nothing"},
    {"NOWARN", opt::NOWARN, -1, true, "no warnings of callsigns worked twice"},
    {"OLDHEADER", opt::OLDHEADER, -1, true, "dupe-sheet heading and footing"},
    {"OLDINDEX", opt::OLDINDEX, -1, true, "letter index as a full-width letter"},
    {"MULTIQSO", opt::MULTIQSO, -1, true, "the multi-band report instead of check lists"},
    {"NOEMS", opt::NOEMS, -1, true, "never use expanded memory"},
    {"EMSDEBUG", opt::EMSDEBUG, -1, false, "expanded-memory figures and checks"},
    {"UTF8", opt::UTF8, -1, true, "the program's own texts in UTF-8, reports included"},
    {"HTML", opt::HTML, -1, true, "every report of the mode as one page, LOG.HTM (UTF-8)"},
};

std::span<const OptionWord> option_table() { return OptionTable; }

static constexpr std::uint32_t ModePreset[] = {
    // ORDER: Mode
    0,  // TORVAK
    opt::CALLORDER | opt::CALLRIGHT | opt::PORTABLE | opt::ZEROPOINT | opt::OLDHEADER |
        opt::OLDINDEX,  // MESKAR
    opt::STDOUT | opt::NOLAST | opt::NOBAND | opt::CALLORDER | opt::BODYLINE | opt::REMARK | opt::ZEROPOINT |
        opt::NOASCII | opt::NOWARN,                                                           // VEB
    opt::STDOUT | opt::NOLAST | opt::NOBAND | opt::CALLORDER | opt::NOASCII | opt::MULTIQSO,  // FENRO
};
// The presets as the modes have always had them.
static_assert(ModePreset[1] == 0x00184418 && ModePreset[2] == 0x0004F00F && ModePreset[3] == 0x0020800F);

void print_banner() {
    std::fprintf(stderr, "%s (TORVAK ver %s)\n\n", message_state.program_name, TorvakVersion);
}

// The usage text: its head, the modes, then the other options the usage lists, six a
// line, each "-WORD" after a blank and parted by commas, as the original program wrote it.
static void put_usage(std::FILE* to, bool utf8) {
    std::fprintf(to, own_text(Text::Usage, utf8), message_state.program_name);
    const char* apart = " -";
    for (const OptionWord& o : OptionTable)
        if (o.mode >= 0) {
            std::fprintf(to, "%s%s", apart, o.word);
            apart = ", -";
        }
    std::fprintf(to, "\n%s", own_text(Text::UsageOthers, utf8));
    int listed = 0;
    for (const OptionWord& o : OptionTable)
        if (o.mode < 0 && o.in_usage) {
            std::fprintf(to, "%s%s", listed == 0 ? " -" : listed % 6 == 0 ? ",\n -" : ", -", o.word);
            ++listed;
        }
    std::fputc('\n', to);
}

void print_usage() {
    print_banner();
    put_usage(stderr, stderr_utf8());
    dos_exit(-1);
}

void print_mode_help() {
    bool utf8 = stderr_utf8();  // read by a person at a terminal, like standard error
    put_usage(stdout, utf8);
    std::fputs("\nModes (the default is the name the program is called by):\n", stdout);
    for (const OptionWord& o : OptionTable)
        if (o.mode >= 0) std::printf("  -%-10s %s\n", o.word, o.help);
    std::fputs("Options:\n", stdout);
    for (const OptionWord& o : OptionTable)
        if (o.mode < 0) std::printf("  -%-10s %s\n", o.word, o.help);
    std::fputs(own_text(Text::Help, utf8), stdout);
    finish_help_output();
}

const char* mode_word(int mode) {
    for (const OptionWord& o : OptionTable)
        if (o.mode == mode) return o.word;
    return "";
}

std::size_t option_words(std::uint32_t options, char* out, std::size_t cap) {
    std::size_t n = 0;
    out[0] = '\0';
    for (const OptionWord& o : OptionTable) {
        if (o.flag == 0 || (options & o.flag) != o.flag) continue;
        int got = std::snprintf(out + n, cap - n, "%s-%s", n == 0 ? "" : " ", o.word);
        if (got < 0 || std::size_t(got) >= cap - n) {
            out[n] = '\0';  // no word cut short
            break;
        }
        n += std::size_t(got);
    }
    return n;
}

Mode mode_from_name(const char* name) {
    if (same_word_ascii(name, "MESKAR")) return ModeMeskar;
    if (same_word_ascii(name, "VEB")) return ModeVeb;
    if (same_word_ascii(name, "FENRO")) return ModeFenro;
    return ModeTorvak;
}

bool apply_option(const char* word, Mode* mode) {
    for (const OptionWord& o : OptionTable)
        if (same_word_ascii(word, o.word)) {
            run.options |= o.flag;
            if (o.mode >= 0) *mode = Mode(o.mode);
            return true;
        }
    return false;
}

// Reads Num or Len as "%d" would: leading white space, a sign, digits. False when there
// are no digits (the field stays as it was); a value outside 0..32767 gets the usage text.
static bool read_layout_number(const char* s, std::int16_t* field) {
    while (is_space_ascii(*s)) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    if (*s < '0' || *s > '9') return false;
    std::uint32_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if ((v = v * 10u + std::uint32_t(*s - '0')) > 32767u) print_usage();
    if (negative && v != 0) print_usage();
    *field = std::int16_t(v);
    return true;
}

// Where "/" also begins every absolute path (POSIX) it begins an option only when the
// rest is an option word, so "/Meskar" is an option and "/home/op/cq" a log; elsewhere,
// as on DOS, it always begins one.
static bool is_option(const char* arg) {
    if (arg[0] == '-') return true;
    if (arg[0] != '/') return false;
    if (dos_slash_is_option()) return true;
    for (const OptionWord& o : OptionTable)
        if (same_word_ascii(arg + 1, o.word)) return true;
    return false;
}

// The log's name: upper-cased whole for input_name; base_name cut at the first "." of the
// last component, or ".TXT" appended when that component has none. A name ending in "."
// names the file without an extension, as on DOS: MYLOG. opens MYLOG.
static void take_file_name(const char* arg) {
    std::size_t n = std::strlen(arg);
    if (n > NameMax) print_usage();
    dos_upper_name(run.base_name, arg, n);
    run.base_name[n] = '\0';
    std::memcpy(run.input_name, run.base_name, n + 1);
    std::memcpy(run.typed_input, arg, n + 1);  // found first, before any look-alike
    std::memcpy(run.typed_base, arg, n + 1);
    char* last = const_cast<char*>(dos_last_component(run.base_name));
    if (char* dot = std::strchr(last, '.')) {
        run.typed_base[dot - run.base_name] = '\0';
        *dot = '\0';
        if (n > 1 && arg[n - 1] == '.' && arg[n - 2] != '.' && arg[n - 2] != '/')  // not "..", "./"
            run.input_name[n - 1] = run.typed_input[n - 1] = '\0';
    } else {
        std::memcpy(run.input_name + n, ".TXT", 5);
        std::memcpy(run.typed_input + n, ".TXT", 5);
    }
}

void parse_command_line(int argc, char** argv) {
    const char* path = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (!dos_program_name(path, message_state.program_name, NameMax + 1)) {
        std::memcpy(message_state.program_name, dos_last_component(path), NameMax);
        message_state.program_name[NameMax] = '\0';
        print_usage();
    }
    Mode mode = mode_from_name(message_state.program_name);
    run.options = 0;
    run.base_name[0] = '\0';
    run.per_line = run.cell_width = 0;
    run.call_field = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value;
        if (int id = read_long_option(argc, argv, &i, FamilyOptions, std::size(FamilyOptions), &value);
            id != NotLongOption) {
            int field = 0;
            if (id == MissingValue || !take_family_option(id, value, print_mode_help, &field)) print_usage();
            run.call_field = std::int16_t(field);
        } else if (is_option(arg)) {
            if (!apply_option(arg + 1, &mode)) print_usage();
            message_state.utf8 = has_option(opt::UTF8);  // a usage text after it is in UTF-8 too
        } else if (run.base_name[0] == '\0') {
            take_file_name(arg);
        } else {
            read_layout_number(arg, run.per_line == 0 ? &run.per_line : &run.cell_width);
        }
    }
    run.options |= ModePreset[mode];
    run.mode = mode;
    if (run.options & opt::MULTIQSO) run.options |= opt::NOLAST | opt::CALLORDER;
    if (run.base_name[0] != '\0')
        print_banner();
    else if (!has_option(opt::STDOUT) || dos_stdin_is_terminal())
        print_usage();
    if (run.per_line == 0) run.per_line = 8;
    if (run.cell_width == 0) run.cell_width = has_option(opt::PORTABLE) ? 10 : 8;
}
