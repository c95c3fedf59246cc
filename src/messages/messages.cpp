// The diagnostics and the program's own texts. The Japanese texts are kept
// twice: as their Shift-JIS bytes, written out in hex (a string literal is
// split wherever a hex escape would otherwise run into a following hex digit),
// and as UTF-8, written as they read.
#include "messages/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/text_stream.h"

struct OwnText {
    const char* sjis;
    const char* utf8;
};

// The end of --help's English summary, after the lists of the modes and options that
// the command line makes from its table; the same in both encodings.
static const char HelpText[] =
    "Num is the number of stations a row, Len the characters a station.\n"
    "A log is read in fixed columns, or as Cabrillo (START-OF-LOG:), ADIF or a JARL\n"
    "electronic log (<SUMMARYSHEET>, <LOGSHEET>); torvak-import converts them to\n"
    "fixed columns.\n"
    "  --call-field N  Cabrillo: the worked callsign is field N of a QSO: line\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n";

static const char ImportHelpText[] =
    "\n"
    "Converts Cabrillo, ADIF and JARL electronic logs (each FILE in turn, or standard\n"
    "input) into one fixed-column log that torvak, meskar, veb and fenro read, written\n"
    "to standard output.\n"
    "  --call-field N  Cabrillo: the worked callsign is field N of a QSO: line,\n"
    "                  counting the sent callsign as 1 (default: the first field\n"
    "                  after the sent exchange)\n"
    "  --station       each line names the logging station after the worked call\n"
    "  --help          this text\n"
    "  --version       the program's name and version\n";

static const char CrossUsageText[] =
    "Usage: %s [--window N] [--late N] [--no-clock] [--period N] [--edits N] [--rst]\n"
    "       [--serial N] [--out DIR] [--html] [--call-field N] LOG|FOLDER...\n";

static const char CrossHelpText[] =
    "\n"
    "Checks the logs of a contest's entrants against each other: each LOG is one\n"
    "entrant's log (fixed columns, Cabrillo, ADIF or JARL), a FOLDER its regular files.\n"
    "Every contact gets one class: OK, DUPE, BUST, NIL, XCH, BAND, TIME, UNIQUE or\n"
    "UNCHECKED. Writes CALL.UBN a log, SUMMARY.TXT and CHECKED.TSV.\n"
    "  --window N      contacts within N minutes match (default 3)\n"
    "  --late N        outside the window, within N minutes: TIME (default 30)\n"
    "  --no-clock      no log's clock is corrected by its median offset\n"
    "  --period N      a station counts again in each period of N minutes\n"
    "  --edits N       a busted call is within N edits of the right one (default 1)\n"
    "  --rst           signal reports are compared too\n"
    "  --serial N      a serial number may be N off (default 0)\n"
    "  --out DIR       the reports' folder (default the current one)\n"
    "  --html          the reports as pages (INDEX.HTM and CALL.HTM)\n"
    "  --call-field N  Cabrillo: the worked callsign is field N of a QSO: line\n"
    "  --help          this text\n"
    "  --version       the program's name and version\n";

