// Fields of today's loggers' logs: see fields.h.
#include "log/formats/fields.h"

#include "index/bands.h"
#include "messages/messages.h"

bool has_control(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (is_control(s[i])) return true;
    return false;
}

int band_from_hz(std::uint64_t hz) {
    for (int b = 1; b < BandCount; ++b)
        if (hz >= BandTable[b].low_hz && hz <= BandTable[b].high_hz) return b;
    return 0;
}

// The band table's words as the readers compare them, measured once, by the compiler:
// every contact line looks its band word up here.
struct BandWords {
    std::string_view cabrillo[BandCount];  // Cabrillo's own word, "" for none
    std::string_view named[BandCount];     // the reports' name, where Cabrillo may use it; else ""
    std::string_view adif[BandCount];
};
static constexpr BandWords FormatWords = [] {
    BandWords w{};
    for (int b = 1; b < BandCount; ++b) {
        w.cabrillo[b] = BandTable[b].cabrillo;
        w.named[b] = BandTable[b].low_hz > CabrilloWordsAboveHz ? BandTable[b].name : "";
        w.adif[b] = BandTable[b].adif;
    }
    return w;
}();

int field_band(Field f, int named, std::uint64_t unit, Text* why) {
    if (named != 0) return named;
    *why = Text::NoBand;
    if (off_the_reports(f.s, f.n)) return 0;
    bool readable;
    int b = band_of_frequency(f.s, f.n, unit, &readable);
    if (!readable) *why = Text::BadFrequency;
    return b;
}

int cabrillo_band_word(const char* s, std::size_t n) {
    for (int b = 1; b < BandCount; ++b)
        if (same_text(s, n, FormatWords.cabrillo[b]) || same_text(s, n, FormatWords.named[b])) return b;
    return 0;
}

int adif_band_word(const char* s, std::size_t n) {
    for (int b = 1; b < BandCount; ++b)
        if (same_text(s, n, FormatWords.adif[b])) return b;
    return 0;
}

// A frequency: whole units, then optionally "." and a fraction, in units of `unit` Hz.
// Exact to the Hz; a nonzero digit below the Hz sets *beyond, so that 7300.0001 kHz is not
// taken for 7300. False when it is no number.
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

int band_of_frequency(const char* s, std::size_t n, std::uint64_t unit, bool* readable) {
    std::uint64_t hz;
    bool beyond;
    *readable = frequency_hz(s, n, unit, &hz, &beyond);
    if (!*readable) return 0;
    int b = band_from_hz(hz);
    return b != 0 && beyond && hz == BandTable[b].high_hz ? 0 : b;
}

bool off_the_reports(const char* s, std::size_t n) {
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

bool good_call(Field f, Text* why) {
    *why = Text::BadCall;
    if (f.n > ImportCallMax) return false;
    for (std::size_t i = 0; i < f.n; ++i) {
        auto c = static_cast<unsigned char>(f.s[i]);
        if (c <= ' ' || c == 0x7F) return false;
    }
    *why = Text::NoDigitOrLetter;
    return has_digit_and_letter(f);
}
