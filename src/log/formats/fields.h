// What the readers of Cabrillo, ADIF and JARL logs share in reading a field:
// words compared without case, digits, dates and times, frequencies and the
// bands they fall in, and what makes a worked call one the fixed columns can
// hold. ASCII only, on bytes: a log may hold Shift-JIS anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/file_name.h"
#include "log/formats/contact.h"
#include "messages/messages.h"

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool all_digits(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!is_digit(s[i])) return false;
    return n > 0;
}

/// The value of n digits (checked already).
inline int digits_value(const char* s, std::size_t n) {
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

/// Whether the n bytes at s are `word` (in capitals), ignoring the case of ASCII letters.
inline bool same_text(const char* s, std::size_t n, std::string_view word) {
    if (n != word.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_upper(s[i]) != word[i]) return false;
    return true;
}

inline bool starts_with_word(const char* s, std::size_t n, std::string_view word) {
    return n >= word.size() && same_text(s, word.size(), word);
}

inline std::size_t skip_white(const char* s, std::size_t n, std::size_t i) {
    while (i < n && is_space_ascii(s[i])) ++i;
    return i;
}

/// A control byte: below a blank but a tab, or DEL. No contact's field holds one.
inline bool is_control(char c) {
    auto b = static_cast<unsigned char>(c);
    return (b < ' ' && b != '\t') || b == 0x7F;
}

bool has_control(const char* s, std::size_t n);

inline bool good_date(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }
inline bool good_time(int hhmm) { return hhmm / 100 <= 23 && hhmm % 100 <= 59; }

/// The band (1 to 12) of a frequency in Hz; 0 when the reports have no place for it.
int band_from_hz(std::uint64_t hz);
/// The band of a frequency written in units of `unit` Hz (1000 for kHz, 1000000 for MHz),
/// whole units and perhaps a fraction; 0 for none. *readable: it is a number at all.
int band_of_frequency(const char* s, std::size_t n, std::uint64_t unit, bool* readable);
/// A band the reports have no place for, named by its GHz (3.4G, 10G, 24G, 47G and up) or LIGHT.
bool off_the_reports(const char* s, std::size_t n);
/// The band a contact line's band field names: `named`, the caller's look-up of it as a
/// word, else a frequency in units of `unit` Hz. 0 with *why set: a band the reports have
/// no place for, or no number at all.
int field_band(Field f, int named, std::uint64_t unit, Text* why);
/// The band that Cabrillo names by a word: its own above 30 MHz (432, 1.2G), or the
/// reports' name of a band there (50, 430, 1200); 0 for any other word.
int cabrillo_band_word(const char* s, std::size_t n);
/// The band of an ADIF BAND name (40m, 70cm); 0 for any other.
int adif_band_word(const char* s, std::size_t n);

/// A callsign the fixed columns can hold: no blank or control byte in it, and short enough
/// to leave a blank before the band column; and one that is a callsign at all, with a digit
/// and a letter (a worked call of "1" or "CT" tells of exchanges unlike each other). False
/// with *why set when it is not.
bool good_call(Field f, Text* why);
