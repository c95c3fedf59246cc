// Logs of today's loggers: a Cabrillo, ADIF or JARL electronic log is turned,
// a contact at a time as it is read, into a line of the narrow fixed-column
// layout, so that the rest of the reader sees the log it has always read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/text_stream.h"

enum class LogFormat : std::int8_t { Fixed, Cabrillo, Adif, Jarl };

/// Where the fields of a converted line stand (the narrow layout) and how long a
/// callsign may be so that a blank still parts it from the band word. What follows the
/// callsign (the logging station, the mode, the exchanges) ends before ImportRestEnd.
inline constexpr std::size_t ImportCallColumn = 13, ImportBandColumn = 58, ImportPointsColumn = 68;
inline constexpr std::size_t ImportCallMax = ImportBandColumn - ImportCallColumn - 1;
inline constexpr std::size_t ImportRestEnd = ImportBandColumn - 1;
/// The longest value of an ADIF field that is kept; longer ones are only counted.
inline constexpr std::size_t AdifValueMax = 64;
/// The longest logging station's callsign kept for --station.
inline constexpr std::size_t StationMax = 20;

struct AdifValue {
    char text[AdifValueMax];
    std::uint64_t len;  // as the field's length says; more than AdifValueMax: not all kept
    bool seen;
};

/// The fields of an ADIF record that a contact line needs. ORDER: AdifNames
enum AdifField : std::uint8_t {
    AdifCall,
    AdifDate,
    AdifTime,
    AdifBand,
    AdifFreq,
    AdifMode,
    AdifRstSent,
    AdifStxString,
    AdifStx,
    AdifRstRcvd,
    AdifSrxString,
    AdifSrx,
    AdifStation,
    AdifOperator,
    AdifFieldCount
};

/// The columns of a JARL log sheet, from its heading line or in the JARL order.
enum class JarlRole : std::uint8_t { Other, Date, Time, Band, Mode, Call, Sent, Rcvd, Multi, Points, Count };
inline constexpr std::size_t JarlColumnMax = 24;
/// Where a JARL line's fields stand, worked out once a sheet from its columns: the columns
/// before the exchanges take a field each from the start, the exchanges what the columns
/// after them leave.
struct JarlLayout {
    std::uint8_t lead;          // columns before the exchanges; all of them when there are none
    std::uint8_t after;         // the first column after the exchanges
    std::uint8_t needed_after;  // columns after the exchanges, up to the last that a contact needs
    std::uint8_t named;         // the exchanges' columns
    bool exchanges;             // the sheet has any
    bool remark_last;           // a column that no contact needs follows the needed ones
    std::int8_t at[std::size_t(JarlRole::Count)];  // each role's column; -1: none
};

struct ImportState {
    LogFormat format;
    bool own_line;                 // warnings start a line of their own (after the progress marks)
    bool with_station;             // each line names the logging station after the worked call
    int call_field;                // Cabrillo: the worked callsign's field, the sent one being 1; 0: by count
    const char* file;              // named in warnings when several logs are read as one; else null
    bool ended;                    // the end of the input, or a Ctrl-Z, was met
    std::uint64_t line;            // the line being read, counted from 1
    std::uint64_t skipped;         // contacts passed over, each with a warning
    std::uint64_t converted;       // contacts given as lines
    char station[StationMax + 1];  // the logging station of the log at hand (Cabrillo, JARL)
    std::size_t readable;          // Cabrillo, JARL: bytes that may be read from the line at hand on
    // What the last converted contact stood on in the file, for the invalid-line message.
    std::uint64_t source_line;
    const char* source_text;
    std::size_t source_len;
    // Cabrillo and JARL lines end at LF, CR LF or a lone CR.
    bool in_logsheet;    // JARL: between <LOGSHEET ...> and </LOGSHEET>
    bool heading_tried;  // JARL: the sheet's first line that is no contact has been read
    JarlLayout layout;   // JARL: the sheet's columns, from its heading or in the JARL order

    // ADIF
    std::uint64_t record_line;  // the line of the record's first field
    bool in_record;             // a field of the record at hand has been read
    bool overran;               // a counted value ran into a tag, and was cut there
    bool repeated;              // a field the contact needs came twice
    bool record_line_done;      // the record's first line is all in record_text
    bool after_cr;              // the last byte passed over was a CR (a line end when no LF follows)
    AdifValue field[AdifFieldCount];
    std::size_t record_len;
    char record_text[PieceMax + 1];  // the record's first line, as the file has it
    char out[PieceMax + 1];          // the converted line
};

/// Tells the log's format from its start (its first line, or its first 64 KB for an
/// ADIF header), without taking anything from the input. A log that is none of the three
/// is Fixed, and so is one whose start cannot be read (the reading then fails).
LogFormat detect_log_format(TextIn* in);
/// Starts the conversion of a log of the given format.
void import_start(ImportState* st, LogFormat format, int call_field, bool own_line);
/// The next contact as a fixed-column line, NUL-terminated, without a newline: returns 1,
/// 0 at the end of the input, or -1 with errno set when a read fails. Contacts that give
/// no line are passed over with a warning each (warn_skipped) and counted in `skipped`.
int import_read(ImportState* st, TextIn* in, Piece* piece);
/// The band (1 to 12) of a frequency in Hz; 0 when the reports have no place for it.
int band_from_hz(std::uint64_t hz);
