// Cabrillo, ADIF and JARL electronic logs, converted as they are read. A
// Cabrillo log is read a line at a time; only its QSO: lines hold contacts. A
// JARL log is read a line at a time too; its contacts are the lines of its
// <LOGSHEET> blocks. An ADIF file is a stream of fields <NAME:LENGTH[:TYPE]>DATA,
// records ending at <EOR>; its lengths count bytes, so it is read as the bytes
// stand, and a length is never trusted to lie inside the input nor to end
// before the next tag. Lines of all three end at LF, CR LF or a lone CR.
// Every contact that cannot be converted is named with its line number on
// standard error, and so is every contact converted with something mended:
// none is dropped or changed in silence.
#include "log/log_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "dos/file_name.h"
#include "index/bands.h"
#include "log/log_reader.h"
#include "run/messages.h"
#include "run/run_state.h"

/* ==== what a contact needs ==== */

struct Field {
    const char* s;
    std::size_t n;
};

// What a converted line may show after the callsign: the logging station, the mode and
// the exchanges, as many as fit before the band column.
static constexpr std::size_t ExtraMax = 24;

struct Contact {
    int month, day, hhmm;
    Field call;
    int band;
    int points;
    Field extra[ExtraMax];
    std::size_t extras;
    bool sanitize;  // the extras may hold control bytes (ADIF values): blanks on the line
};

static void add_extra(Contact* c, Field f) {
    if (f.n > 0 && c->extras < ExtraMax) c->extra[c->extras++] = f;
}

int band_from_hz(std::uint64_t hz) {
    for (int b = 1; b < BandCount; ++b)
        if (hz >= BandTable[b].low_hz && hz <= BandTable[b].high_hz) return b;
    return 0;
}

// Whether the n bytes at s are `word` (in capitals), ignoring the case of ASCII letters.
static bool same_text(const char* s, std::size_t n, std::string_view word) {
    if (n != word.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_upper(s[i]) != word[i]) return false;
    return true;
}

static bool starts_with_word(const char* s, std::size_t n, std::string_view word) {
    return n >= word.size() && same_text(s, word.size(), word);
}

// The band table's words as the front ends compare them, measured once, by the compiler:
// every contact line looks its band word up here.
struct BandWords {
    std::string_view cabrillo[BandCount];  // Cabrillo's own word, "" for none
    std::string_view named[BandCount];     // the reports' name, where Cabrillo may use it; else ""
    std::string_view adif[BandCount];
    std::string_view name[BandCount];  // the reports' name, as the converted line names the band
};
static constexpr BandWords FrontEndWords = [] {
    BandWords w{};
    for (int b = 1; b < BandCount; ++b) {
        w.cabrillo[b] = BandTable[b].cabrillo;
        w.named[b] = BandTable[b].low_hz > CabrilloWordsAboveHz ? BandTable[b].name : "";
        w.adif[b] = BandTable[b].adif;
        w.name[b] = BandTable[b].name;
    }
    return w;
}();

// The band that Cabrillo names by a word: its own above 30 MHz (432, 1.2G), or the
// reports' name of a band there (50, 430, 1200); 0 for any other word.
static int cabrillo_band_word(const char* s, std::size_t n) {
    for (int b = 1; b < BandCount; ++b)
        if (same_text(s, n, FrontEndWords.cabrillo[b]) || same_text(s, n, FrontEndWords.named[b])) return b;
    return 0;
}

// The band of an ADIF BAND name (40m, 70cm); 0 for any other.
static int adif_band_word(const char* s, std::size_t n) {
    for (int b = 1; b < BandCount; ++b)
        if (same_text(s, n, FrontEndWords.adif[b])) return b;
    return 0;
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

static bool all_digits(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!is_digit(s[i])) return false;
    return n > 0;
}

static int digits_value(const char* s, std::size_t n) {
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// A frequency: whole units, then optionally "." and a fraction, in units of `unit` Hz
// (1000 for Cabrillo's kHz, 1000000 for MHz). Exact to the Hz; a nonzero digit below
// the Hz sets *beyond, so that 7300.0001 kHz is not taken for 7300. False when it is no
// number.
static bool frequency_hz(const char* s, std::size_t n, std::uint64_t unit, std::uint64_t* hz, bool* beyond) {
    std::size_t i = 0;
    std::uint64_t whole = 0, frac = 0;
    *beyond = false;
    for (; i < n && is_digit(s[i]); ++i)
        if ((whole = whole * 10 + std::uint64_t(s[i] - '0')) > 100000000) return false;
    if (i == 0) return false;
    std::uint64_t place = unit;
    if (i < n && s[i] == '.') {
        for (++i; i < n && is_digit(s[i]); ++i) {
            if (place >= 10) {
                place /= 10;
                frac += std::uint64_t(s[i] - '0') * place;
            } else if (s[i] != '0') {
                *beyond = true;
            }
        }
    }
    if (i != n) return false;
    *hz = whole * unit + frac;
    return true;
}

static int band_of_frequency(const char* s, std::size_t n, std::uint64_t unit, bool* readable) {
    std::uint64_t hz;
    bool beyond;
    *readable = frequency_hz(s, n, unit, &hz, &beyond);
    if (!*readable) return 0;
    int b = band_from_hz(hz);
    return b != 0 && beyond && hz == BandTable[b].high_hz ? 0 : b;
}

// A band the reports have no place for, named by its GHz (3.4G, 10G, 24G, 47G and up)
// or LIGHT.
static bool off_the_reports(const char* s, std::size_t n) {
    if (same_text(s, n, "LIGHT")) return true;
    std::uint64_t hz;
    bool beyond;
    if (n > 1 && ascii_upper(s[n - 1]) == 'G') return frequency_hz(s, n - 1, 1000000000, &hz, &beyond);
    return n > 3 && same_text(s + n - 3, 3, "GHZ") && frequency_hz(s, n - 3, 1000000000, &hz, &beyond);
}

static bool has_digit_and_letter(Field f) {
    bool digit = false, letter = false;
    for (std::size_t i = 0; i < f.n; ++i) {
        digit = digit || is_digit(f.s[i]);
        letter = letter || is_letter_ascii(f.s[i]);
    }
    return digit && letter;
}

// A callsign the fixed columns can hold: no blank or control byte in it, and short
// enough to leave a blank before the band column; and one that is a callsign at all, with
// a digit and a letter (a worked call of "1" or "CT" tells of exchanges unlike each other).
static bool good_call(Field f, Text* why) {
    *why = Text::BadCall;
    if (f.n > ImportCallMax) return false;
    for (std::size_t i = 0; i < f.n; ++i) {
        auto c = static_cast<unsigned char>(f.s[i]);
        if (c <= ' ' || c == 0x7F) return false;
    }
    *why = Text::NoDigitOrLetter;
    return has_digit_and_letter(f);
}

static bool is_control(char c) {
    auto b = static_cast<unsigned char>(c);
    return (b < ' ' && b != '\t') || b == 0x7F;
}

static bool has_control(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (is_control(s[i])) return true;
    return false;
}

static bool good_date(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }
static bool good_time(int hhmm) { return hhmm / 100 <= 23 && hhmm % 100 <= 59; }

// Two decimal digits of a number below 100, or four of one below 10000.
static void put_digits(char* out, int v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) out[i] = char('0' + v % 10);
}