static constexpr OwnText OwnTexts[] = {
    // ORDER: Text
    // The invalid-line message starts with "\n", like every message of the reading: the
    // progress marks end no line, and the message must not follow them on theirs.
    {"\n%s: \x95s\x93\x96\x82\xc8\x8ds\x82\xc5\x82\xb7\x81"
     "B\n%s\n",
     "\n%s: 不当な行です。\n%s\n"},
    {"\n%s: \x83\x81\x83\x82\x83\x8a\x83I\x81[\x83o\x81[\n", "\n%s: メモリオーバー\n"},
    // One space before the newline.
    {"\n%s: EMS\x83\x81\x83\x82\x83\x8a\x83I\x81[\x83o\x81[ "
     "(-NOEMS\x82\xc5\x82\xa8\x8e\x8e\x82\xb5\x82\xad\x82\xbe\x82\xb3\x82\xa2) \n",
     "\n%s: EMSメモリオーバー (-NOEMSでお試しください) \n"},
    {": \x8f"
     "d\x95\xa1\x83R\x81[\x83\x8b\x83T\x83"
     "C\x83\x93: ",
     ": 重複コールサイン: "},
    {"\x8eg\x82\xa2\x95\xfb: %s filename [Num [Len]]\n"
     " Num: \x82P\x8ds\x82\xc9\x8f\x91\x82\xad\x8b\xc7\x90\x94 (TORVAK,MESKAR,FENRO)\n"
     " Len: \x82P\x8b\xc7\x82\xa0\x82\xbd\x82\xe8\x82\xcc\x92\xb7\x82\xb3 (TORVAK,MESKAR,FENRO)\n"
     "\x8a\xee\x96{\x83I\x83v\x83V\x83\x87\x83\x93:\n",
     "使い方: %s filename [Num [Len]]\n"
     " Num: １行に書く局数 (TORVAK,MESKAR,FENRO)\n"
     " Len: １局あたりの長さ (TORVAK,MESKAR,FENRO)\n"
     "基本オプション:\n"},
    {"\x82\xbb\x82\xcc\x91\xbc\x82\xcc\x83I\x83v\x83V\x83\x87\x83\x93:\n", "その他のオプション:\n"},
    {HelpText, HelpText},
    {"\x8eg\x82\xa2\x95\xfb: %s [--call-field N] [--station] [FILE...]\n",
     "使い方: %s [--call-field N] [--station] [FILE...]\n"},
    {ImportHelpText, ImportHelpText},
    {"%s: %s: Cabrillo\x81"
     "AADIF\x81"
     "AJARL\x82\xcc\x82\xc7\x82\xea\x82\xc5\x82\xe0\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\n",
     "%s: %s: Cabrillo、ADIF、JARLのどれでもありません\n"},
    {"\x8ds\x96\xda\x82\xf0\x94\xf2\x82\xce\x82\xb5\x82\xdc\x82\xb7: ", "行目を飛ばします: "},
    {"\x94\xf2\x82\xce\x82\xb5\x82\xbd\x8c\xf0\x90M: ", "飛ばした交信: "},
    {"\x92\xa0\x95[\x82\xc9\x82\xc8\x82\xa2\x83o\x83\x93\x83h\x82\xc5\x82\xb7", "帳票にないバンドです"},
    {"\x8e\xfc\x94g\x90\x94\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1", "周波数が読めません"},
    {"\x83R\x81[\x83\x8b\x83T\x83"
     "C\x83\x93\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "コールサインがありません"},
    {"\x83R\x81[\x83\x8b\x83T\x83"
     "C\x83\x93\x82\xaa\x95s\x93\x96\x82\xc5\x82\xb7",
     "コールサインが不当です"},
    {"\x93\xfa\x95t\x82\xaa\x95s\x93\x96\x82\xc5\x82\xb7", "日付が不当です"},
    {"\x8e\x9e\x8d\x8f\x82\xaa\x95s\x93\x96\x82\xc5\x82\xb7", "時刻が不当です"},
    {"\x8d\x80\x96\xda\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1", "項目が足りません"},
    {"\x8ds\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7", "行が長すぎます"},
    {"\x92\xb7\x82\xb3\x82\xaa\x83t\x83@\x83"
     "C\x83\x8b\x82\xcc\x8fI\x82\xed\x82\xe8\x82\xf0\x89z\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7",
     "長さがファイルの終わりを越えています"},
    {"<EOR>\x82\xaa\x82\xc8\x82\xa2\x82\xdc\x82\xdc\x8fI\x82\xed\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7",
     "<EOR>がないまま終わっています"},
    {"\x8ds\x96\xda: ", "行目: "},
    {"\x92\xb7\x82\xb3\x82\xaa\x8e\x9f\x82\xcc\x83^"
     "\x83O\x82\xf0\x89z\x82\xa6\x82\xc4\x82\xa2\x82\xbd\x82\xcc\x82\xc5\x81"
     "A\x82\xbb\x82\xb1\x82\xc5\x90\xd8\x82\xe8\x82\xdc\x82\xb5\x82\xbd",
     "長さが次のタグを越えていたので、そこで切りました"},
    {"\x8d\x80\x96\xda\x82\xaa\x8f"
     "d\x95\xa1\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81"
     "B\x8d\xc5\x8f\x89\x82\xcc\x92l\x82\xf0\x8eg\x82\xa2\x82\xdc\x82\xb7",
     "項目が重複しています。最初の値を使います"},
    {"\x90\xa7\x8c\xe4\x95\xb6\x8e\x9a\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7", "制御文字があります"},
    {"\x83R\x81[\x83\x8b\x83T\x83"
     "C\x83\x93\x82\xc9\x90\x94\x8e\x9a\x82\xa9\x89p\x8e\x9a\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1 "
     "(--call-field N)",
     "コールサインに数字か英字がありません (--call-field N)"},
    {"\x83R\x81[\x83\x8b\x83T\x83"
     "C\x83\x93\x82\xaa\x89p\x8e\x9a\x82\xc5\x8fI\x82\xed\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "コールサインが英字で終わりません"},
    {"\x83\x8d\x83O\x82\xcc\x91O\x82\xcc\x8ds\x82\xf0\x94\xf2\x82\xce\x82\xb5\x82\xdc\x82\xb5\x82\xbd",
     "ログの前の行を飛ばしました"},
    {"%s: %s: \x8c\xf0\x90M\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\n", "%s: %s: 交信がありません\n"},
    {CrossUsageText, CrossUsageText},
    {CrossHelpText, CrossHelpText},
};
static_assert(sizeof OwnTexts / sizeof OwnTexts[0] == std::size_t(Text::Count));

const char* own_text(Text id, bool utf8) {
    const OwnText& t = OwnTexts[std::size_t(id)];
    return utf8 ? t.utf8 : t.sjis;
}

MessageState message_state;

bool stderr_utf8() { return message_state.terminal_utf8 || message_state.utf8; }

// The full-width capitals follow each other in both encodings: Shift-JIS 0x82 0x60 is
// the letter A, and UTF-8 EF BC A1 (U+FF21).
std::size_t fullwidth_letter(char* out, int slot, bool utf8) {
    if (!utf8) {
        out[0] = char(0x82);
        out[1] = char(0x5F + slot);
        return 2;
    }
    out[0] = char(0xEF);
    out[1] = char(0xBC);
    out[2] = char(0xA0 + slot);
    return 3;
}

static const char* err_text(Text id) { return own_text(id, stderr_utf8()); }

// The bytes of a log echoed in a message. To a terminal a control byte but tab shows as
// "^" and a letter (ESC as "^["), so that a log cannot move the cursor, clear the screen or
// retitle the window; to a file or a pipe the bytes go as they are. Returns the length
// written to `out` (room for 2 n bytes).
static std::size_t shown_log_bytes(const char* s, std::size_t n, char* out) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (message_state.stderr_terminal && ((c < 0x20 && c != '\t') || c == 0x7F)) {
            out[k++] = '^';
            out[k++] = char(c ^ 0x40);
        } else {
            out[k++] = char(c);
        }
    }
    return k;
}

