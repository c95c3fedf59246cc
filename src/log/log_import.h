// Logs of today's loggers: a Cabrillo or ADIF log is turned, a contact at a
// time as it is read, into a line of the narrow fixed-column layout, so that
// the rest of the reader sees the log it has always read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/text_stream.h"

enum class LogFormat : std::int8_t { Fixed, Cabrillo, Adif };

/// Where the fields of a converted line stand (the narrow layout) and how long a
/// callsign may be so that a blank still parts it from the band word.
inline constexpr std::size_t ImportCallColumn = 13, ImportBandColumn = 58, ImportPointsColumn = 68;
inline constexpr std::size_t ImportCallMax = ImportBandColumn - ImportCallColumn - 1;
/// The longest value of an ADIF field that is kept; longer ones are only counted.
inline constexpr std::size_t AdifValueMax = 64;

struct AdifValue {
    char text[AdifValueMax];
    std::uint64_t len;  // as the field's length says; more than AdifValueMax: not all kept
    bool seen;
};

/// The fields of an ADIF record that a contact line needs. ORDER: AdifNames
enum AdifField : std::uint8_t { AdifCall, AdifDate, AdifTime, AdifBand, AdifFreq, AdifFieldCount };

struct ImportState {
    LogFormat format;
    bool own_line;              // warnings start a line of their own (after the progress marks)
    int call_field;             // Cabrillo: the worked callsign's field, the sent one being 1; 0: by count
    bool ended;                 // the end of the input, or a Ctrl-Z, was met
    std::uint64_t line;         // the line being read, counted from 1
    std::uint64_t skipped;      // contacts passed over, each with a warning
    std::uint64_t record_line;  // ADIF: the line of the record's first field
    bool in_record;             // ADIF: a field of the record at hand has been read
    AdifValue field[AdifFieldCount];
    char out[PieceMax + 1];  // the converted line
};

/// Tells the log's format from its start (its first line, or its first 64 KB for an
/// ADIF header), without taking anything from the input. A log that is neither Cabrillo
/// nor ADIF is Fixed, and so is one whose start cannot be read (the reading then fails).
LogFormat detect_log_format(TextIn* in);
/// Starts the conversion of a log of the given format.
void import_start(ImportState* st, LogFormat format, int call_field, bool own_line);
/// The next contact as a fixed-column line, NUL-terminated, without a newline: returns 1,
/// 0 at the end of the input, or -1 with errno set when a read fails. Contacts that give
/// no line are passed over with a warning each (warn_skipped) and counted in `skipped`.
int import_read(ImportState* st, TextIn* in, Piece* piece);
/// The band (1 to 12) of a frequency in kHz; 0 when the reports have no place for it.
int band_from_khz(std::uint64_t khz);
