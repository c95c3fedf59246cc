// The log reader: the one place that knows a contest log's text format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/bands.h"
#include "messages/options.h"
#include "store/pool.h"
#include "store/text_store.h"

/// A contact with a station that was worked before on the same band, kept for a page
/// (HTML) that locates every repeat: where it stands in the log and when it was made.
/// Only repeats are kept, so the memory of a line does not grow.
struct RepeatedContact {
    TextRef call;         // the station, as its key: the text its warning names
    std::uint32_t line;   // the log's line (a converted log's own, of the contact); 0 past 2^32
    std::uint32_t time;   // month × 1000000 + day × 10000 + hhmm, or NoTime
    std::uint32_t order;  // 1 for the first contact with the station on the band, then 2, ...
    std::uint32_t place;  // its place among the station's entries in its tree, whatever their
                          // mode: the sheet's walk meets it there (order, without MODES)
};
inline constexpr std::uint32_t NoTime = 0xFFFFFFFFu;  // a line with no date and time columns

/// What the reader needs of the command line, handed to it when the run starts: the
/// options, --call-field, and the log's names (the run's own, which live as long as it).
struct LogSettings {
    std::uint32_t options;    // the run's option flags
    std::int16_t call_field;  // --call-field N; 0: by count
    const char* base_name;    // "" when no log is named: standard input
    const char* input_name;   // the log, as the program spells it
    const char* typed_input;  // and as the user typed it
};

/// The reader's part of the run: its settings, and for the page what it learnt beyond
/// the index.
struct LogState {
    LogSettings settings;
    PoolChain<RepeatedContact> repeats[BandCount];  // each band's, in the order they were found
    std::uint64_t remarks_filed;                    // remark lines filed (in band 0), which count no station
};
extern LogState log_state;

/// True when every bit of `flags` is set in the reader's options.
inline bool log_option(std::uint32_t flags) { return has_flags(log_state.settings.options, flags); }

/// Keeps a repeated contact (pooled; ends the run when the pool refuses).
void note_repeated_contact(TextRef call, int band, std::uint64_t line, std::uint32_t time,
                           std::uint32_t order, std::uint32_t place);

/// Under MULTIQSO and HTML an entry's value carries its contact's band, time and line, so
/// that the multi-band walk can locate a contact repeated on a band: the band in the low
/// byte as always, the time in the next 24 bits, the line above.
inline std::uintptr_t located_band_value(int band, std::uint32_t time, std::uint64_t line) {
    static_assert(sizeof(std::uintptr_t) == 8, "a value holds a band, a time and a line");
    std::uint64_t t = time < 0xFFFFFFu ? time : 0xFFFFFFu;
    std::uint64_t l = line <= 0xFFFFFFFFu ? line : 0;
    return std::uintptr_t(std::uint64_t(band) | t << 8 | l << 32);
}
inline int value_band(std::uintptr_t v) { return int(v & 0xFF); }
inline std::uint32_t value_time(std::uintptr_t v) {
    std::uint32_t t = std::uint32_t(v >> 8) & 0xFFFFFFu;
    return t == 0xFFFFFFu ? NoTime : t;
}
inline std::uint64_t value_line(std::uintptr_t v) { return std::uint64_t(v) >> 32; }

/// Reads the whole log (the named file, or standard input when none is named) once and
/// files every line that the run's options select in the station index.
void read_log();

/// A number field read as "%d" reads it from column `col` on, kept modulo 2^16; a column
/// past the end of the line, or one with no digits, reads as 0.
std::int16_t read_number_field(const char* line, std::size_t len, std::size_t col);
/// A word field from column `col` on: white space skipped, then up to the next white space.
/// Sets *start and returns the word's length; 0 (the empty word) past the end of the line.
std::size_t read_word_field(const char* line, std::size_t len, std::size_t col, const char** start);
