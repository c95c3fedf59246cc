// ADIF: a stream of fields <NAME:LENGTH[:TYPE]>DATA, records ending at <EOR>,
// perhaps after a header ending at <EOH>.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/text_stream.h"
#include "log/formats/contact.h"

/// The longest value of an ADIF field that is kept; longer ones are only counted.
inline constexpr std::size_t AdifValueMax = 64;

struct AdifValue {
    char text[AdifValueMax];
    std::uint64_t len;  // as the field's length says; more than AdifValueMax: not all kept
    bool seen;
};

/// The fields of an ADIF record that a contact needs. ORDER: AdifNames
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

/// The record at hand.
struct AdifRecord {
    std::uint64_t first_line;  // the line of the record's first field
    bool open;                 // a field of the record at hand has been read
    bool overran;              // a counted value ran into a tag, and was cut there
    bool repeated;             // a field the contact needs came twice
    bool after_cr;             // the last byte passed over was a CR (a line end when no LF follows)
    AdifValue field[AdifFieldCount];
};

struct FormatState;
/// The next contact of an ADIF log: 1, 0 at the end of the input, or -1 with errno set.
int adif_read(FormatState* st, TextIn* in, Contact* c);

/// A field tag <NAME:LENGTH[:TYPE]> at `at`, within n bytes.
bool is_field_tag(const char* at, std::size_t n);