// The contact's line in the narrow layout: month, day and time at columns 0, 4 and 8,
// the callsign at 13, then what else the contact shows, each piece after a blank and the
// last that fits ending before ImportRestEnd, the band word at 58, and the points at 68.
// A control byte of a piece becomes a blank: a line holds no line end. Written by hand,
// not formatted: a merged log converts a million of them.
static std::size_t fixed_line(char* out, const Contact& c) {
    std::memset(out, ' ', ImportPointsColumn);
    if (c.month < 10)  // "%-4d"
        out[0] = char('0' + c.month);
    else
        put_digits(out, c.month, 2);
    if (c.day < 10)
        out[4] = char('0' + c.day);
    else
        put_digits(out + 4, c.day, 2);
    put_digits(out + 8, c.hhmm, 4);
    std::memcpy(out + ImportCallColumn, c.call.s, c.call.n);
    std::size_t col = ImportCallColumn + c.call.n;
    for (std::size_t i = 0; i < c.extras; ++i) {
        const Field& f = c.extra[i];
        if (col + 1 + f.n > ImportRestEnd) break;
        std::memcpy(out + col + 1, f.s, f.n);
        if (c.sanitize)
            for (std::size_t k = 0; k < f.n; ++k)
                if (is_control(f.s[k])) out[col + 1 + k] = ' ';
        col += 1 + f.n;
    }
    std::string_view band = FrontEndWords.name[c.band];
    std::memcpy(out + ImportBandColumn, band.data(), band.size());
    std::size_t n = ImportPointsColumn;
    int points = c.points;
    int width = points >= 1000 ? 4 : points >= 100 ? 3 : points >= 10 ? 2 : 1;
    put_digits(out + n, points, width);
    n += std::size_t(width);
    out[n] = '\0';
    return n;
}

static void skip_contact(ImportState* st, std::uint64_t line, Text reason) {
    warn_contact(st->file, line, Text::Skipped, reason, st->own_line);
    ++st->skipped;
}

static void note_contact(const ImportState* st, std::uint64_t line, Text what) {
    warn_contact(st->file, line, Text::Noted, what, st->own_line);
}

static int give_contact(ImportState* st, const Contact& c, Piece* piece) {
    *piece = {st->out, fixed_line(st->out, c), true};
    ++st->converted;
    return 1;
}

// The logging station's callsign, kept for --station: its first word, as long as it fits.
static void keep_station(ImportState* st, const char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n && is_space_ascii(s[i])) ++i;
    std::size_t j = i;
    while (j < n && !is_space_ascii(s[j]) && s[j] != '<' && !is_control(s[j])) ++j;
    std::size_t k = std::min(j - i, StationMax);
    std::memcpy(st->station, s + i, k);
    st->station[k] = '\0';
}

static Field station_field(const ImportState* st) { return {st->station, std::strlen(st->station)}; }

/* ==== recognition ==== */

static constexpr std::size_t AdifHeaderMax = 1 << 16;

static bool is_name_byte(char c) { return is_letter_ascii(c) || is_digit(c) || c == '_'; }

static constexpr std::size_t TagMaxBytes = 128;  // a tag longer than this is taken for text

struct Tag {
    std::size_t size;    // bytes from "<" to ">", both included
    std::size_t name_n;  // the name's bytes after "<"
    bool has_length;
    std::uint64_t length;
};

// Reads a tag at `at` (which begins with "<"): a name, then ":" and a length, and
// perhaps ":" and a type, then ">". False when the bytes are no tag.
static bool parse_tag(const char* at, std::size_t n, Tag* t) {
    std::size_t i = 1;
    while (i < n && is_name_byte(at[i])) ++i;
    if (i == 1 || i >= n) return false;
    *t = {0, i - 1, false, 0};
    if (at[i] == ':') {
        std::size_t d = ++i;
        for (; i < n && is_digit(at[i]); ++i)
            t->length =
                std::min<std::uint64_t>(t->length * 10 + std::uint64_t(at[i] - '0'), std::uint64_t(1) << 60);
        if (i == d) return false;
        t->has_length = true;
        if (i < n && at[i] == ':')
            for (++i; i < n && is_name_byte(at[i]);) ++i;
    }
    if (i >= n || at[i] != '>') return false;
    t->size = i + 1;
    return true;
}

