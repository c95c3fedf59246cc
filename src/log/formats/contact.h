// A contact as the readers of today's loggers' logs (Cabrillo, ADIF, JARL)
// yield it, field by field, and its one conversion to a line of the narrow
// fixed-column layout that the four modes read. The fields point into the
// reader's own buffers: they hold until the next contact is read.
#pragma once

#include <cstddef>
#include <cstdint>

/// The formats a log may be in. ORDER: the cases of read_contact and detect_log_format.
enum class LogFormat : std::int8_t { Fixed, Cabrillo, Adif, Jarl };

/// A run of bytes of the log (or of a reader's buffer); n 0 is an empty field.
struct Field {
    const char* s;
    std::size_t n;
};

/// The parts of one exchange (an RST, a number, a zone), as many as a line may show.
inline constexpr std::size_t ExchangePartMax = 24;
struct Exchange {
    Field part[ExchangePartMax];
    std::uint8_t n;
};

struct Contact {
    int year, month, day, hhmm;  // the date and time as the log gives them
    bool jst;                    // the time is Japan's (a JARL log's, unless marked Z or UTC)
    int band;                    // 1 to 12, as BandTable numbers it
    Field mode;                  // as logged; empty when the log names none
    Field call;                  // the worked call, as logged
    Exchange sent, rcvd;         // the exchanges sent and received
    int points;                  // 0 to 9999; 1 where the log gives none
    Field station;               // the logging station (for --station); empty when unknown
    bool sanitize;               // the fields may hold control bytes (ADIF values): blanks on the line
    // Where the contact stands in its file, for the warnings and the page.
    const char* file;    // the log's name where several are read as one; else null
    std::uint64_t line;  // counted from 1 (an ADIF record's first field's)
};

/// Adds a part to an exchange; an empty one, or one past ExchangePartMax, is not kept.
inline void add_part(Exchange* x, Field f) {
    if (f.n > 0 && x->n < ExchangePartMax) x->part[x->n++] = f;
}

/// Where the fields of a converted line stand (the narrow layout) and how long a
/// callsign may be so that a blank still parts it from the band word. What follows the
/// callsign (the logging station, the mode, the exchanges) ends before ImportRestEnd.
inline constexpr std::size_t ImportCallColumn = 13, ImportBandColumn = 58, ImportPointsColumn = 68;
inline constexpr std::size_t ImportCallMax = ImportBandColumn - ImportCallColumn - 1;
inline constexpr std::size_t ImportRestEnd = ImportBandColumn - 1;
/// The longest converted line: the points' four digits after their column.
inline constexpr std::size_t FixedLineMax = ImportPointsColumn + 4;

/// The contact's line in the narrow layout, NUL-terminated, into `out` (FixedLineMax + 1
/// bytes): month, day and time at columns 0, 4 and 8, the callsign at 13, then (the
/// logging station when `with_station`), the mode and the exchanges' parts, each after a
/// blank, as many as end before ImportRestEnd; the band word at 58 and the points at 68.
/// Returns the line's length.
std::size_t fixed_line(char* out, const Contact& c, bool with_station);

/// The base call of a callsign word with a "/" in it: the longest part between its
/// slashes that holds a digit and a letter and ends in a letter (the first of equal
/// length); where none does and the part before the first "/" ends in no letter, the
/// longest later part that ends in a letter. Sets *from and *len to the part and returns
/// true; false when neither rule finds one, or the word begins with "/" (no call at all),
/// *from 0 and *len the part before the first "/". A word with no "/" is its own base.
bool call_base(const char* word, std::size_t n, std::size_t* from, std::size_t* len);

/// A contact with nothing read yet: no mode, exchanges or station, worth 1 point.
inline void begin_contact(Contact* c) {
    c->mode = c->station = Field{nullptr, 0};
    c->sent.n = c->rcvd.n = 0;
    c->points = 1;
    c->sanitize = false;
    c->jst = false;
}

/// The class of a contact's mode, as contests count a station again: CW; phone (SSB, FM,
/// AM, USB, LSB, PH); data (RTTY, FT8, FT4, PSK and the other digital modes). None when
/// the word is no mode word, or the log names no mode.
enum class ModeClass : std::uint8_t { None, Cw, Phone, Data };
inline constexpr const char* ModeClassName[] = {"", "CW", "PH", "DG"};  // ORDER: ModeClass
ModeClass mode_class(const char* word, std::size_t n);
