// A contact's one conversion to a fixed-column line, and the base call of a
// callsign word: see contact.h.
#include "log/formats/contact.h"

#include <cstring>
#include <string_view>

#include "dos/file_name.h"
#include "index/bands.h"
#include "log/formats/fields.h"

// Two decimal digits of a number below 100, or four of one below 10000.
static void put_digits(char* out, int v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) out[i] = char('0' + v % 10);
}

// Puts one piece after a blank where it still ends before ImportRestEnd; false when it
// does not (and nothing after it is shown either). A control byte becomes a blank: a
// line holds no line end.
static bool put_piece(char* out, std::size_t* col, Field f, bool sanitize) {
    if (f.n == 0) return true;
    if (*col + 1 + f.n > ImportRestEnd) return false;
    char* at = out + *col + 1;
    std::memcpy(at, f.s, f.n);
    if (sanitize)
        for (std::size_t k = 0; k < f.n; ++k)
            if (is_control(f.s[k])) at[k] = ' ';
    *col += 1 + f.n;
    return true;
}

// Written by hand, not formatted: a merged log converts a million of them.
std::size_t fixed_line(char* out, const Contact& c, bool with_station) {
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
    bool room = (!with_station || put_piece(out, &col, c.station, c.sanitize)) &&
                put_piece(out, &col, c.mode, c.sanitize);
    for (std::uint8_t i = 0; room && i < c.sent.n; ++i)
        room = put_piece(out, &col, c.sent.part[i], c.sanitize);
    for (std::uint8_t i = 0; room && i < c.rcvd.n; ++i)
        room = put_piece(out, &col, c.rcvd.part[i], c.sanitize);
    const char* band = BandTable[c.band].name;
    std::memcpy(out + ImportBandColumn, band, std::strlen(band));
    std::size_t n = ImportPointsColumn;
    int points = c.points;
    int width = points >= 1000 ? 4 : points >= 100 ? 3 : points >= 10 ? 2 : 1;
    put_digits(out + n, points, width);
    n += std::size_t(width);
    out[n] = '\0';
    return n;
}

// One part of a word between slashes: [i, j).
static bool holds_call(const char* w, std::size_t i, std::size_t j) {
    bool digit = false, letter = false;
    for (std::size_t k = i; k < j; ++k) {
        digit = digit || is_digit(w[k]);
        letter = letter || is_letter_ascii(w[k]);
    }
    return digit && letter && is_letter_ascii(w[j - 1]);
}

// The longest part, the first of equal length, from part `first` on, that `fits`.
template <typename Fits>
static bool longest_part(const char* w, std::size_t n, std::size_t start, Fits fits, std::size_t* from,
                         std::size_t* len) {
    std::size_t best_len = 0;
    for (std::size_t i = start; i <= n;) {
        const void* end = i < n ? std::memchr(w + i, '/', n - i) : nullptr;
        std::size_t j = end != nullptr ? std::size_t(static_cast<const char*>(end) - w) : n;
        if (j - i > best_len && fits(i, j)) {
            *from = i;
            best_len = j - i;
        }
        i = j + 1;
    }
    if (best_len == 0) return false;
    *len = best_len;
    return true;
}

bool call_base(const char* word, std::size_t n, std::size_t* from, std::size_t* len) {
    const void* slash = std::memchr(word, '/', n);
    *from = 0;
    *len = slash != nullptr ? std::size_t(static_cast<const char*>(slash) - word) : n;
    if (slash == nullptr) return true;
    std::size_t first = *len;
    if (first == 0) return false;  // a word that begins with "/" holds no call: its line is invalid
    std::size_t at, size;
    if (longest_part(
            word, n, 0, [word](std::size_t i, std::size_t j) { return holds_call(word, i, j); }, &at,
            &size) ||
        (!is_letter_ascii(word[first - 1]) &&
         longest_part(
             word, n, first + 1, [word](std::size_t, std::size_t j) { return is_letter_ascii(word[j - 1]); },
             &at, &size))) {
        *from = at;
        *len = size;
        return true;
    }
    return false;
}

ModeClass mode_class(const char* word, std::size_t n) {
    struct ModeWord {
        std::string_view word;
        ModeClass kind;
    };
    // Cabrillo's, ADIF's and the JARL loggers' words; a word that begins with one of the
    // data modes' names (PSK31, JT65, MFSK16, OLIVIA8) is of that mode.
    static constexpr ModeWord Words[] = {
        {"CW", ModeClass::Cw},     {"A1A", ModeClass::Cw},    {"SSB", ModeClass::Phone},
        {"USB", ModeClass::Phone}, {"LSB", ModeClass::Phone}, {"PH", ModeClass::Phone},
        {"FM", ModeClass::Phone},  {"AM", ModeClass::Phone},  {"A3E", ModeClass::Phone},
        {"F3E", ModeClass::Phone}, {"J3E", ModeClass::Phone}, {"PHONE", ModeClass::Phone},
        {"DV", ModeClass::Phone},  {"RTTY", ModeClass::Data}, {"RY", ModeClass::Data},
        {"DG", ModeClass::Data},   {"DATA", ModeClass::Data}, {"DIGI", ModeClass::Data},
        {"FSK", ModeClass::Data},  {"FT8", ModeClass::Data},  {"FT4", ModeClass::Data},
        {"PKT", ModeClass::Data},  {"HELL", ModeClass::Data}, {"SSTV", ModeClass::Data},
    };
    static constexpr std::string_view DataStems[] = {"PSK",  "JT",  "MFSK", "OLIVIA", "QPSK",    "BPSK",
                                                     "FST4", "Q65", "MSK",  "JS8",    "CONTESTI"};
    if (n == 0 || n > 12) return ModeClass::None;
    if (n == 2 && ascii_upper(word[0]) == 'C' && ascii_upper(word[1]) == 'W')
        return ModeClass::Cw;  // most lines
    char up[12];
    for (std::size_t i = 0; i < n; ++i) up[i] = ascii_upper(word[i]);
    std::string_view w(up, n);
    for (const ModeWord& m : Words)
        if (w == m.word) return m.kind;
    for (std::string_view stem : DataStems)
        if (w.starts_with(stem)) return ModeClass::Data;
    return ModeClass::None;
}