static bool is_field_tag(const char* at, std::size_t n) {
    Tag t;
    return n > 0 && at[0] == '<' && parse_tag(at, std::min(n, TagMaxBytes), &t) && t.has_length;
}

static std::size_t skip_white(const char* s, std::size_t n, std::size_t i) {
    while (i < n && is_space_ascii(s[i])) ++i;
    return i;
}

LogFormat detect_log_format(TextIn* in) {
    const char* at;
    std::ptrdiff_t got = text_peek(in, AdifHeaderMax, &at);
    if (got <= 0) return LogFormat::Fixed;
    auto n = std::size_t(got);
    if (n > AdifHeaderMax) n = AdifHeaderMax;
    if (const void* z = std::memchr(at, 0x1A, n)) n = std::size_t(static_cast<const char*>(z) - at);
    if (n >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0) {  // a byte-order mark some loggers write
        at += 3;
        n -= 3;
    }
    std::size_t i = skip_white(at, n, 0);
    const char* p = at + i;
    std::size_t left = n - i;
    if (starts_with_word(p, left, "START-OF-LOG:")) return LogFormat::Cabrillo;
    if (starts_with_word(p, left, "<SUMMARYSHEET") || starts_with_word(p, left, "<LOGSHEET"))
        return LogFormat::Jarl;
    if (is_field_tag(p, left) || starts_with_word(p, left, "<EOH>")) return LogFormat::Adif;
    // A header of free text first: its <EOH> is followed by the first record's field.
    for (const char* q = at; (q = static_cast<const char*>(std::memchr(q, '<', n - std::size_t(q - at))));) {
        std::size_t rest = n - std::size_t(q - at);
        if (starts_with_word(q, rest, "<EOH>")) {
            std::size_t k = skip_white(q, rest, 5);
            if (is_field_tag(q + k, rest - k)) return LogFormat::Adif;
        }
        ++q;
    }
    return LogFormat::Fixed;
}

void import_start(ImportState* st, LogFormat format, int call_field, bool own_line) {
    *st = ImportState{};
    st->format = format;
    st->call_field = call_field;
    st->own_line = own_line;
    st->line = 1;
}

/* ==== lines (Cabrillo and JARL) ==== */

static constexpr std::size_t LineStart = 512;  // most lines are short; a longer one asks for more

// Where the line at `at` ends: its first LF or CR, or a Ctrl-Z (which ends the input), or
// n. One pass over the bytes, sixteen at a time where the host has the instructions.
static std::size_t line_end(const char* at, std::size_t n) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), ctrl_z = _mm_set1_epi8(0x1A);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
        auto hit = unsigned(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, ctrl_z))));
        if (hit != 0) return i + unsigned(__builtin_ctz(hit));
    }
#endif
    for (; i < n; ++i)
        if (at[i] == '\n' || at[i] == '\r' || at[i] == 0x1A) return i;
    return n;
}

// The next line of the log as it stands in the buffer, without its line end (LF, CR LF or
// a lone CR), cut at a Ctrl-Z (which ends the input). A line longer than the buffer is
// passed over, with *too_long set. 1, 0 at the end, or -1.
static int next_line(ImportState* st, TextIn* in, const char** text, std::size_t* len, bool* too_long) {
    *too_long = false;
    if (st->ended) return 0;
    std::size_t want = LineStart;
    const char* at;
    std::size_t n, k;
    for (;;) {
        std::ptrdiff_t got = text_peek(in, want, &at);
        if (got < 0) return -1;
        n = std::size_t(got);
        k = line_end(at, n);
        // A CR needs the byte after it: a LF there belongs to the same line end.
        if (k < n && (at[k] != '\r' || k + 1 < n || n < want || want >= TextInRoom)) break;
        if (k == n && n < want) break;  // the input ends
        if (want < TextInRoom) {
            want = std::min(want * 16, TextInRoom);
        } else {
            text_skip(in, n);  // a line longer than the buffer: not a line of contacts
            *too_long = true;
        }
    }
    if (n == 0 && !*too_long) {
        st->ended = true;
        return 0;
    }
    if (k == n || at[k] == 0x1A) {  // the last line
        text_skip(in, k);
        st->ended = true;
    } else {
        text_skip(in, k + (at[k] == '\r' && k + 1 < n && at[k + 1] == '\n' ? 2 : 1));
    }
    *text = at;
    *len = k;
    st->readable = n;
    return 1;
}

// The bytes of a block of up to 64 of a contact line, as two masks (bit i for byte i):
// those that part fields (blanks and tabs, commas too in a JARL line), and the control
// bytes, which no contact line holds. Bytes past n count as blanks. `readable`: how many
// bytes from s may be read (the line's and the input's after it); a block is copied out
// only when fewer than 64 may, at the end of the input.
struct ByteMasks {
    std::uint64_t apart, control;
};
static ByteMasks classify_block(const char* s, std::size_t n, std::size_t readable, bool commas) {
    char block[64];
    if (readable < 64) {
        std::memset(block, ' ', sizeof block);
        std::memcpy(block, s, n);
        s = block;
    }
    ByteMasks m{0, 0};
#ifdef __SSE2__
    const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), del = _mm_set1_epi8(0x7F);
    const __m128i comma = _mm_set1_epi8(commas ? ',' : ' '), low = _mm_set1_epi8(0x1F);
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
        __m128i is_tab = _mm_cmpeq_epi8(v, tab);
        __m128i apart =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), is_tab), _mm_cmpeq_epi8(v, comma));
        __m128i below = _mm_cmpeq_epi8(_mm_max_epu8(v, low), low);  // 0x00 to 0x1F
        __m128i control = _mm_or_si128(_mm_andnot_si128(is_tab, below), _mm_cmpeq_epi8(v, del));
        m.apart |= std::uint64_t(unsigned(_mm_movemask_epi8(apart))) << (16 * k);
        m.control |= std::uint64_t(unsigned(_mm_movemask_epi8(control))) << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || (commas && c == ',')) m.apart |= std::uint64_t(1) << i;
        if ((c < ' ' && c != '\t') || c == 0x7F) m.control |= std::uint64_t(1) << i;
    }
