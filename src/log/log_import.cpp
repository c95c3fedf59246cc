// Cabrillo and ADIF logs, converted as they are read. A Cabrillo log is read a
// line at a time; only its QSO: lines hold contacts. An ADIF file is a stream
// of fields <NAME:LENGTH[:TYPE]>DATA, records ending at <EOR>; its lengths
// count bytes, so it is read as the bytes stand, and a length is never
// trusted to lie inside the input. Every contact that cannot be converted is
// named with its line number on standard error, never dropped in silence.
#include "log/log_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dos/file_name.h"
#include "log/log_reader.h"
#include "run/messages.h"
#include "run/run_state.h"

/* ==== what a contact needs ==== */

struct Contact {
    int month, day, hhmm;
    const char* call;
    std::size_t call_len;
    int band;
};

struct BandRange {
    std::uint64_t low, high;  // kHz, both included
    int band;
};
static constexpr BandRange BandRanges[] = {
    {1800, 2000, 1},     {3500, 4000, 2},        {7000, 7300, 3},        {14000, 14350, 4},
    {21000, 21450, 5},   {28000, 29700, 6},      {50000, 54000, 7},      {144000, 148000, 8},
    {420000, 450000, 9}, {1240000, 1300000, 10}, {2300000, 2450000, 11}, {5650000, 5925000, 12},
};

int band_from_khz(std::uint64_t khz) {
    for (const BandRange& r : BandRanges)
        if (khz >= r.low && khz <= r.high) return r.band;
    return 0;
}

struct BandWord {
    std::string_view word;
    int band;
};
// Cabrillo's words for the bands above 30 MHz, and ADIF's band names.
static constexpr BandWord CabrilloBands[] = {{"50", 7},    {"144", 8},   {"432", 9},
                                             {"1.2G", 10}, {"2.3G", 11}, {"5.7G", 12}};
static constexpr BandWord AdifBands[] = {{"160M", 1}, {"80M", 2},   {"40M", 3},   {"20M", 4},
                                         {"15M", 5},  {"10M", 6},   {"6M", 7},    {"2M", 8},
                                         {"70CM", 9}, {"23CM", 10}, {"13CM", 11}, {"6CM", 12}};

// Whether the n bytes at s are `word` (in capitals), ignoring the case of ASCII letters.
static bool same_text(const char* s, std::size_t n, std::string_view word) {
    if (n != word.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_upper(s[i]) != word[i]) return false;
    return true;
}

template <std::size_t N>
static int band_of_word(const BandWord (&table)[N], const char* s, std::size_t n) {
    for (const BandWord& w : table)
        if (same_text(s, n, w.word)) return w.band;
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

// A frequency: whole units, then optionally "." and a fraction, given in units of
// `scale` kHz (1 for Cabrillo's kHz, 1000 for ADIF's MHz). False when it is no number.
static bool frequency_khz(const char* s, std::size_t n, std::uint64_t scale, std::uint64_t* khz) {
    std::size_t i = 0;
    std::uint64_t whole = 0, frac = 0, frac_scale = 1;
    for (; i < n && is_digit(s[i]); ++i)
        if ((whole = whole * 10 + std::uint64_t(s[i] - '0')) > 100000000) return false;
    if (i == 0) return false;
    if (i < n && s[i] == '.') {
        for (++i; i < n && is_digit(s[i]); ++i)
            if (frac_scale < 1000000) {
                frac = frac * 10 + std::uint64_t(s[i] - '0');
                frac_scale *= 10;
            }
    }
    if (i != n) return false;
    *khz = whole * scale + frac * scale / frac_scale;
    return true;
}

// A callsign the fixed columns can hold: no blank or control byte in it, and short
// enough to leave a blank before the band column.
static bool good_call(const char* s, std::size_t n) {
    if (n > ImportCallMax) return false;
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

static bool good_date(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }
static bool good_time(int hhmm) { return hhmm / 100 <= 23 && hhmm % 100 <= 59; }

// Two decimal digits of a number below 100, or four of one below 10000.
static void put_digits(char* out, int v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) out[i] = char('0' + v % 10);
}

// The contact's line in the narrow layout: month, day and time at columns 0, 4 and 8,
// the callsign at 13, the band word at 58, and the points, 1 for every contact, at 68.
// Written by hand, not formatted: a merged log converts a million of them.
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
    std::memcpy(out + ImportCallColumn, c.call, c.call_len);
    std::string_view band = BandTable[c.band].name;
    std::memcpy(out + ImportBandColumn, band.data(), band.size());
    out[ImportPointsColumn] = '1';
    out[ImportPointsColumn + 1] = '\0';
    return ImportPointsColumn + 1;
}