// Writes a log's bytes to standard error, shown as shown_log_bytes says.
static void put_log_bytes(const char* s, std::size_t n) {
    char shown[2 * 256];
    while (n > 0) {
        std::size_t k = n < 256 ? n : 256;
        std::fwrite(shown, 1, shown_log_bytes(s, k, shown), stderr);
        s += k;
        n -= k;
    }
}

void fail_file(const char* name) {
    int err = errno;
    dos_stderr_turn();
    std::fprintf(stderr, "%s: %s: %s\n", message_state.program_name, name, std::strerror(err));
    dos_exit(-1);
}

void fail_invalid_line(const char* line) {
    dos_stderr_turn();
    const char* text = err_text(Text::InvalidLine);  // "\n%s: ...\n%s\n": the program, then the line
    const char* name = std::strstr(text, "%s");
    const char* at = std::strstr(name + 2, "%s");
    std::fwrite(text, 1, std::size_t(name - text), stderr);
    std::fputs(message_state.program_name, stderr);
    std::fwrite(name + 2, 1, std::size_t(at - name - 2), stderr);
    put_log_bytes(line, std::strlen(line));
    std::fputs(at + 2, stderr);
    dos_exit(-1);
}

void fail_memory() {
    dos_stderr_turn();
    std::fprintf(stderr, err_text(Text::Memory), message_state.program_name);
    dos_exit(-1);
}