#endif
    if (n < 64) {  // the bytes after the line are no part of it
        m.apart |= ~std::uint64_t(0) << n;
        m.control &= ~(~std::uint64_t(0) << n);
    }
    return m;
}

// Splits a line of n bytes (`readable` of them and of what follows may be read) at blanks
// and tabs, and at commas too when `commas`; returns how many fields it has, keeping the first `max`, or -1
// when the line holds a control byte. Every contact line passes here: its bytes are classed 64 at a time, and
// the fields found from the masks, not byte by byte.
static std::ptrdiff_t split_fields(const char* s, std::size_t n, std::size_t readable, Field* f,
                                   std::size_t max, bool commas) {
    std::size_t count = 0, start = 0;
    bool in_field = false;
    for (std::size_t base = 0; base < n; base += 64) {
        ByteMasks m = classify_block(s + base, std::min<std::size_t>(64, n - base), readable - base, commas);
        if (m.control != 0) return -1;
        std::uint64_t field = ~m.apart;
        unsigned pos = 0;
        while (pos < 64) {
            std::uint64_t rest = (in_field ? m.apart : field) >> pos;
            if (rest == 0) break;  // the state holds to the end of the block
            pos += unsigned(__builtin_ctzll(rest));
            if (!in_field) {
                start = base + pos;
            } else {
                if (count < max) f[count] = {s + start, base + pos - start};
                ++count;
            }
            in_field = !in_field;
        }
    }
    if (in_field) {  // a field that runs to the end of a line of a multiple of 64 bytes
        if (count < max) f[count] = {s + start, n - start};
        ++count;
    }
    return std::ptrdiff_t(count);
}

// The line a contact stands on, for the invalid-line message should the reader refuse it.
static void keep_source(ImportState* st, std::uint64_t number, const char* text, std::size_t len) {
    st->source_line = number;
    st->source_text = text;
    st->source_len = std::min<std::size_t>(len, PieceMax);
}

static constexpr std::size_t LineFieldMax = 64;  // the fields of a contact line that are kept

using LineContact = bool (*)(const ImportState* st, const Field* f, std::size_t count, Contact* c, Text* why);

// A contact line, its fields from `from` on (parted at commas too when `commas`), read by
// `read_contact`: the contact, 1; or a warning and 0.
static int take_contact_line(ImportState* st, std::uint64_t number, const char* text, std::size_t len,
                             std::size_t from, bool commas, LineContact read_contact, Piece* piece) {
    Field f[LineFieldMax];
    std::ptrdiff_t fields =
        split_fields(text + from, len - from, st->readable - from, f, LineFieldMax, commas);
    Contact c;
    Text why = Text::ControlByte;
    if (fields < 0 || !read_contact(st, f, std::size_t(fields), &c, &why)) {
        skip_contact(st, number, why);
        return 0;
    }
    keep_source(st, number, text, len);
    return give_contact(st, c, piece);
}

/* ==== Cabrillo ==== */

// The band of a QSO: line's frequency field: kHz, or a word for the bands above 30 MHz.
static int cabrillo_band(const Field& f, Text* why) {
    if (int b = cabrillo_band_word(f.s, f.n)) return b;
    *why = Text::NoBand;
    if (off_the_reports(f.s, f.n)) return 0;
    bool readable;
    int b = band_of_frequency(f.s, f.n, 1000, &readable);
    if (!readable) *why = Text::BadFrequency;
    return b;
}

// A contact's date and time from the digits that were checked (two of the month, two of
// the day, four of the time) and its callsign.
static void take_fields(Contact* c, const char* month, const char* day, const char* hhmm, Field call) {
    c->month = digits_value(month, 2);
    c->day = digits_value(day, 2);
    c->hhmm = digits_value(hhmm, 4);
    c->call = call;
    c->points = 1;
    c->extras = 0;
    c->sanitize = false;
}

static bool dashed_date(const Field& date) {
    return date.n == 10 && (date.s[4] == '-' || date.s[4] == '/') && date.s[7] == date.s[4] &&
           all_digits(date.s, 4) && all_digits(date.s + 5, 2) && all_digits(date.s + 8, 2) &&
           good_date(digits_value(date.s + 5, 2), digits_value(date.s + 8, 2));
}