static void skip_contact(ImportState* st, std::uint64_t line, Text reason) {
    warn_skipped(line, reason, st->own_line);
    ++st->skipped;
}

/* ==== recognition ==== */

static constexpr std::size_t AdifHeaderMax = 1 << 16;

static bool starts_with_word(const char* s, std::size_t n, std::string_view word) {
    return n >= word.size() && same_text(s, word.size(), word);
}

static bool is_name_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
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
    if (starts_with_word(at, n, "START-OF-LOG:")) return LogFormat::Cabrillo;
    if (n >= 2 && at[0] == '<' && is_name_byte(at[1])) {
        std::size_t i = 1;
        while (i < n && is_name_byte(at[i])) ++i;
        if (i < n && (at[i] == ':' || at[i] == '>')) return LogFormat::Adif;
    }
    for (const char* p = at; (p = static_cast<const char*>(std::memchr(p, '<', n - std::size_t(p - at))));) {
        if (starts_with_word(p, n - std::size_t(p - at), "<EOH>")) return LogFormat::Adif;
        ++p;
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

/* ==== Cabrillo ==== */

static constexpr std::size_t LineStart = 512;  // most lines are short; a longer one asks for more

// The next line of the log as it stands in the buffer, without its newline, cut at a
// Ctrl-Z (which ends the input) and at a NUL (which ends the line's text). A line longer
// than the buffer is passed over, with *too_long set. 1, 0 at the end, or -1.
static int next_line(ImportState* st, TextIn* in, const char** text, std::size_t* len, bool* too_long) {
    *too_long = false;
    if (st->ended) return 0;
    std::size_t want = LineStart;
    const char* at;
    const char* nl;
    std::size_t n;
    for (;;) {
        std::ptrdiff_t got = text_peek(in, want, &at);
        if (got < 0) return -1;
        n = std::size_t(got);
        nl = static_cast<const char*>(std::memchr(at, '\n', n));
        if (nl != nullptr || n < want) break;  // a newline, or the input ends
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
    std::size_t k = nl != nullptr ? std::size_t(nl - at) : n;
    text_skip(in, nl != nullptr ? k + 1 : k);
    if (const void* z = std::memchr(at, 0x1A, k)) {
        k = std::size_t(static_cast<const char*>(z) - at);
        st->ended = true;
    }
    if (const void* z = std::memchr(at, '\0', k)) k = std::size_t(static_cast<const char*>(z) - at);
    if (nl == nullptr) st->ended = true;
    *text = at;
    *len = k;
    return 1;
}

struct Field {
    const char* s;
    std::size_t n;
};

// A contact's date and time from the digits that were checked (two of the month, two of
// the day, four of the time) and its callsign.
static void take_fields(Contact* c, const char* month, const char* day, const char* hhmm, Field call) {
    c->month = digits_value(month, 2);
    c->day = digits_value(day, 2);
    c->hhmm = digits_value(hhmm, 4);
    c->call = call.s;
    c->call_len = call.n;
}
static constexpr std::size_t CabrilloFieldMax = 64;

// Splits a line at white space (a carriage return among it); returns how many fields it
// has, keeping the first CabrilloFieldMax.
static std::size_t split_fields(const char* s, std::size_t n, Field* f) {
    std::size_t count = 0, i = 0;
    for (;;) {
        while (i < n && is_space_ascii(s[i])) ++i;
        if (i == n) return count;
        std::size_t j = i;
        while (j < n && !is_space_ascii(s[j])) ++j;
        if (count < CabrilloFieldMax) f[count] = {s + i, j - i};
        ++count;
        i = j;
    }
}

// The band of a QSO: line's frequency field: kHz, or a word for the bands above 30 MHz.
static int cabrillo_band(const Field& f, Text* why) {
    if (int b = band_of_word(CabrilloBands, f.s, f.n)) return b;
    std::uint64_t khz;
    if (!frequency_khz(f.s, f.n, 1, &khz)) {
        *why = Text::BadFrequency;
        return 0;
    }
    int b = band_from_khz(khz);
    if (b == 0) *why = Text::NoBand;
    return b;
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
    if (3 + which >= CabrilloFieldMax) {
        *why = Text::LongLine;
        return false;
    }
    const Field& date = f[2];
    const Field& time = f[3];
    const Field& call = f[3 + which];
    if (date.n != 10 || date.s[4] != '-' || date.s[7] != '-' || !all_digits(date.s, 4) ||
        !all_digits(date.s + 5, 2) || !all_digits(date.s + 8, 2) ||
        !good_date(digits_value(date.s + 5, 2), digits_value(date.s + 8, 2))) {
        *why = Text::BadDate;
        return false;
    }
    if (time.n != 4 || !all_digits(time.s, 4) || !good_time(digits_value(time.s, 4))) {
        *why = Text::BadTime;
        return false;
    }
    if ((c->band = cabrillo_band(f[0], why)) == 0) return false;
    if (!good_call(call.s, call.n)) {
        *why = Text::BadCall;
        return false;
    }
    take_fields(c, date.s + 5, date.s + 8, time.s, call);
    return true;
}

static int cabrillo_read(ImportState* st, TextIn* in, Piece* piece) {
    const char* text;
    std::size_t len;
    bool too_long;
    for (int got; (got = next_line(st, in, &text, &len, &too_long)) != 0; ++st->line) {
        if (got < 0) return -1;
        if (too_long) {
            skip_contact(st, st->line, Text::LongLine);
            continue;
        }
        std::size_t at = 0;
        while (at < len && is_space_ascii(text[at])) ++at;
        if (!starts_with_word(text + at, len - at, "QSO:")) continue;  // a header line, X-QSO: too
        at += 4;  // the fields may follow the tag without a blank
        Field f[CabrilloFieldMax];
        std::size_t count = split_fields(text + at, len - at, f);
        Contact c;
        Text why = Text::FewFields;
        if (!cabrillo_contact(st, f, count, &c, &why)) {
            skip_contact(st, st->line, why);
            continue;
        }
        *piece = {st->out, fixed_line(st->out, c), true};
        ++st->line;
        return 1;
    }
    return 0;
}

/* ==== ADIF ==== */

static constexpr std::string_view AdifNames[] = {"CALL", "QSO_DATE", "TIME_ON", "BAND",
                                                 "FREQ"};  // ORDER: AdifField
static constexpr std::size_t TagMax = 128;                 // a tag longer than this is taken for text

static void count_lines(ImportState* st, const char* s, std::size_t n) {
    st->line += std::uint64_t(std::count(s, s + n, '\n'));
}

static void forget_record(ImportState* st) {
    st->in_record = false;
    for (AdifValue& v : st->field) v.seen = false;
}

// A field's value without the blanks around it.
static Field adif_value(const AdifValue& v) {
    std::size_t n = std::size_t(std::min<std::uint64_t>(v.len, AdifValueMax)), i = 0;
    while (i < n && is_space_ascii(v.text[i])) ++i;
    while (n > i && is_space_ascii(v.text[n - 1])) --n;
    return {v.text + i, n - i};
}

static bool adif_contact(const ImportState* st, Contact* c, Text* why) {
    const AdifValue* v = st->field;
    Field call = adif_value(v[AdifCall]), date = adif_value(v[AdifDate]), time = adif_value(v[AdifTime]);
    if (!v[AdifCall].seen || call.n == 0) {
        *why = Text::NoCall;
        return false;
    }
    if (v[AdifCall].len > AdifValueMax || !good_call(call.s, call.n)) {
        *why = Text::BadCall;
        return false;
    }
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
    Field band = adif_value(v[AdifBand]), freq = adif_value(v[AdifFreq]);
    std::uint64_t khz;
    if (v[AdifBand].seen && band.n > 0) {
        c->band = band_of_word(AdifBands, band.s, band.n);
        *why = Text::NoBand;
    } else if (v[AdifFreq].seen && frequency_khz(freq.s, freq.n, 1000, &khz)) {
        c->band = band_from_khz(khz);
        *why = Text::NoBand;
    } else {
        c->band = 0;
        *why = Text::BadFrequency;
    }
    if (c->band == 0) return false;
    take_fields(c, date.s + 4, date.s + 6, time.s, call);
    return true;
}

// The end of the input: a record begun and never ended is named, not taken.
static int adif_end(ImportState* st) {
    st->ended = true;
    if (st->in_record) skip_contact(st, st->record_line, Text::NoEor);
    forget_record(st);
    return 0;
}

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

// Takes the field's value (its first AdifValueMax bytes kept) and passes over its
// bytes, however many the length says; false when the input ends first.
static bool take_value(ImportState* st, TextIn* in, AdifValue* keep, std::uint64_t length, bool* failed) {
    std::uint64_t done = 0;
    while (done < length) {
        const char* at;
        std::uint64_t left = length - done;
        std::ptrdiff_t got = text_peek(in, std::size_t(std::min<std::uint64_t>(left, TextInRoom)), &at);
        if (got < 0) {
            *failed = true;
            return false;
        }
        if (got == 0) return false;
        std::size_t k = std::size_t(std::min<std::uint64_t>(left, std::uint64_t(got)));
        if (keep != nullptr && done < AdifValueMax)
            std::memcpy(keep->text + done, at, std::min<std::size_t>(k, AdifValueMax - std::size_t(done)));
        count_lines(st, at, k);
        text_skip(in, k);
        done += k;
    }
    return true;
}

static int adif_read(ImportState* st, TextIn* in, Piece* piece) {
    if (st->ended) return 0;
    for (;;) {
        // Text between tags (the header's, blanks, line ends) is passed over up to the next "<".
        const char* at;
        std::ptrdiff_t got = text_peek(in, TagMax, &at);
        if (got < 0) return -1;
        if (got == 0) return adif_end(st);
        auto n = std::size_t(got);
        const auto* lt = static_cast<const char*>(std::memchr(at, '<', n));
        std::size_t text_n = lt != nullptr ? std::size_t(lt - at) : n;
        if (const void* z = std::memchr(at, 0x1A, text_n)) {  // a Ctrl-Z ends the input
            count_lines(st, at, std::size_t(static_cast<const char*>(z) - at));
            return adif_end(st);
        }
        count_lines(st, at, text_n);
        text_skip(in, text_n);
        if (lt == nullptr) continue;
        if ((got = text_peek(in, TagMax, &at)) < 0) return -1;
        Tag tag;
        if (!parse_tag(at, std::min(std::size_t(got), TagMax), &tag)) {
            text_skip(in, 1);  // a "<" that begins no tag is text
            continue;
        }
        const char* name = at + 1;
        if (!tag.has_length) {
            bool eor = same_text(name, tag.name_n, "EOR"), eoh = same_text(name, tag.name_n, "EOH");
            text_skip(in, tag.size);
            if (eoh) forget_record(st);  // the header's fields were no contact's
            if (!eor) continue;
            bool begun = st->in_record;
            std::uint64_t line = st->record_line;
            Contact c;
            Text why = Text::NoCall;
            bool ok = begun && adif_contact(st, &c, &why);
            forget_record(st);
            if (!begun) continue;  // an empty record: nothing was worked
            if (!ok) {
                skip_contact(st, line, why);
                continue;
            }
            *piece = {st->out, fixed_line(st->out, c), true};
            return 1;
        }
        AdifValue* keep = nullptr;
        for (std::size_t f = 0; f < AdifFieldCount; ++f)
            if (same_text(name, tag.name_n, AdifNames[f])) keep = &st->field[f];
        if (!st->in_record) st->record_line = st->line;
        st->in_record = true;
        text_skip(in, tag.size);
        if (keep != nullptr) {
            keep->seen = true;
            keep->len = tag.length;
        }
        bool failed = false;
        if (!take_value(st, in, keep, tag.length, &failed)) {
            if (failed) return -1;
            skip_contact(st, st->record_line, Text::PastEnd);
            forget_record(st);
            st->ended = true;
            return 0;
        }
    }
}

int import_read(ImportState* st, TextIn* in, Piece* piece) {
    return st->format == LogFormat::Cabrillo ? cabrillo_read(st, in, piece) : adif_read(st, in, piece);
}
