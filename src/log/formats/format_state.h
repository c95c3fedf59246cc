// The state of reading one log of today's loggers, shared by the readers of
// its formats: where the reading stands, what it has counted, and each
// format's own part. One record, reset by format_start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/text_stream.h"
#include "log/formats/adif.h"
#include "log/formats/contact.h"
#include "log/formats/jarl.h"
#include "messages/messages.h"

/// The longest logging station's callsign kept for --station.
inline constexpr std::size_t StationMax = 20;

struct FormatState {
    LogFormat format;
    bool own_line;                 // warnings start a line of their own (after the progress marks)
    bool with_station;             // the lines made name the logging station (what an ADIF note looks at)
    int call_field;                // Cabrillo: the worked callsign's field, the sent one being 1; 0: by count
    const char* file;              // named in warnings when several logs are read as one; else null
    bool ended;                    // the end of the input, or a Ctrl-Z, was met
    bool before_log;               // other text (a mail's) stands before the log's first line
    std::uint64_t line;            // the line being read, counted from 1
    std::uint64_t skipped;         // contacts passed over, each with a warning
    std::uint64_t converted;       // contacts given
    char station[StationMax + 1];  // the logging station of the log at hand (Cabrillo, JARL)
    // A checker of many logs keeps every contact and tells what it passes over or mends in
    // the entrant's own report, not on standard error: when `tell` is set, each such
    // warning goes to it (lead Text::Skipped or Text::Noted; `call` empty unless the call
    // gave it), and a call whose base ends in no letter is given as it stands.
    void (*tell)(void* to, std::uint64_t line, Text lead, Text reason, Field call);
    void* tell_to;
    std::size_t readable;  // Cabrillo, JARL: bytes that may be read from the line at hand on
    JarlSheet jarl;        // JARL: the log sheet at hand
    AdifRecord adif;       // ADIF: the record at hand
};

/// Whether a worked call is one a contact may have (good_call); for a checker of many logs
/// (`tell` set) also a call with no digit or no letter, which is kept and classed there.
bool call_taken(const FormatState* st, Field call, Text* why);
/// A contact passed over: its warning, with its line, and its count.
void skip_contact(FormatState* st, std::uint64_t line, Text reason);
/// The same, naming the call that made it so.
void skip_contact_call(FormatState* st, std::uint64_t line, Text reason, Field call);
/// A contact given with something mended: its warning.
void note_contact(const FormatState* st, std::uint64_t line, Text what);
/// The logging station's callsign, kept for --station: the first word of the n bytes at
/// s, as long as it fits.
void keep_station(FormatState* st, const char* s, std::size_t n);
/// The logging station kept, as a field.
Field station_field(const FormatState* st);