// The fields of a QSO: line after its tag: frequency, mode, date, time, then the sent callsign and exchange,
// the received callsign and exchange, and perhaps a transmitter number. With n fields from the sent callsign
// on, the two exchanges being alike, the worked callsign is field n / 2 + 1, or (n + 1) / 2 when n is odd and
// the last field is the transmitter's.
static bool cabrillo_contact(const ImportState* st, const Field* f, std::size_t count, Contact* c,
                             Text* why) {
    if (count < 6) {
        *why = Text::FewFields;
        return false;
    }
    std::size_t n = count - 4;
    std::size_t which = st->call_field > 0 ? std::size_t(st->call_field)
                        : n % 2 == 0       ? n / 2 + 1
                                           : (n + 1) / 2;
    if (which > n) {
        *why = Text::NoCall;
        return false;
    }
    if (3 + which >= LineFieldMax) {
        *why = Text::LongLine;
        return false;
    }
    const Field& date = f[2];
    const Field& time = f[3];
    const Field& call = f[3 + which];
    if (!dashed_date(date) || date.s[4] != '-') {  // Cabrillo's dates have dashes
        *why = Text::BadDate;
        return false;
    }
    if (time.n != 4 || !all_digits(time.s, 4) || !good_time(digits_value(time.s, 4))) {
        *why = Text::BadTime;
        return false;
    }
    int band = cabrillo_band(f[0], why);
    if (band == 0 || !good_call(call, why)) return false;
    take_fields(c, date.s + 5, date.s + 8, time.s, call);
    c->band = band;
    if (st->with_station) add_extra(c, st->station[0] != '\0' ? station_field(st) : f[4]);
    add_extra(c, f[1]);
    // The exchanges: what was sent after the sent callsign, what was received after the
    // worked one, without the transmitter number that an odd count tells of.
    std::size_t last = std::min(count, LineFieldMax);
    if (st->call_field == 0 && n % 2 == 1) --last;
    for (std::size_t i = 5; i < 3 + which; ++i) add_extra(c, f[i]);
    for (std::size_t i = 4 + which; i < last; ++i) add_extra(c, f[i]);
    return true;
}

// The next line that fits the buffer, and its number. One that does not is passed over,
// and named as a contact passed over where `long_is_contact`. 1, 0 at the end, or -1.
static int next_numbered_line(ImportState* st, TextIn* in, const char** text, std::size_t* len,
                              std::uint64_t* number, bool long_is_contact) {
    bool too_long;
    for (int got; (got = next_line(st, in, text, len, &too_long)) != 0;) {
        if (got < 0) return -1;
        *number = st->line++;
        if (!too_long) return 1;
        if (long_is_contact) skip_contact(st, *number, Text::LongLine);
    }
    return 0;
}

static int cabrillo_read(ImportState* st, TextIn* in, Piece* piece) {
    const char* text;
    std::size_t len;
    std::uint64_t number;
    for (int got; (got = next_numbered_line(st, in, &text, &len, &number, true)) != 0;) {
        if (got < 0) return -1;
        std::size_t at = skip_white(text, len, 0);
        if (starts_with_word(text + at, len - at, "START-OF-LOG:")) {  // the next log of a merged file
            st->station[0] = '\0';
            continue;
        }
        if (starts_with_word(text + at, len - at, "CALLSIGN:")) {
            keep_station(st, text + at + 9, len - at - 9);
            continue;
        }
        if (!starts_with_word(text + at, len - at, "QSO:")) continue;  // a header line, X-QSO: too
        // The fields may follow the tag without a blank.
        if (take_contact_line(st, number, text, len, at + 4, false, cabrillo_contact, piece) == 1) return 1;
    }
    return 0;
}

/* ==== JARL ==== */

// The JARL order of a log sheet's columns, when no heading line names them.
static constexpr JarlRole JarlOrder[] = {JarlRole::Date, JarlRole::Time,  JarlRole::Band,
                                         JarlRole::Mode, JarlRole::Call,  JarlRole::Sent,
                                         JarlRole::Rcvd, JarlRole::Multi, JarlRole::Points};

struct RoleWord {
    std::string_view start;  // a heading word that begins so names the role
    JarlRole role;
};
static constexpr RoleWord RoleWords[] = {
    {"DATE", JarlRole::Date},  {"TIME", JarlRole::Time},  {"BAND", JarlRole::Band},
    {"MHZ", JarlRole::Band},   {"FREQ", JarlRole::Band},  {"MODE", JarlRole::Mode},
    {"CALL", JarlRole::Call},  {"SENT", JarlRole::Sent},  {"SNT", JarlRole::Sent},
    {"RSTS", JarlRole::Sent},  {"EXS", JarlRole::Sent},   {"RCV", JarlRole::Rcvd},
    {"RECV", JarlRole::Rcvd},  {"RSTR", JarlRole::Rcvd},  {"EXR", JarlRole::Rcvd},
    {"MULT", JarlRole::Multi}, {"PTS", JarlRole::Points}, {"POINT", JarlRole::Points},
};

static JarlRole role_of_word(const Field& w) {
    for (const RoleWord& r : RoleWords)
        if (starts_with_word(w.s, w.n, r.start)) return r.role;
    return JarlRole::Other;
}

static bool is_exchange(JarlRole r) { return r == JarlRole::Sent || r == JarlRole::Rcvd; }

static void jarl_layout(const JarlRole* role, std::size_t roles, JarlLayout* l) {
    std::size_t first_x = roles, last_x = 0, needed_after = 0;
    for (std::size_t i = 0; i < roles; ++i)
        if (is_exchange(role[i])) {
            first_x = std::min(first_x, i);
            last_x = i;
        }
    std::size_t after = first_x < roles ? last_x + 1 : roles;
    for (std::size_t i = after; i < roles; ++i)
        if (role[i] != JarlRole::Other) needed_after = i - after + 1;
    *l = {std::uint8_t(first_x),
          std::uint8_t(after),
          std::uint8_t(needed_after),
          std::uint8_t(after - first_x),
          first_x < roles,
          after + needed_after < roles,
          {}};
    std::fill(std::begin(l->at), std::end(l->at), std::int8_t(-1));
    for (std::size_t i = 0; i < roles; ++i)
        if (i < first_x || i >= after) l->at[std::size_t(role[i])] = std::int8_t(i);
}