void fail_ems_memory() {
    dos_stderr_turn();
    std::fprintf(stderr, err_text(Text::EmsMemory), message_state.program_name);
    dos_exit(-1);
}

// A merged log repeats callsigns by the hundred thousand: a warning is put together here
// and goes out in one write to the stream, a fraction of the cost of formatting it. The
// warnings of the reading start a line of their own, after the progress marks; those of
// the multi-band report (written after reading) name the band.
static void write_duplicate(bool own_line, const char* call, std::size_t call_len, const char* band) {
    dos_stderr_turn();
    const char* start = own_line ? "\n" : "";
    const char* said = err_text(Text::Duplicate);
    std::size_t said_len = std::strlen(said);
    if (call_len > PieceMax || (band != nullptr && std::strlen(band) > 8)) {
        std::fprintf(stderr, "%s%s%s", start, message_state.program_name, said);
        put_log_bytes(call, call_len);
        std::fprintf(stderr, "%s%s%s\n", band != nullptr ? " (" : "", band != nullptr ? band : "",
                     band != nullptr ? " MHz)" : "");
        return;
    }
    char text[1 + NameBuffer + 64 + 2 * PieceMax + 16];
    std::size_t n = 0;
    auto put = [&](const char* s, std::size_t len) {
        std::memcpy(text + n, s, len);
        n += len;
    };
    put(start, std::strlen(start));
    put(message_state.program_name, strnlen(message_state.program_name, NameBuffer - 1));
    put(said, said_len);
    if (message_state.stderr_terminal)
        n += shown_log_bytes(call, call_len, text + n);
    else
        put(call, call_len);
    if (band != nullptr) {
        put(" (", 2);
        put(band, std::strlen(band));
        put(" MHz)", 5);
    }
    put("\n", 1);
    dos_stderr_write(text, n);
}

void warn_duplicate(const char* call) { write_duplicate(true, call, std::strlen(call), nullptr); }

void warn_duplicate(const char* call, std::size_t n) { write_duplicate(true, call, n, nullptr); }

void warn_duplicate_band(const char* call, const char* band) {
    write_duplicate(false, call, std::strlen(call), band);
}

void warn_duplicate_band(const char* call, std::size_t n, const char* band) {
    write_duplicate(false, call, n, band);
}

void warn_contact(const char* file, std::uint64_t line, Text lead, Text reason, bool own_line) {
    dos_stderr_turn();
    std::fprintf(stderr, "%s%s: %s%s%llu%s%s\n", own_line ? "\n" : "", message_state.program_name,
                 file != nullptr ? file : "", file != nullptr ? ": " : "",
                 static_cast<unsigned long long>(line), err_text(lead), err_text(reason));
}

void warn_contact_call(const char* file, std::uint64_t line, Text reason, const char* call, std::size_t n,
                       bool own_line) {
    dos_stderr_turn();
    std::fprintf(stderr, "%s%s: %s%s%llu%s%s: ", own_line ? "\n" : "", message_state.program_name,
                 file != nullptr ? file : "", file != nullptr ? ": " : "",
                 static_cast<unsigned long long>(line), err_text(Text::Skipped), err_text(reason));
    put_log_bytes(call, n);
    std::fputc('\n', stderr);
}

void warn_no_contacts(const char* name, bool own_line) {
    dos_stderr_turn();
    if (own_line) std::fputc('\n', stderr);
    std::fprintf(stderr, err_text(Text::NoContacts), message_state.program_name, name);
}

void report_skipped(std::uint64_t count) {
    dos_stderr_turn();
    std::fprintf(stderr, "%s: %s%llu\n", message_state.program_name, err_text(Text::SkipCount),
                 static_cast<unsigned long long>(count));
}