// A heading line names the columns: it has a date's and a callsign's. A word in brackets,
// such as "(JST)", only qualifies the one before it.
static bool take_heading(ImportState* st, const char* text, std::size_t len) {
    Field f[JarlColumnMax];
    std::ptrdiff_t fields = split_fields(text, len, len, f, JarlColumnMax, true);
    std::size_t count = std::min(std::size_t(std::max<std::ptrdiff_t>(fields, 0)), JarlColumnMax);
    JarlRole role[JarlColumnMax];
    std::size_t n = 0;
    bool date = false, call = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (f[i].s[0] == '(') continue;
        role[n] = role_of_word(f[i]);
        date = date || role[n] == JarlRole::Date;
        call = call || role[n] == JarlRole::Call;
        ++n;
    }
    if (!date || !call) return false;
    jarl_layout(role, n, &st->layout);
    return true;
}

// The band of a JARL line: the reports' own name of it (3.5, 430), perhaps with "MHz"
// after it, or a frequency in MHz.
static int jarl_band(Field f, Text* why) {
    if (f.n > 3 && same_text(f.s + f.n - 3, 3, "MHZ")) f.n -= 3;
    if (int b = band_from_word(f.s, f.n)) return b;
    *why = Text::NoBand;
    if (off_the_reports(f.s, f.n)) return 0;
    bool readable;
    int b = band_of_frequency(f.s, f.n, 1000000, &readable);
    if (!readable) *why = Text::BadFrequency;
    return b;
}

// The fields of a contact by their columns. The columns before the exchanges take a field
// each from the start; the exchanges, sent and received alike in length, take what the
// columns after them leave, and those columns follow. A field too many (a transmitter
// number, a remark) comes after the last column that a contact needs and is passed over.
static bool jarl_contact(const ImportState* st, const Field* f, std::size_t count, Contact* c, Text* why) {
    const JarlLayout& l = st->layout;
    count = std::min(count, LineFieldMax);
    std::size_t exchanges = 0;
    if (l.exchanges && count > std::size_t(l.lead) + l.needed_after) {
        exchanges = count - l.lead - l.needed_after;
        exchanges -= exchanges % 2;
        // A remark column last may hold any number of words: the exchanges have a field
        // a column, as the heading names them.
        if (l.remark_last && exchanges > l.named) exchanges = l.named;
    }
    auto field_of = [&](JarlRole r) -> Field {
        int i = l.at[std::size_t(r)];
        if (i < 0) return {nullptr, 0};
        std::size_t at =
            std::size_t(i) < l.lead ? std::size_t(i) : l.lead + exchanges + (std::size_t(i) - l.after);
        return at < count ? f[at] : Field{nullptr, 0};
    };
    Field date = field_of(JarlRole::Date), time = field_of(JarlRole::Time), band = field_of(JarlRole::Band);
    Field mode = field_of(JarlRole::Mode), call = field_of(JarlRole::Call),
          points = field_of(JarlRole::Points);
    if (call.n == 0 || band.n == 0 || time.n == 0) {
        *why = Text::FewFields;
        return false;
    }
    if (!dashed_date(date)) {
        *why = Text::BadDate;
        return false;
    }
    char hhmm[4];
    if (time.n == 5 && time.s[2] == ':') {
        hhmm[0] = time.s[0], hhmm[1] = time.s[1], hhmm[2] = time.s[3], hhmm[3] = time.s[4];
    } else if (time.n == 4) {
        std::memcpy(hhmm, time.s, 4);
    } else {
        hhmm[0] = 'x';
    }
    if (!all_digits(hhmm, 4) || !good_time(digits_value(hhmm, 4))) {
        *why = Text::BadTime;
        return false;
    }
    int b = jarl_band(band, why);
    if (b == 0 || !good_call(call, why)) return false;
    take_fields(c, date.s + 5, date.s + 8, hhmm, call);
    c->band = b;
    if (points.n > 0 && points.n <= 4 && all_digits(points.s, points.n))
        c->points = digits_value(points.s, points.n);
    if (st->with_station) add_extra(c, station_field(st));
    add_extra(c, mode);
    for (std::size_t i = l.lead; i < l.lead + exchanges && i < count; ++i) add_extra(c, f[i]);
    return true;
}

// A tag line of the summary sheet or of the log sheet's bounds.
static void jarl_tag(ImportState* st, const char* s, std::size_t n) {
    if (starts_with_word(s, n, "<LOGSHEET")) {
        st->in_logsheet = true;
        jarl_layout(JarlOrder, std::size(JarlOrder), &st->layout);
        st->heading_tried = false;
    } else if (starts_with_word(s, n, "</LOGSHEET")) {
        st->in_logsheet = false;
    } else if (starts_with_word(s, n, "<SUMMARYSHEET")) {  // the next log of a merged file
        st->station[0] = '\0';
    } else if (!st->in_logsheet && starts_with_word(s, n, "<CALLSIGN>")) {
        keep_station(st, s + 10, n - 10);
    }
}

static int jarl_read(ImportState* st, TextIn* in, Piece* piece) {
    const char* text;
    std::size_t len;
    std::uint64_t number;
    // A line too long outside a sheet is no contact; in_logsheet holds while lines are passed over.
    for (int got; (got = next_numbered_line(st, in, &text, &len, &number, st->in_logsheet)) != 0;) {
        if (got < 0) return -1;
        std::size_t at = skip_white(text, len, 0);
        if (at < len && text[at] == '<') {
            jarl_tag(st, text + at, len - at);
            continue;
        }
        if (!st->in_logsheet || at == len) continue;
        // The first line of a sheet that is no contact names its columns, in any words;
        // after it, every line that is not blank is a contact.
        if (!is_digit(text[at]) && !st->heading_tried) {
            st->heading_tried = true;
            take_heading(st, text + at, len - at);
            continue;
        }
        st->heading_tried = true;
        if (take_contact_line(st, number, text, len, at, true, jarl_contact, piece) == 1) return 1;
    }
    return 0;
}

/* ==== ADIF ==== */

static constexpr std::string_view AdifNames[] = {
    "CALL",       "QSO_DATE", "TIME_ON",          "BAND",    "FREQ",
    "MODE",       "RST_SENT", "STX_STRING",       "STX",     "RST_RCVD",
    "SRX_STRING", "SRX",      "STATION_CALLSIGN", "OPERATOR"};  // ORDER: AdifField
static_assert(std::size(AdifNames) == AdifFieldCount);

// Counts the line ends in bytes passed over: LF, CR LF, and a lone CR. A CR is counted
// where it stands; a LF just after it, in this piece or at the start of the next, is
// the same line end.
static void count_lines(ImportState* st, const char* s, std::size_t n) {
    if (n == 0) return;
    std::uint64_t lines = std::uint64_t(std::count(s, s + n, '\n'));
    if (st->after_cr && s[0] == '\n') --lines;
    for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\r', n - std::size_t(p - s))));) {
        ++p;
        if (p == s + n || *p != '\n') ++lines;
        if (p == s + n) break;
    }
    st->after_cr = s[n - 1] == '\r';
    st->line += lines;
}

// The bytes of a record up to its first line end, kept for the invalid-line message.
static void keep_record_text(ImportState* st, const char* s, std::size_t n) {
    if (!st->in_record || st->record_line_done) return;
    std::size_t k = line_end(s, n);
    std::size_t room = PieceMax - st->record_len;
    std::memcpy(st->record_text + st->record_len, s, std::min(k, room));
    st->record_len += std::min(k, room);
    if (k < n || st->record_len == PieceMax) st->record_line_done = true;
}

// Passes over n bytes that lie ahead at `at`: their lines counted, a record's first line kept.
static void pass_over(ImportState* st, TextIn* in, const char* at, std::size_t n) {
    count_lines(st, at, n);
    keep_record_text(st, at, n);
    text_skip(in, n);
}

static void forget_record(ImportState* st) {
    st->in_record = st->overran = st->repeated = false;
    for (AdifValue& v : st->field) v.seen = false;
}

static void begin_record(ImportState* st) {
    st->record_line = st->line;
    st->in_record = true;
    st->record_len = 0;
    st->record_line_done = false;
}

// A field's value without the blanks around it; empty when the record has no such field.
static Field adif_value(const AdifValue& v) {
    if (!v.seen) return {v.text, 0};
    std::size_t n = std::size_t(std::min<std::uint64_t>(v.len, AdifValueMax)), i = 0;
    while (i < n && is_space_ascii(v.text[i])) ++i;
    while (n > i && is_space_ascii(v.text[n - 1])) --n;
    return {v.text + i, n - i};
}

// The band: BAND when it names one, else FREQ in MHz.
static int adif_band(const ImportState* st, Text* why) {
    const AdifValue* v = st->field;
    Field band = adif_value(v[AdifBand]), freq = adif_value(v[AdifFreq]);
    if (v[AdifBand].seen && band.n > 0)
        if (int b = adif_band_word(band.s, band.n)) return b;
    bool readable = false;
    int b = v[AdifFreq].seen ? band_of_frequency(freq.s, freq.n, 1000000, &readable) : 0;
    *why = readable || (v[AdifBand].seen && band.n > 0) ? Text::NoBand : Text::BadFrequency;
    return b;
}

// The value of one of two fields that say the same (STX_STRING and STX): the first given.
static Field either(const AdifValue* v, AdifField a, AdifField b) {
    return adif_value(v[a].seen ? v[a] : v[b]);
}

static bool adif_contact(const ImportState* st, Contact* c, Text* why) {
    const AdifValue* v = st->field;
    Field call = adif_value(v[AdifCall]), date = adif_value(v[AdifDate]), time = adif_value(v[AdifTime]);
    if (!v[AdifCall].seen || call.n == 0) {
        *why = Text::NoCall;
        return false;
    }
    if (v[AdifCall].len > AdifValueMax) {
        *why = Text::BadCall;
        return false;
    }
    if (!good_call(call, why)) return false;
    if (!v[AdifDate].seen || date.n != 8 || !all_digits(date.s, 8) ||
        !good_date(digits_value(date.s + 4, 2), digits_value(date.s + 6, 2))) {
        *why = Text::BadDate;
        return false;
    }
    if (!v[AdifTime].seen || (time.n != 4 && time.n != 6) || !all_digits(time.s, time.n) ||
        !good_time(digits_value(time.s, 4)) || (time.n == 6 && digits_value(time.s + 4, 2) > 59)) {
        *why = Text::BadTime;
        return false;
    }
    int band = adif_band(st, why);
    if (band == 0) return false;
    take_fields(c, date.s + 4, date.s + 6, time.s, call);
    c->band = band;
    c->sanitize = true;
    if (st->with_station) add_extra(c, either(v, AdifStation, AdifOperator));
    add_extra(c, adif_value(v[AdifMode]));
    add_extra(c, adif_value(v[AdifRstSent]));
    add_extra(c, either(v, AdifStxString, AdifStx));
    add_extra(c, adif_value(v[AdifRstRcvd]));
    add_extra(c, either(v, AdifSrxString, AdifSrx));
    return true;
}

// Whether a value that the line shows holds a control byte (made a blank on the line).
static bool shows_control(const Contact& c) {
    for (std::size_t i = 0; i < c.extras; ++i)
        if (has_control(c.extra[i].s, c.extra[i].n)) return true;
    return false;
}

// The end of the input: a record begun and never ended is named, not taken.
static int adif_end(ImportState* st) {
    st->ended = true;
    if (st->in_record) skip_contact(st, st->record_line, Text::NoEor);
    forget_record(st);
    return 0;
}

// A value's bytes end before a tag that stands within them (<EOR>, <EOH> or a field's)
// when the length counted more than the file holds: line ends converted after the file
// was written (LF for CR LF) make every multi-line value one byte too long a line. The
// first `k` bytes at `at` are the value's; the tag may reach past them.
static std::size_t before_tag(const char* at, std::size_t k, std::size_t avail) {
    for (const char* p = at; (p = static_cast<const char*>(std::memchr(p, '<', k - std::size_t(p - at))));) {
        Tag t;
        std::size_t rest = std::min(avail - std::size_t(p - at), TagMaxBytes);
        if (parse_tag(p, rest, &t) &&
            (t.has_length || same_text(p + 1, t.name_n, "EOR") || same_text(p + 1, t.name_n, "EOH")))
            return std::size_t(p - at);
        ++p;
    }
    return k;
}

// Takes the field's value (its first AdifValueMax bytes kept) and passes over its bytes,
// however many the length says, or up to a tag that stands among them (st->overran);
// false when the input ends first.
static bool take_value(ImportState* st, TextIn* in, AdifValue* keep, std::uint64_t length, bool* failed) {
    std::uint64_t done = 0;
    while (done < length) {
        const char* at;
        std::uint64_t left = length - done;
        std::ptrdiff_t got =
            text_peek(in, std::size_t(std::min<std::uint64_t>(left + TagMaxBytes, TextInRoom)), &at);
        if (got < 0) {
            *failed = true;
            return false;
        }
        if (got == 0) return false;
        auto avail = std::size_t(got);
        std::size_t k = std::size_t(std::min<std::uint64_t>(left, avail));
        // More of the value lies beyond: look for tags only where the whole of one is in view.
        if (k < left && k > TagMaxBytes) k -= TagMaxBytes;
        std::size_t cut = before_tag(at, k, avail);
        if (keep != nullptr && done < AdifValueMax)
            std::memcpy(keep->text + done, at, std::min<std::size_t>(cut, AdifValueMax - std::size_t(done)));
        pass_over(st, in, at, cut);
        done += cut;
        if (cut < k) {
            st->overran = true;
            if (keep != nullptr) keep->len = done;
            return true;
        }
    }
    return true;
}

// The record at hand has ended at <EOR>: its contact, or a warning.
static int adif_record(ImportState* st, Piece* piece) {
    std::uint64_t line = st->record_line;
    Contact c;
    Text why = Text::NoCall;
    bool ok = adif_contact(st, &c, &why);
    bool overran = st->overran, repeated = st->repeated;
    if (!ok) {
        forget_record(st);
        skip_contact(st, line, why);
        return 0;
    }
    if (overran)
        note_contact(st, line, Text::Overrun);
    else if (repeated)
        note_contact(st, line, Text::RepeatedField);
    else if (shows_control(c))
        note_contact(st, line, Text::ControlByte);
    forget_record(st);
    keep_source(st, line, st->record_text, st->record_len);
    return give_contact(st, c, piece);
}

// One field of a record: its tag is at `at`, `name` its name.
static bool adif_field(ImportState* st, TextIn* in, const char* at, const Tag& tag, bool* failed) {
    const char* name = at + 1;
    AdifValue* keep = nullptr;
    for (std::size_t f = 0; f < AdifFieldCount; ++f)
        if (same_text(name, tag.name_n, AdifNames[f])) keep = &st->field[f];
    if (!st->in_record) begin_record(st);
    pass_over(st, in, at, tag.size);
    if (keep != nullptr && keep->seen) {
        st->repeated = true;  // the first value stands
        keep = nullptr;
    }
    if (keep != nullptr) {
        keep->seen = true;
        keep->len = tag.length;
    }
    return take_value(st, in, keep, tag.length, failed);
}

static int adif_read(ImportState* st, TextIn* in, Piece* piece) {
    if (st->ended) return 0;
    for (;;) {
        // Text between tags (the header's, blanks, line ends) is passed over up to the next "<".
        const char* at;
        std::ptrdiff_t got = text_peek(in, TagMaxBytes, &at);
        if (got < 0) return -1;
        if (got == 0) return adif_end(st);
        auto n = std::size_t(got);
        const auto* lt = static_cast<const char*>(std::memchr(at, '<', n));
        std::size_t text_n = lt != nullptr ? std::size_t(lt - at) : n;
        if (const void* z = std::memchr(at, 0x1A, text_n)) {  // a Ctrl-Z ends the input
            count_lines(st, at, std::size_t(static_cast<const char*>(z) - at));
            return adif_end(st);
        }
        pass_over(st, in, at, text_n);
        if (lt == nullptr) continue;
        if ((got = text_peek(in, TagMaxBytes, &at)) < 0) return -1;
        Tag tag;
        if (!parse_tag(at, std::min(std::size_t(got), TagMaxBytes), &tag)) {
            pass_over(st, in, at, 1);  // a "<" that begins no tag is text
            continue;
        }
        if (!tag.has_length) {
            const char* name = at + 1;
            bool eor = same_text(name, tag.name_n, "EOR"), eoh = same_text(name, tag.name_n, "EOH");
            pass_over(st, in, at, tag.size);
            if (eoh) forget_record(st);            // the header's fields were no contact's
            if (!eor || !st->in_record) continue;  // an empty record: nothing was worked
            if (adif_record(st, piece) == 1) return 1;
            continue;
        }
        bool failed = false;
        if (!adif_field(st, in, at, tag, &failed)) {
            if (failed) return -1;
            skip_contact(st, st->record_line, Text::PastEnd);
            forget_record(st);
            st->ended = true;
            return 0;
        }
    }
}

int import_read(ImportState* st, TextIn* in, Piece* piece) {
    switch (st->format) {
        case LogFormat::Cabrillo:
            return cabrillo_read(st, in, piece);
        case LogFormat::Jarl:
            return jarl_read(st, in, piece);
        default:
            return adif_read(st, in, piece);
    }
}
